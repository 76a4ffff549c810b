/*
 * Turns each passage, and each planned train that was not seen, into a row of the record, and
 * looks after the pictures that go with them. Arming keeps a frame and starts its encoding on a
 * worker thread; the passage then matches the timetable, works out the measures, saves the
 * pictures, ends the arming and appends the row. Both kinds of row go through write, which emits
 * the row signals after a successful append. A timer looks for a new date and hands the pruning to
 * a second worker, so it holds up neither the caller nor an encode.
 */
#include "record/PassageKeeper.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "record/DayFolders.h"
#include "record/PassageRecord.h"
#include "record/RecordOptions.h"
#include "record/TrainMeasures.h"

#include <QDir>
#include <cmath>
#include <utility>

namespace record {
namespace {

// How often the date is looked at for pruning.
constexpr int PruneCheckMs = 10 * 60 * 1000;

// Whole seconds, as the record has always written them.
std::optional<double> wholeSeconds(const std::optional<qint64>& ms) {
    if (!ms)
        return std::nullopt;
    // Rounds to the nearest second with halves away from zero: 1499 ms gives 1 and 2500 ms gives
    // 3.
    return double(std::llround(double(*ms) / 1000.0));
}

} // namespace

PassageKeeper::PassageKeeper(FrameSource frame, QObject* parent)
    : QObject(parent), frame_(std::move(frame)),
      csv_(QDir(platform::dataDir()).filePath(QLatin1String(RecordFile)), columnNames()) {
    // One picture at a time is plenty: block 2 is armed at most once a tick.
    encoder_.setMaxThreadCount(1);
    pruner_.setMaxThreadCount(1);
    // The first prune starts here, so the number of days to keep must be set before this object is
    // made to count for it.
    pruneIfNewDay();
    connect(&pruneTimer_, &QTimer::timeout, this, &PassageKeeper::pruneIfNewDay);
    pruneTimer_.start(PruneCheckMs);
}

PassageKeeper::~PassageKeeper() {
    // Blocks until a running encode or prune has finished, so closing can take as long as the
    // removal of old folders.
    waitForWorkers();
}

void PassageKeeper::armed() {
    onBlock2();
}

void PassageKeeper::onBlock2(const QImage& given) {
    // Set before the frame is asked for and kept even when there is none, so the row can still
    // have its block 2 seconds without a picture. A later call replaces both the time and the
    // picture from the arming.
    pictureAt_ = platform::clock().now();
    picture_.reset();
    const QImage frame = !given.isNull() ? given : frame_ ? frame_() : QImage();
    if (!frame.isNull())
        picture_.emplace(frame, encoder_);
}

void PassageKeeper::disarmed() {
    pictureAt_.reset();
    picture_.reset();
}

void PassageKeeper::setTimetable(std::vector<PlannedTrain> trains) {
    trains_ = std::move(trains);
    matcher_.reset();
}

// Makes the matcher on first use, after a new timetable and when the window has changed. A new one
// knows nothing of the watching so far, so it is told when watching was already on. The reference
// holds only until the next rebuild.
TrainMatcher& PassageKeeper::matcher(const QDateTime& now) {
    if (!matcher_ || matcher_->windowMinutes() != matchMinutes) {
        matcher_.emplace(trains_, matchMinutes);
        if (watching_)
            matcher_->watching(now, true);
    }
    return *matcher_;
}

void PassageKeeper::second(const QDateTime& now, bool watching) {
    TrainMatcher& trains = matcher(now);
    watching_ = watching;
    trains.watching(now, watching);
    for (const NotSeen& train : trains.tick(now))
        if (!write(notSeenRow(train))) {
            emit notice(QStringLiteral("record: %1").arg(csv_.errorString()));
            return; // the next ones would fail alike; the matcher has let them go
        }
}

void PassageKeeper::passage(const Sighting& seen) {
    PassageRow row;
    row.date = seen.at.date();
    const QTime time = seen.at.time();
    row.time = QTime(time.hour(), time.minute(), time.second());
    const Match match = matcher(seen.at).passage(seen.at, seen.direction);
    applyMatch(row, match);
    // A typed label wins over the timetable. A label that is just the timetable line gives way to
    // the matched line's label, or to an empty one when no line matched.
    row.train = !seen.labelIsLine                ? seen.label
                : match.kind == RowKind::Matched ? match.label
                                                 : QString();
    row.direction = seen.direction;
    row.seenS = wholeSeconds(seen.seenMs);
    if (blockDistanceM > 0 && seen.frontGapMs && seen.coveredMs) {
        const double gapS = double(*seen.frontGapMs) / 1000.0;
        row.speedKmh = wholeUnits(speedKmh(blockDistanceM, gapS));
        row.lengthM = wholeUnits(lengthM(blockDistanceM, gapS, double(*seen.coveredMs) / 1000.0));
    }
    // Measures from motion replace those from the block distance, but only when speed and length
    // are both there, so the two figures in a row come from the same method.
    if (seen.motionKmh && seen.motionM) {
        row.speedKmh = wholeUnits(seen.motionKmh);
        row.lengthM = wholeUnits(seen.motionM);
    }
    if (pictureAt_)
        row.block2S = wholeSeconds(pictureAt_->msecsTo(seen.at));
    QString pictureError;
    if (picture_) {
        // take waits here if the encoder is not done yet. The whole-train picture below is encoded
        // on this thread as well.
        const SavedPicture saved = savePicture(picture_->take(), platform::dataDir(), seen.at);
        row.picture = saved.path;
        pictureError = saved.error;
    }
    if (!seen.trainPicture.isNull()) {
        const SavedPicture saved = savePicture(encodeJpeg(seen.trainPicture), platform::dataDir(),
                                               seen.at, QStringLiteral("-train"));
        row.trainPicture = saved.path;
        if (pictureError.isEmpty())
            pictureError = saved.error;
    }
    // Done before the row is written, so a failed write also ends the arming and the next passage
    // can't inherit this picture or its time.
    disarmed();

    // A row that failed is reported ahead of a picture that failed. When both went well the empty
    // notice takes back an earlier message.
    if (!write(row))
        emit notice(QStringLiteral("record: %1").arg(csv_.errorString()));
    else if (!pictureError.isEmpty())
        emit notice(QStringLiteral("picture: %1").arg(pictureError));
    else
        emit notice(QString());
}

bool PassageKeeper::write(const PassageRow& row) {
    const QStringList fields = rowFields(row);
    if (!csv_.append(fields))
        return false;
    emit rowWritten(fields);
    emit rowKept(row);
    return true;
}

void PassageKeeper::pruneIfNewDay() {
    const QDate today = platform::clock().now().date();
    if (today == prunedOn_)
        return;
    // Noted before the days are looked at, so each date is handled once, even when nothing is to
    // be removed. The date starts out invalid, which makes the first call go through.
    prunedOn_ = today;
    // Read on this thread and passed on by value, as are the folder and date, so the worker uses
    // neither the shared setting nor a member of this object.
    const int days = keepDays();
    if (days <= 0)
        return;
    const QString folder = QDir(platform::dataDir()).filePath(QLatin1String(PicturesFolder));
    // Removing a day of pictures may take a while on a slow card: not on the timer's thread.
    pruner_.start([folder, today, days] { pruneDayFolders(folder, today, days); });
}

void PassageKeeper::waitForWorkers() {
    encoder_.waitForDone();
    pruner_.waitForDone();
}

} // namespace record
