#include "record/PassageKeeper.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "record/DayFolders.h"
#include "record/PassageRecord.h"

#include <QDir>
#include <utility>

namespace record {
namespace {

// How often the date is looked at for pruning.
constexpr int PruneCheckMs = 10 * 60 * 1000;

} // namespace

PassageKeeper::PassageKeeper(FrameSource frame, QObject* parent)
    : QObject(parent), frame_(std::move(frame)),
      csv_(QDir(platform::dataDir()).filePath(QLatin1String(RecordFile)), header()) {
    // One picture at a time is plenty: block 2 is armed at most once a tick.
    encoder_.setMaxThreadCount(1);
    pruner_.setMaxThreadCount(1);
    pruneIfNewDay();
    connect(&pruneTimer_, &QTimer::timeout, this, &PassageKeeper::pruneIfNewDay);
    pruneTimer_.start(PruneCheckMs);
}

PassageKeeper::~PassageKeeper() {
    waitForWorkers();
}

void PassageKeeper::armed() {
    onBlock2();
}

void PassageKeeper::onBlock2(const QImage& given) {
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

void PassageKeeper::passage(const Sighting& seen) {
    Passage row{seen.at,   seen.label,     seen.planned, std::nullopt,
                QString(), seen.direction, seen.seenMs};
    if (pictureAt_)
        row.block2Ms = pictureAt_->msecsTo(seen.at);
    QString pictureError;
    if (picture_) {
        const SavedPicture saved = savePicture(picture_->take(), platform::dataDir(), seen.at);
        row.picture = saved.path;
        pictureError = saved.error;
    }
    disarmed();

    if (!csv_.append(fields(row)))
        emit notice(QStringLiteral("record: %1").arg(csv_.errorString()));
    else if (!pictureError.isEmpty())
        emit notice(QStringLiteral("picture: %1").arg(pictureError));
    else
        emit notice(QString());
}

void PassageKeeper::pruneIfNewDay() {
    const QDate today = platform::clock().now().date();
    if (today == prunedOn_)
        return;
    prunedOn_ = today;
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
