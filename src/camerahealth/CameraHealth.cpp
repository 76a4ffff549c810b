#include "camerahealth/CameraHealth.h"

#include "capture/CaptureWindow.h"
#include "platform/Clock.h"
#include "platform/CsvAppender.h"
#include "platform/Paths.h"
#include "platform/TimeFormat.h"

#include <QDateTime>
#include <QDir>
#include <cstdio>
#include <utility>

namespace camerahealth {
namespace {

const QString NoticePrefix = QStringLiteral("outages: ");

qint64 nowMs() {
    return platform::clock().now().toMSecsSinceEpoch();
}

QString fileTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

CameraHealth::CameraHealth(QObject* parent) : QObject(parent) {}

void CameraHealth::grabbed(bool frame, bool still) {
    // The source is named only for a failure: a working tick asks nothing more.
    if (frame)
        delivered(nowMs(), still);
    else
        failed(nowMs(), capture::sourceName(), capture::linkProblem());
}

void CameraHealth::second(bool scanning) {
    const qint64 now = nowMs();
    // Nothing is grabbed while "scan" is off: an outage ends there.
    if (!scanning)
        stopped(now);
    keepOutages();

    if (const std::optional<qint64> since = noPictureSince(now)) {
        emit panel(QStringLiteral("no picture since ") +
                       platform::formatDateTime(u"hh:nn:ss", QDateTime::fromMSecsSinceEpoch(*since),
                                                platform::locale()),
                   reason_);
    } else {
        const QString source = capture::sourceName();
        emit panel(source, source);
    }

    const QString missingPlugin = capture::missingPlugin();
    if (missingPlugin.isEmpty()) {
        emit missing(QString());
        return;
    }
    emit missing(QStringLiteral("no ") + missingPlugin);
    if (!reportedMissing_.contains(missingPlugin)) {
        reportedMissing_.insert(missingPlugin);
        std::fprintf(stderr,
                     "spoorwacht: No picture from the camera: GStreamer has no %s. Install the "
                     "GStreamer plugin that provides it (H.264 and H.265 come with "
                     "gstreamer1.0-libav).\n",
                     qPrintable(missingPlugin));
        std::fflush(stderr);
    }
}

void CameraHealth::stop() {
    stopped(nowMs());
    keepOutages();
}

void CameraHealth::keepOutages() {
    unwritten_ += takeEndedOutages();
    if (unwritten_.isEmpty())
        return;
    // A disk that stays full for weeks doesn't make them pile up in memory without end.
    constexpr qsizetype MostWaiting = 1000;
    if (unwritten_.size() > MostWaiting)
        unwritten_.remove(0, unwritten_.size() - MostWaiting);
    platform::CsvAppender file(QDir(platform::dataDir()).filePath(QLatin1String(OutagesFile)),
                               {QStringLiteral("start"), QStringLiteral("end"),
                                QStringLiteral("source"), QStringLiteral("reason")});
    // Oldest first; one that can't be written waits for the next tick, with those after it.
    while (!unwritten_.isEmpty()) {
        const Outage& outage = unwritten_.first();
        if (!file.append({fileTime(outage.startMs), fileTime(outage.endMs),
                          platform::csvText(outage.source), platform::csvText(outage.reason)})) {
            emit notice(NoticePrefix + file.errorString());
            return;
        }
        unwritten_.removeFirst();
    }
    emit notice(QString());
}

void CameraHealth::delivered(qint64 nowMs, bool still) {
    // The same frame again: the picture has stood still since the grab that first gave it. A
    // failed grab in between doesn't break the run.
    if (!still || !lastFrameMs_)
        stillSince_.reset();
    else if (!stillSince_)
        stillSince_ = lastFrameMs_;
    lastFrameMs_ = nowMs;
    if (!stillTooLong(nowMs)) {
        end(nowMs);
        return;
    }
    // Frozen: no picture since it last changed.
    if (!failingSince_) {
        failingSince_ = *stillSince_;
        source_ = capture::sourceName();
    }
    reason_ = QStringLiteral("the picture has not changed since ") +
              platform::formatDateTime(u"hh:nn:ss", QDateTime::fromMSecsSinceEpoch(*stillSince_),
                                       platform::locale());
}

void CameraHealth::failed(qint64 nowMs, const QString& source, const QString& problem) {
    if (!failingSince_) {
        failingSince_ = nowMs;
        source_ = source;
    }
    // The latest word on it; an attempt that says nothing leaves the last one standing.
    if (!problem.isEmpty())
        reason_ = problem;
}

void CameraHealth::stopped(qint64 nowMs) {
    end(nowMs);
    // Watching again, the picture is looked at afresh.
    lastFrameMs_.reset();
    stillSince_.reset();
}

void CameraHealth::end(qint64 nowMs) {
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

QList<Outage> CameraHealth::takeEndedOutages() {
    return std::exchange(ended_, {});
}

} // namespace camerahealth
