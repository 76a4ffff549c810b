/*
 * Joins failing grabs into one outage: the first failure fixes its start and source, later ones
 * update the reason, and a delivered frame or a stop closes it.
 */
#include "app/CameraHealth.h"

#include <utility>

void CameraHealth::delivered(qint64 nowMs) { end(nowMs); }

void CameraHealth::failed(qint64 nowMs, const QString& source, const QString& problem) {
    if (!failingSince_) {
        failingSince_ = nowMs;
        source_ = source;
    }
    // The latest word on it; an attempt that says nothing leaves the last one standing.
    if (!problem.isEmpty())
        reason_ = problem;
}

void CameraHealth::stopped(qint64 nowMs) { end(nowMs); }

void CameraHealth::end(qint64 nowMs) {
    // Exactly 60000 ms is kept, 59999 is dropped. With no outage open nothing is added, so callers
    // may report success on each tick.
    if (failingSince_ && nowMs - *failingSince_ >= KeptFromMs)
        ended_.append({*failingSince_, nowMs, source_,
                       reason_.isEmpty() ? QStringLiteral("no frames came") : reason_});
    failingSince_.reset();
    source_.clear();
    reason_.clear();
}

std::optional<qint64> CameraHealth::noPictureSince(qint64 nowMs) const {
    if (failingSince_ && nowMs - *failingSince_ >= NoPictureAfterMs)
        return failingSince_;
    return std::nullopt;
}

QList<Outage> CameraHealth::takeEndedOutages() { return std::exchange(ended_, {}); }
