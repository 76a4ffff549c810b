#pragma once
#include "platform/Canvas.h"

#include <QWidget>
#include <functional>

namespace platform {

// A client area: shows its canvas beneath the child controls and reports presses that land
// on the picture rather than on a control.
class CanvasWidget : public QWidget {
public:
    using PressHandler =
        std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)>;

    explicit CanvasWidget(QSize size, QWidget* parent = nullptr);

    Canvas& canvas() { return canvas_; }
    void setOnPress(PressHandler handler) { onPress_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void press(QMouseEvent* event);

    Canvas canvas_;
    PressHandler onPress_;
};

} // namespace platform
