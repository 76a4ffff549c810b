#include "platform/CanvasWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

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
    // The pixel whose area holds the point: on a scaled screen a press on the right half of a
    // pixel arrives as, say, 1.5 and still belongs to pixel 1.
    const QPointF position = event->position();
    const QPoint at(qFloor(position.x()), qFloor(position.y()));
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
