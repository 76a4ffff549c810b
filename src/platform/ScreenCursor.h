#pragma once

namespace platform {

// The application-wide cursor that shows over all of the program's windows.
enum class ScreenCursor {
    Default,     // every window shows its own cursor again
    PointingHand // a pointing hand everywhere
};

void setScreenCursor(ScreenCursor cursor);
ScreenCursor screenCursor();

} // namespace platform
