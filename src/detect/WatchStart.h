#pragma once
// The start of a watch: until this run has had a frame, a scan tick that finds no frame file has
// nothing to measure. A camera still waking up at an unattended start (a reboot, a USB camera,
// an IP camera still booting) is no fault to stop the watch for with a box; the camera panel
// says what is going on.
#include <QString>

namespace detect {

// This run has a frame: the camera delivered one, or one was painted from the frame file.
void noteFrame();
// No frame yet in this run and no frame file at path.
bool nothingToWatchYet(const QString& framePath);
// As at program start (for tests).
void resetWatchStart();

} // namespace detect
