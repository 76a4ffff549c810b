#include "platform/StatusBar.h"

#include <QMouseEvent>

namespace platform {

StatusBar::StatusBar(const QList<int>& panelWidths, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Status bar"));
    int left = 0;
    for (int width : panelWidths) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panel->setGeometry(left, 1, width, 18);
        panels_.append(panel);
        left += width;
    }
}

// Presses on the bar stay on the bar.
void StatusBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

} // namespace platform
