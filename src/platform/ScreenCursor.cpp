#include "platform/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

void setScreenCursor(ScreenCursor cursor) {
    if (cursor == ScreenCursor::PointingHand) {
        // One override at most: a second setOverrideCursor would stack, and one restore would no
        // longer bring the windows' own cursors back.
        if (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::changeOverrideCursor(QCursor(Qt::PointingHandCursor));
        else
            QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
        return;
    }
    while (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

ScreenCursor screenCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::PointingHandCursor
               ? ScreenCursor::PointingHand
               : ScreenCursor::Default;
}

} // namespace platform
