#include "platform/CanvasWidget.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

CanvasWidget::CanvasWidget(QSize size, QWidget* parent)
    : QWidget(parent), canvas_(size, palette().color(QPalette::Window)) {
    resize(size);
    // Only what changed: a small frame leaves the controls beside it alone.
    canvas_.setOnChanged([this](const QRect& area) { update(area); });
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), canvas_.image(), event->rect());
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    canvas_.cover(event->size());
    QWidget::resizeEvent(event);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    press(event);
}

// The second press of a double click arrives as a double-click event; it counts as a press.
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event);
}

void CanvasWidget::press(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A press that a control let through (a label, say) is still a press on that control.
    if (childAt(at) != nullptr) {
        event->ignore();
        return;
    }
    event->accept();
    if (onPress_)
        onPress_(event->button(), event->modifiers(), at.x(), at.y());
}

} // namespace platform
