#pragma once
// An unattended start: scan taken up from setup.ini, perhaps with nobody at the screen. Until
// this run has had a frame, a scan tick that finds no frame file has nothing to measure. A
// camera still waking up (a reboot, a USB camera, an IP camera still booting) is no fault to stop
// the watch for with a box; the camera panel says what is going on. A person who ticks scan gets
// the box that names the missing frame file, as always.
#include <QString>

namespace detect {

class UnattendedStart {
public:
    // Scan was taken up with nobody at the screen.
    void begin() { unattended_ = true; }
    // A person ticked scan.
    void end() { unattended_ = false; }
    // This run has a frame: the camera delivered one, or one was painted from the frame file.
    void noteFrame() { framed_ = true; }
    // Unattended, no frame yet in this run, and no frame file at framePath.
    bool nothingToWatchYet(const QString& framePath) const;

private:
    bool unattended_ = false;
    bool framed_ = false;
};

} // namespace detect
