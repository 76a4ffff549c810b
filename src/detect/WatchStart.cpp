#include "detect/WatchStart.h"

#include <QFileInfo>

namespace detect {
namespace {

bool framed = false;
bool unattended = false;

} // namespace

void noteFrame() {
    framed = true;
}

bool nothingToWatchYet(const QString& framePath) {
    // Once there was a frame, a frame file that has gone is a fault worth a box, as it always was.
    return unattended && !framed && !QFileInfo::exists(framePath);
}

void watchUnattended(bool on) {
    unattended = on;
}

void resetWatchStart() {
    framed = false;
    unattended = false;
}

} // namespace detect
