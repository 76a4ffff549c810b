#include "detect/UnattendedStart.h"

#include <QFileInfo>

namespace detect {

bool UnattendedStart::nothingToWatchYet(const QString& framePath) const {
    // Once there was a frame, a frame file that has gone is a fault worth a box, as it always was.
    return unattended_ && !framed_ && !QFileInfo::exists(framePath);
}

} // namespace detect
