// The camera's health where the user looks, and where a log keeps it, never in a box: the third
// panel of the status bar, stderr for a missing plugin, outages.csv for an outage of a minute
// or more.
#include "app/Unit1.h"
#include "capture/CaptureWindow.h"
#include "platform/Clock.h"
#include "platform/CsvAppender.h"
#include "platform/Paths.h"
#include "platform/TimeFormat.h"

#include <QDir>
#include <cstdio>

namespace {

// The middle panel, as the passage record's: the clock stays in sight.
constexpr int NoticePanel = 1;
const QString NoticePrefix = QStringLiteral("outages: ");

qint64 nowMs() { return platform::clock().now().toMSecsSinceEpoch(); }

QString fileTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

void TForm1::noteGrab(bool grabbed) {
    // The source is named only for a failure: a working tick asks nothing more.
    if (grabbed)
        health_.delivered(nowMs());
    else
        health_.failed(nowMs(), capture::sourceName(), capture::linkProblem());
}

void TForm1::showCameraState() {
    const qint64 now = nowMs();
    // Nothing is grabbed while "scan" is off: an outage ends there.
    if (!CheckBox3->isChecked())
        health_.stopped(now);
    keepOutages();

    if (const std::optional<qint64> since = health_.noPictureSince(now)) {
        StatusBar1->setPanelText(
            2, QStringLiteral("no picture since ") +
                   platform::formatDateTime(u"hh:nn:ss", QDateTime::fromMSecsSinceEpoch(*since),
                                            platform::locale()));
        StatusBar1->setPanelToolTip(2, health_.reason());
    } else {
        const QString source = capture::sourceName();
        StatusBar1->setPanelText(2, source);
        StatusBar1->setPanelToolTip(2, source);
    }

    const QString missing = capture::missingPlugin();
    if (missing.isEmpty()) {
        StatusBar1->clearNotice(2);
        return;
    }
    StatusBar1->showNotice(2, QStringLiteral("no ") + missing);
    if (!reportedMissing_.contains(missing)) {
        reportedMissing_.insert(missing);
        std::fprintf(stderr,
                     "spoorwacht: No picture from the camera: GStreamer has no %s. Install the "
                     "GStreamer plugin that provides it (H.264 and H.265 come with "
                     "gstreamer1.0-libav).\n",
                     qPrintable(missing));
        std::fflush(stderr);
    }
}

void TForm1::keepOutages() {
    unwrittenOutages_ += health_.takeEndedOutages();
    if (unwrittenOutages_.isEmpty())
        return;
    // A disk that stays full for weeks doesn't make them pile up in memory without end.
    constexpr qsizetype MostWaiting = 1000;
    if (unwrittenOutages_.size() > MostWaiting)
        unwrittenOutages_.remove(0, unwrittenOutages_.size() - MostWaiting);
    platform::CsvAppender file(QDir(platform::dataDir()).filePath(OutagesFile),
                               {QStringLiteral("start"), QStringLiteral("end"),
                                QStringLiteral("source"), QStringLiteral("reason")});
    // Oldest first; one that can't be written waits for the next tick, with those after it.
    while (!unwrittenOutages_.isEmpty()) {
        const Outage& outage = unwrittenOutages_.first();
        if (!file.append({fileTime(outage.startMs), fileTime(outage.endMs),
                          platform::csvText(outage.source), platform::csvText(outage.reason)})) {
            StatusBar1->showNotice(NoticePanel, NoticePrefix + file.errorString());
            return;
        }
        unwrittenOutages_.removeFirst();
    }
    if (StatusBar1->notice(NoticePanel).startsWith(NoticePrefix))
        StatusBar1->clearNotice(NoticePanel);
}
