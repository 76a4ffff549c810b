#include "app/Wiring.h"

#include "app/BandPlacement.h"
#include "app/PassageNews.h"
#include "app/SteadyWatch.h"
#include "app/Unit1.h"
#include "camerahealth/CameraHealth.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "passages/PassagesWindow.h"
#include "platform/BitmapFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/FormBuilding.h"
#include "platform/NoticeBoard.h"
#include "platform/Paths.h"
#include "platform/TimeFormat.h"
#include "record/PassageKeeper.h"
#include "record/RecordOptions.h"
#include "scores/ScoreHistory.h"
#include "scores/ScoresWindow.h"
#include "setup/SetupMenu.h"
#include "stitch/Band.h"
#include "timetable/Timetable.h"
#include "timetable/TimetableLine.h"

#include <QTimer>
#include <cstdlib>

namespace {

// The picture in view when block 2 is armed.
QImage frameInView(const TForm1& form) {
    // The grabbed picture itself when there is one: full size, and already in memory.
    if (const capture::CaptureWindow* camera = form.captureWindow();
        camera && !camera->frame().isNull())
        return camera->frame();
    // Else the frame file that the measures painted (a grab failed, or no camera).
    try {
        return platform::loadBitmap(platform::realPath(QString::fromLatin1(FrameFile)));
    } catch (const platform::Error&) {
        return {};
    }
}

// What steady detection saw of a train, for its speed and length: from its front reaching the
// first block to reaching the other, and how long the blocks were covered, the two averaged.
void addMeasures(record::Sighting& seen, const steady::Passage& steady) {
    if (steady.direction.isEmpty())
        return;
    seen.frontGapMs = std::abs(steady.firstMs[1] - steady.firstMs[0]);
    seen.coveredMs =
        ((steady.lastMs[0] - steady.firstMs[0]) + (steady.lastMs[1] - steady.firstMs[1])) / 2;
}

// The whole train, and its speed and length from its motion when the blocks' distance is known:
// the pixels between the blocks' centres along the picture's rows make that distance.
void addStitched(record::Sighting& seen, const stitch::Stitched& train) {
    seen.trainPicture = train.picture;
    const stitch::MotionInMetres m = stitch::inMetres(
        train.pixelsPerSecond, train.lengthPixels,
        stitch::metresPerPixel({blok1x, blok1y}, {blok2x, blok2y}, record::blockDistanceM));
    seen.motionKmh = m.kmh;
    seen.motionM = m.metres;
}

} // namespace

Wiring::Wiring(TForm1& form)
    : QObject(&form), form_(form),
      notices_(std::make_unique<platform::NoticeBoard>(*form.StatusBar1, TForm1::NoticePanel)),
      history_(new scores::ScoreHistory(this)),
      keeper_(new record::PassageKeeper([&form] { return frameInView(form); }, this)),
      health_(new camerahealth::CameraHealth(this)), steady_(new SteadyWatch(form, this)) {
    using camerahealth::CameraHealth;
    using record::PassageKeeper;
    using scores::ScoreHistory;

    // The detector and the arrival log: the score history sees every measure, and marks where
    // block 2 was armed and a passage logged; the record keeps the arming's picture and writes
    // a row for each passage. An arming is marked before the record takes its frame; a passage
    // is written before it is marked.
    connect(&form, &TForm1::measured, history_, &ScoreHistory::measured);
    connect(&form, &TForm1::armed, history_, &ScoreHistory::markArmed);
    connect(&form, &TForm1::armed, keeper_, &PassageKeeper::armed);
    connect(&form, &TForm1::trainInBlock2, keeper_, [this] { keeper_->onBlock2(); });
    connect(&form, &TForm1::disarmed, keeper_, &PassageKeeper::disarmed);
    connect(&form, &TForm1::passage, keeper_,
            [this](const QString& label, const QDateTime& at, const QString&) {
                // Steady detection tells more of the passage it is logging.
                const std::optional<steady::Passage>& steady = steady_->logging();
                record::Sighting seen{.label = label,
                                      .at = at,
                                      .labelIsLine = lineLabels_.contains(label),
                                      .direction = steady ? steady->direction : QString(),
                                      .seenMs =
                                          steady ? std::optional(steady->seenMs) : std::nullopt};
                if (steady)
                    addMeasures(seen, *steady);
                if (steady && steady_->stitched() && !steady_->stitched()->picture.isNull())
                    addStitched(seen, *steady_->stitched());
                keeper_->passage(seen);
            });
    connect(&form, &TForm1::passage, history_, [this] { history_->markPassage(); });
    connect(keeper_, &PassageKeeper::notice, this,
            [this](const QString& text) { notices_->post(RecordNotice, text); });

    // The camera's health: each grab of a scan tick, each second, the end of watching; its
    // state in the third panel, what it could not write in the middle one.
    connect(&form, &TForm1::grabbed, health_, &CameraHealth::grabbed);
    connect(&form, &TForm1::clockTicked, health_,
            [this] { health_->second(form_.CheckBox3->isChecked()); });
    connect(&form, &TForm1::closing, health_, &CameraHealth::stop);

    // The timetable's lines for the record to match passages to; each second, whether the
    // program is watching with a working camera, for the trains not seen. After the camera's
    // health has heard of the second.
    connect(&form, &TForm1::timetableRead, keeper_, [this](const QList<QByteArray>& lines) {
        lineLabels_.clear();
        for (const QByteArray& line : lines)
            lineLabels_.insert(timetable::trainLabel(line));
        keeper_->setTimetable(
            timetable::matchableLines(lines, platform::timeSeparator(platform::locale())).trains);
    });
    connect(&form, &TForm1::clockTicked, keeper_, [this] {
        const QDateTime now = platform::clock().now();
        keeper_->second(now, form_.CheckBox3->isChecked() &&
                                 !health_->noPictureSince(now.toMSecsSinceEpoch()));
    });
    connect(health_, &CameraHealth::panel, this, [this](const QString& text, const QString& tip) {
        form_.StatusBar1->setPanelText(TForm1::CameraPanel, text);
        form_.StatusBar1->setPanelToolTip(TForm1::CameraPanel, tip);
    });
    connect(health_, &CameraHealth::missing, this, [this](const QString& notice) {
        form_.StatusBar1->showNotice(TForm1::CameraPanel, notice);
    });
    connect(health_, &CameraHealth::notice, this,
            [this](const QString& text) { notices_->post(OutagesNotice, text); });

    // Steady detection: the picture of the train goes to the record, its scores to the graph,
    // what it can't do to the notice board (a passing remark for a minute, a lasting problem
    // while it lasts).
    connect(steady_, &SteadyWatch::pictureOfTrain, keeper_,
            [this](const QImage& picture) { keeper_->onBlock2(picture); });
    connect(steady_, &SteadyWatch::scored, history_, &ScoreHistory::steadyMeasured);
    connect(&form, &TForm1::steadyDetectionChanged, history_, &ScoreHistory::setSteady);
    auto* remark = new QTimer(this);
    remark->setSingleShot(true);
    remark->setInterval(60000);
    connect(remark, &QTimer::timeout, this, [this] { notices_->post(SteadyNotice, QString()); });
    connect(&steady_->detector(), &steady::SteadyDetector::notice, this,
            [this, remark](const QString& text) {
                notices_->post(SteadyNotice, text);
                remark->start();
            });
    connect(&steady_->detector(), &steady::SteadyDetector::problem, this,
            [this](const QString& text) { notices_->post(SteadyProblemNotice, text); });
    connect(&form, &TForm1::steadyDetectionChanged, this, [this](bool on) {
        if (!on) {
            notices_->post(SteadyNotice, QString());
            notices_->post(SteadyProblemNotice, QString());
        }
    });

    // "view" with "scores", after "file".
    QMenu* view = form.MainMenu1->addMenu(QStringLiteral("view"));
    view->setObjectName(QStringLiteral("view1"));
    QAction* scoresItem = view->addAction(QStringLiteral("scores"));
    scoresItem->setObjectName(QStringLiteral("scores1"));
    platform::onEvent(scoresItem, &QAction::triggered, this, [this] { showScores(); });
    QAction* passagesItem = view->addAction(QStringLiteral("passages"));
    passagesItem->setObjectName(QStringLiteral("passages1"));
    platform::onEvent(passagesItem, &QAction::triggered, this, [this] { showPassages(); });

    // "setup" after "view": remember and forget the setup; its note in the middle panel.
    setupMenu_ = new setup::SetupMenu(form);
    // Where a passing train is stitched from, after the setup's own items.
    bandPlacement_ = new BandPlacement(form, *steady_, *setupMenu_);
    connect(bandPlacement_, &BandPlacement::note, this,
            [this](const QString& text) { notices_->post(SetupNotice, text); });
    connect(setupMenu_, &setup::SetupMenu::note, this,
            [this](const QString& text, const QString& detail) {
                notices_->post(SetupNotice, text, detail);
            });

    // Word of each train: notifications and the user's program, after the setup menu.
    wirePassageNews(*this);
}

Wiring::~Wiring() = default;

scores::ScoresWindow* Wiring::scoresWindow() const {
    return scoresWindow_;
}

void Wiring::showScores() {
    if (!scoresWindow_) {
        scoresWindow_ = new scores::ScoresWindow(*history_, &form_);
        scoresWindow_->resize(scoresWindow_->sizeHint());
    }
    scoresWindow_->show();
    scoresWindow_->raise();
    scoresWindow_->activateWindow();
}

passages::PassagesWindow* Wiring::passagesWindow() const {
    return passagesWindow_;
}

void Wiring::showPassages() {
    if (!passagesWindow_) {
        passagesWindow_ = new passages::PassagesWindow(platform::dataDir(), &form_);
        connect(keeper_, &record::PassageKeeper::rowWritten, passagesWindow_,
                &passages::PassagesWindow::rowAppended);
    }
    passagesWindow_->show();
    passagesWindow_->raise();
    passagesWindow_->activateWindow();
}
