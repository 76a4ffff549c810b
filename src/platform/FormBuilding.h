#pragma once
// What both forms use to build themselves: controls at their designed places, the tab order, and
// events wired to their handlers.
#include "platform/ErrorGuard.h"

#include <QObject>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace platform {

// Puts a control at its designed place: left, top, width and height in its parent's pixels.
template <typename Control>
Control* place(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

// Runs the tab order through the controls in the order given.
inline void setTabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

// Wires a control's event to its handler, which always runs inside the error guard: an error
// abandons the rest of it and shows the error box. The handler lives as long as context does.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection onEvent(Sender* sender, Signal signal, QObject* context, Handler handler) {
    return QObject::connect(sender, signal, context,
                            [handler = std::move(handler)] { guarded(handler); });
}

} // namespace platform
