/*
 * Lays out fixed-width text panels and lets a temporary notice take the place of a panel's own
 * text. Five parallel lists, filled together in the constructor, hold each panel's label, text,
 * tip, notice and notice tip, so one index serves them all. The setters store the new value first
 * and then update the label from what is stored, so clearing a notice brings back whatever was set
 * while it was up.
 */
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
        texts_.append(QString());
        tips_.append(QString());
        notices_.append(QString());
        noticeTips_.append(QString());
        left += width;
    }
}

void StatusBar::setPanelText(int index, const QString& text) {
    texts_[index] = text;
    if (notices_.at(index).isEmpty())
        panels_.at(index)->setText(text);
}

void StatusBar::setPanelToolTip(int index, const QString& text) {
    tips_[index] = text;
    refresh(index);
}

void StatusBar::showNotice(int index, const QString& text, const QString& toolTip) {
    notices_[index] = text;
    noticeTips_[index] = toolTip;
    refresh(index);
}

void StatusBar::refresh(int index) {
    QLabel* panel = panels_.at(index);
    const QString& notice = notices_.at(index);
    const QString& noticeTip = noticeTips_.at(index).isEmpty() ? notice : noticeTips_.at(index);
    const QString& tip = notice.isEmpty() ? tips_.at(index) : noticeTip;
    panel->setToolTip(tip);
    panel->setAccessibleDescription(tip);
    if (notice.isEmpty()) {
        panel->setText(texts_.at(index));
        return;
    }
    // The indent is taken off on both sides so the cut text keeps a gap at the right too: a
    // contents width of 98 with indent 2 leaves 94 pixels.
    const int room = panel->contentsRect().width() - 2 * panel->indent();
    panel->setText(panel->fontMetrics().elidedText(notice, Qt::ElideRight, room));
}

// Presses on the bar stay on the bar.
void StatusBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace platform
