#pragma once
// The start of a watch: at an unattended start (scan remembered from setup.ini), until this run
// has had a frame, a scan tick that finds no frame file has nothing to measure. A camera still
// waking up (a reboot, a USB camera, an IP camera still booting) is no fault to stop the watch
// for with a box; the camera panel says what is going on. A person who ticks scan gets the box
// that names the missing frame file, as always.
#include <QString>

namespace detect {

// This run has a frame: the camera delivered one, or one was painted from the frame file.
void noteFrame();
// An unattended start, no frame yet in this run and no frame file at path.
bool nothingToWatchYet(const QString& framePath);
// Scan was taken up with nobody at the screen (on), or ticked by a person (off).
void watchUnattended(bool on);
// As at program start (for tests).
void resetWatchStart();

} // namespace detect
