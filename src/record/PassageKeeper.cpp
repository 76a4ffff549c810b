#include "record/PassageKeeper.h"

#include "app/Unit1.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/BitmapFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "record/DayFolders.h"
#include "record/PassageRecord.h"

#include <QDir>

namespace record {
namespace {

// How often the date is looked at for pruning.
constexpr int PruneCheckMs = 10 * 60 * 1000;

} // namespace

PassageKeeper::PassageKeeper(TForm1& form)
    : QObject(&form), form_(form),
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

QImage PassageKeeper::armingFrame() const {
    // The grabbed picture itself when there is one: full size, and already in memory.
    if (const capture::CaptureWindow* camera = form_.captureWindow();
        camera && !camera->frame().isNull())
        return camera->frame();
    // Else the frame file that the measures painted (a grab failed, or no camera).
    try {
        return platform::loadBitmap(platform::realPath(QString::fromLatin1(FrameFile)));
    } catch (const platform::Error&) {
        return {};
    }
}

void PassageKeeper::armed() {
    armedAt_ = platform::clock().now();
    picture_.reset();
    const QImage frame = armingFrame();
    if (!frame.isNull())
        picture_.emplace(frame, encoder_);
}

void PassageKeeper::disarmed() {
    armedAt_.reset();
    picture_.reset();
}

void PassageKeeper::passage(const QString& label, const QDateTime& at) {
    Passage row{at, label, expectedPlannedTime(label), std::nullopt, QString()};
    if (armedAt_)
        row.block2Ms = armedAt_->msecsTo(at);
    QString pictureError;
    if (picture_) {
        const SavedPicture saved = savePicture(picture_->take(), platform::dataDir(), at);
        row.picture = saved.path;
        pictureError = saved.error;
    }
    disarmed();

    if (!csv_.append(fields(row)))
        showNotice(QStringLiteral("record: %1").arg(csv_.errorString()));
    else if (!pictureError.isEmpty())
        showNotice(QStringLiteral("picture: %1").arg(pictureError));
    else
        showNotice(QString());
}

void PassageKeeper::showNotice(const QString& text) {
    form_.StatusBar1->showNotice(NoticePanel, text);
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

PassageKeeper* keeperOf(TForm1& form) {
    return form.findChild<PassageKeeper*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace record
