// What is known to be wrong with driver 0's link, noted on GStreamer's threads and read by the
// program once a second.
#include "capture/CaptureWindow.h"
#include "capture/FrameSource.h"

#include <QMutex>

namespace capture {
namespace {

QMutex lock;
QString missing;
QString problem;
bool problemSaidByGStreamer = false;

} // namespace

void noteMissingPlugin(const QString& description) {
    const QMutexLocker locked(&lock);
    missing = description;
    problem = QStringLiteral("GStreamer has no %1").arg(description);
    problemSaidByGStreamer = true;
}

void noteLinkProblem(const QString& reason, ProblemSaidBy saidBy) {
    const QMutexLocker locked(&lock);
    // What GStreamer said is kept over our own, vaguer account of the same failure.
    if (saidBy == ProblemSaidBy::Source && problemSaidByGStreamer)
        return;
    problem = reason;
    problemSaidByGStreamer = saidBy == ProblemSaidBy::GStreamer;
}

void forgetLinkProblems() {
    const QMutexLocker locked(&lock);
    missing.clear();
    problem.clear();
    problemSaidByGStreamer = false;
}

QString missingPlugin() {
    const QMutexLocker locked(&lock);
    return missing;
}

QString linkProblem() {
    const QMutexLocker locked(&lock);
    return problem;
}

} // namespace capture
