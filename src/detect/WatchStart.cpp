#include "detect/WatchStart.h"

#include <QFileInfo>

namespace detect {
namespace {

bool framed = false;

} // namespace

void noteFrame() {
    framed = true;
}

bool nothingToWatchYet(const QString& framePath) {
    // Once there was a frame, a frame file that has gone is a fault worth a box, as it always was.
    return !framed && !QFileInfo::exists(framePath);
}

void resetWatchStart() {
    framed = false;
}

} // namespace detect
