// What is known to be wrong with driver 0's link, noted on GStreamer's threads and read by the
// program once a second.
#include "capture/CaptureWindow.h"
#include "capture/FrameSource.h"
#include "capture/SourceText.h"

#include <QMutex>

namespace capture {
namespace {

QMutex lock;
QString missing;
QString problem;
bool problemSaidByGStreamer = false;
QString firstCamera;
quint64 noted = 0;

} // namespace

void noteMissingPlugin(const QString& description) {
    const QMutexLocker locked(&lock);
    missing = description;
    problem = QStringLiteral("GStreamer has no %1").arg(description);
    problemSaidByGStreamer = true;
    ++noted;
}

void noteLinkProblem(const QString& reason, ProblemSaidBy saidBy) {
    const QMutexLocker locked(&lock);
    ++noted;
    // What GStreamer said is kept over our own, vaguer account of the same failure.
    if (saidBy == ProblemSaidBy::Source && problemSaidByGStreamer)
        return;
    // It is shown and written down as the source is: an address in it may hold a password.
    problem = withoutSecrets(reason);
    problemSaidByGStreamer = saidBy == ProblemSaidBy::GStreamer;
}

void noteFirstCameraName(const QString& name) {
    const QMutexLocker locked(&lock);
    firstCamera = name;
}

QString sourceName() {
    const QString source = driverSource();
    if (source.isEmpty()) {
        const QMutexLocker locked(&lock);
        return firstCamera.isEmpty() ? QStringLiteral("first camera") : firstCamera;
    }
    // A camera's address may hold its password, also inside a pipeline description; it is shown
    // and written down without it.
    return withoutSecrets(source);
}

void forgetLinkProblems() {
    const QMutexLocker locked(&lock);
    missing.clear();
    problem.clear();
    problemSaidByGStreamer = false;
}

quint64 linkProblemsNoted() {
    const QMutexLocker locked(&lock);
    return noted;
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
