#include "app/SteadyRunner.h"

#include "app/Unit1.h"
#include "capture/BlockTap.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/ErrorGuard.h"
#include "record/RecordOptions.h"
#include "stitch/Band.h"

#include <algorithm>
#include <cstdlib>

namespace {

QString percent(std::optional<int> score) {
    return score ? QStringLiteral("%1%").arg(*score) : QStringLiteral("\u2013");
}

// What steady detection saw of a train, for its speed and length: from its front reaching the
// first block to reaching the other, and how long the blocks were covered, the two averaged.
void addMeasures(record::Sighting& seen, const steady::Passage& steady) {
    if (steady.direction == steady::Direction::Unknown)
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

SteadyRunner::SteadyRunner(TForm1& form, std::shared_ptr<capture::BlockTap> tap, QObject* parent)
    : QObject(parent), form_(form), tap_(std::move(tap)) {
    // A window starts with the band that follows from the blocks; setup.ini may set it after.
    stitch::chooseBand({});
    connect(&form, &TForm1::steadyDetectionChanged, this, [this] { followSwitches(); });
    connect(form.CheckBox3, &QCheckBox::toggled, this, [this] { followSwitches(); });
    connect(&form, &TForm1::steadyScanned, this, [this] {
        followBlocks();
        showState();
    });
    connect(tap_.get(), &capture::BlockTap::samplesReady, this, [this] { takeSamples(); });

    connect(&detector_, &steady::SteadyDetector::trainInViewChanged, this, [this](bool inView) {
        // The picture is asked for while a train is in view: of the frame it was asked at.
        tap_->setPrompt(inView && watching_);
        if (watching_)
            form_.CheckBox2->setChecked(inView);
        // The band is read only while a train is in view, and stitched.
        if (inView) {
            stitcher_.clear();
            stitched_.reset();
            stitching_ = true;
        } else if (stitching_) {
            stitching_ = false;
            stitched_ = stitcher_.finish();
            stitcher_.clear();
            emit trainStitched(*stitched_);
        }
        followBlocks();
    });
    connect(&detector_, &steady::SteadyDetector::trainOnBlock2, this,
            [this] { tap_->askForPicture(); });
    connect(&detector_, &steady::SteadyDetector::passage, this, &SteadyRunner::onPassage);
    connect(&detector_, &steady::SteadyDetector::scored, this,
            [this](qint64 ms, int block1, int block2) {
                emit scored(ms, block1, block2, steady::SteadyDetector::BusyPercent);
            });
}

SteadyRunner::~SteadyRunner() {
    if (watching_) {
        tap_->setPrompt(false);
        tap_->setLayout({});
    }
}

void SteadyRunner::followSwitches() {
    // A screen reader names the fields by what they show.
    const bool steady = form_.steadyDetection();
    form_.Edit1->setAccessibleName(steady ? QStringLiteral("block 1 score")
                                          : QStringLiteral("rood"));
    form_.Edit2->setAccessibleName(steady ? QStringLiteral("block 2 score")
                                          : QStringLiteral("groen"));
    form_.Edit3->setAccessibleName(steady ? QStringLiteral("threshold") : QStringLiteral("blauw"));
    form_.Edit4->setAccessibleName(steady ? QStringLiteral("steady score")
                                          : QStringLiteral("geel / change score"));
    const bool watch = steady && form_.CheckBox3->isChecked();
    if (watch == watching_)
        return;
    watching_ = watch;
    if (!watch) {
        tap_->setPrompt(false);
        stitching_ = false;
        stitcher_.clear();
        tap_->setLayout({});
        tap_->take();
        form_.CheckBox2->setChecked(false);
        return;
    }
    // Watching begins anew: a first look at the empty track, then trains.
    picture_ = QSize();
    detector_.restart();
    followBlocks();
}

void SteadyRunner::followBlocks() {
    if (watching_)
        tap_->setLayout(tapLayout());
}

capture::TapLayout SteadyRunner::tapLayout() {
    // The picture as painted: the frame size chosen, else the camera's own, as last grabbed.
    const QSize box = capture::frameSize();
    const capture::CaptureWindow* camera = form_.captureWindow();
    QSize picture = box;
    if (picture.isEmpty() && camera && !camera->frame().isNull())
        picture = camera->frame().size();
    if (picture.isEmpty())
        picture = picture_.isEmpty() ? QSize(320, 240) : picture_;
    picture_ = picture;

    const steady::SteadyLayout& now = detector_.layout();
    const QRect block1(QPoint(blok1x, blok1y) - QPoint(steady::Margin, steady::Margin),
                       QSize(steady::RegionSize, steady::RegionSize));
    const QRect block2(QPoint(blok2x, blok2y) - QPoint(steady::Margin, steady::Margin),
                       QSize(steady::RegionSize, steady::RegionSize));
    if (now.tap.regions[0] != block1 || now.tap.regions[1] != block2 || now.picture != picture ||
        now.tap.box != box || now.tap.empty()) {
        steady::SteadyLayout layout =
            steady::layoutFor({blok1x, blok1y}, {blok2x, blok2y}, picture);
        layout.tap.box = box;
        detector_.setLayout(layout);
    }
    capture::TapLayout tap = detector_.layout().tap;
    tap.band = stitching_ ? band() : QRect();
    return tap;
}

void SteadyRunner::setBand(const QRect& band) {
    stitch::chooseBand(band);
    followBlocks();
}

QRect SteadyRunner::band() const {
    const QSize picture = picture_.isEmpty() ? QSize(320, 240) : picture_;
    if (const QRect chosen = stitch::chosenBand(); !chosen.isEmpty())
        return chosen.intersected(QRect(QPoint(), picture));
    return stitch::defaultBand({blok1x, blok1y}, {blok2x, blok2y}, steady::BlockSize, picture);
}

void SteadyRunner::takeSamples() {
    const QVector<capture::TapSample> samples = tap_->take();
    if (!watching_)
        return;
    followBlocks();
    for (const capture::TapSample& sample : samples) {
        if (!sample.picture.isNull())
            emit pictureOfTrain(sample.picture);
        if (stitching_ && !sample.band.isNull())
            stitcher_.feed(sample.band, sample.ms);
        detector_.feed(sample);
    }
}

void SteadyRunner::onPassage(const steady::Passage& passage) {
    record::Sighting seen{.direction = passage.direction, .seenMs = passage.seenMs};
    addMeasures(seen, passage);
    // The train that has just left view, when it was stitched.
    if (stitched_ && !stitched_->picture.isNull())
        addStitched(seen, *stitched_);
    platform::guarded([this, &seen] { form_.treinopspoor(seen); });
}

void SteadyRunner::showState() {
    // The scores as the fields show a measure's: block 1, block 2, the threshold, the higher.
    const std::optional<int> one = detector_.score(0), two = detector_.score(1);
    form_.Edit1->setText(percent(one));
    form_.Edit2->setText(percent(two));
    form_.Edit3->setText(percent(steady::SteadyDetector::BusyPercent));
    form_.Edit4->setText(one || two ? percent(std::max(one.value_or(0), two.value_or(0)))
                                    : percent(std::nullopt));
    form_.CheckBox2->setChecked(detector_.trainInView());
}
