/*
 * Runs steady detection for the window while both the steady setting and CheckBox3 are on. The
 * block tap is told where to read; its samples are drained here, passed on as pictures, stitched,
 * then fed to the detector. The detector's signals come back to tick CheckBox2, begin or end the
 * stitching of a train and log its passage. watching_ gates this work, and stitching_ decides
 * whether the tap's layout carries a band, so a change of stitching_ reaches the tap only through
 * followBlocks.
 */
#include "app/SteadyWatch.h"

#include "app/Unit1.h"
#include "capture/BlockTap.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/ErrorGuard.h"
#include "stitch/Band.h"

#include <algorithm>

namespace {

// A missing score gives a dash, so it can't be mistaken for a measured 0, which gives "0%".
QString percent(std::optional<int> score) {
    return score ? QStringLiteral("%1%").arg(*score) : QStringLiteral("\u2013");
}

} // namespace

SteadyWatch::SteadyWatch(TForm1& form, QObject* parent) : QObject(parent), form_(form) {
    // A window starts with the band that follows from the blocks; setup.ini may set it after.
    stitch::chooseBand({});
    connect(&form, &TForm1::steadyDetectionChanged, this, [this] { followSwitches(); });
    // Both switches lead to the same method, which reads their present state, so it doesn't matter
    // which of them changes first.
    connect(form.CheckBox3, &QCheckBox::toggled, this, [this] { followSwitches(); });
    connect(&form, &TForm1::steadyScanned, this, [this] {
        followBlocks();
        showState();
    });
    connect(&capture::blockTap(), &capture::BlockTap::samplesReady, this,
            [this] { takeSamples(); });

    connect(&detector_, &steady::SteadyDetector::trainInViewChanged, this, [this](bool inView) {
        // The picture is asked for while a train is in view: of the frame it was asked at.
        capture::blockTap().setPrompt(inView && watching_);
        // CheckBox2 is left alone when not watching, since the scan cycle then uses it for the
        // arming of block 2.
        if (watching_)
            form_.CheckBox2->setChecked(inView);
        // The band is read only while a train is in view, and stitched.
        if (inView) {
            // A new train starts with an empty stitcher, and the train before it stops being the
            // one stitched() gives.
            stitcher_.clear();
            stitched_.reset();
            stitching_ = true;
        } else if (stitching_) {
            stitching_ = false;
            // The result is stored before the signal goes out, so a listener that asks stitched()
            // gets this same train.
            stitched_ = stitcher_.finish();
            stitcher_.clear();
            emit trainStitched(*stitched_);
        }
        // Sends the tap a layout with the band when a train has come, or without it when the train
        // has gone.
        followBlocks();
    });
    // The picture asked for here isn't returned by the call: it arrives with a later sample, and
    // takeSamples sends it on.
    connect(&detector_, &steady::SteadyDetector::trainOnBlock2, this,
            [] { capture::blockTap().askForPicture(); });
    connect(&detector_, &steady::SteadyDetector::passage, this, &SteadyWatch::onPassage);
    connect(&detector_, &steady::SteadyDetector::scored, this,
            [this](qint64 ms, int block1, int block2) {
                emit scored(ms, block1, block2, steady::SteadyDetector::BusyPercent);
            });
}

// The tap isn't owned by this object, so it has to be told to stop reading for it.
SteadyWatch::~SteadyWatch() {
    if (watching_) {
        capture::blockTap().setPrompt(false);
        capture::blockTap().setLayout({});
    }
}

void SteadyWatch::followSwitches() {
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
    // The fields' names above are set even when watching stays as it was, as when steady detection
    // changes while "scan" is off.
    if (watch == watching_)
        return;
    watching_ = watch;
    if (!watch) {
        capture::blockTap().setPrompt(false);
        // A train still in view is dropped: with stitching_ false, a later word that it left
        // finishes no picture and emits no trainStitched.
        stitching_ = false;
        stitcher_.clear();
        capture::blockTap().setLayout({});
        // Throws away the samples still waiting, so that they don't turn up when watching starts
        // again.
        capture::blockTap().take();
        form_.CheckBox2->setChecked(false);
        return;
    }
    // Watching begins anew: a first look at the empty track, then trains.
    picture_ = QSize();
    // Relies on watching_ being true already, as followBlocks returns at once without it.
    detector_.restart();
    followBlocks();
}

void SteadyWatch::followBlocks() {
    if (!watching_)
        return;
    // The picture as painted: the frame size chosen, else the camera's own, as last grabbed.
    const capture::CaptureWindow* camera = form_.captureWindow();
    QSize picture = capture::frameSize();
    if (picture.isEmpty() && camera && !camera->frame().isNull())
        picture = camera->frame().size();
    // With neither a chosen size nor a camera frame, the last known picture size stands, and 320
    // by 240 before there was one.
    if (picture.isEmpty())
        picture = picture_.isEmpty() ? QSize(320, 240) : picture_;
    picture_ = picture;

    const steady::WatchLayout& now = detector_.layout();
    // Each block's area starts Margin pixels left of and above the block's point. These rects
    // serve only to see whether the blocks moved since the layout was made.
    const QRect block1(QPoint(blok1x, blok1y) - QPoint(steady::Margin, steady::Margin),
                       QSize(steady::AreaSize, steady::AreaSize));
    const QRect block2(QPoint(blok2x, blok2y) - QPoint(steady::Margin, steady::Margin),
                       QSize(steady::AreaSize, steady::AreaSize));
    capture::TapLayout tap = now.tap;
    // The detector gets a new layout only when a block, the picture or the box differs, or when
    // there is none yet; otherwise its present one is reused.
    if (now.tap.regions[0] != block1 || now.tap.regions[1] != block2 || now.picture != picture ||
        tap.box != capture::frameSize() || tap.empty()) {
        steady::WatchLayout layout = steady::layoutFor({blok1x, blok1y}, {blok2x, blok2y}, picture);
        layout.tap.box = capture::frameSize();
        detector_.setLayout(layout);
        tap = layout.tap;
    }
    tap.band = stitching_ ? band() : QRect();
    capture::blockTap().setLayout(tap);
}

void SteadyWatch::setBand(const QRect& band) {
    stitch::chooseBand(band);
    followBlocks();
}

QRect SteadyWatch::band() const {
    const QSize picture = picture_.isEmpty() ? QSize(320, 240) : picture_;
    // A chosen band is cut to the picture: one at (300, 100) of 50 by 40 in a 320 by 240 picture
    // becomes 20 by 40.
    if (const QRect chosen = stitch::chosenBand(); !chosen.isEmpty())
        return chosen.intersected(QRect(QPoint(), picture));
    return stitch::defaultBand({blok1x, blok1y}, {blok2x, blok2y}, steady::BlockSize, picture);
}

void SteadyWatch::takeSamples() {
    // Taken before the test, so the tap is emptied even when the samples are no longer wanted.
    const QVector<capture::TapSample> samples = capture::blockTap().take();
    if (!watching_)
        return;
    followBlocks();
    for (const capture::TapSample& sample : samples) {
        if (!sample.picture.isNull())
            emit pictureOfTrain(sample.picture);
        // The stitcher comes before the detector: if this sample makes the detector report the
        // train gone, its band is already in the picture that is finished then.
        if (stitching_ && !sample.band.isNull())
            stitcher_.feed(sample.band, sample.ms);
        detector_.feed(sample);
    }
}

void SteadyWatch::onPassage(const steady::Passage& passage) {
    logging_ = passage;
    // logging_ holds the passage just for the length of this call.
    platform::guarded([this] { form_.treinopspoor(); });
    logging_.reset();
}

void SteadyWatch::showState() {
    // The scores as the fields show a measure's: block 1, block 2, the threshold, the higher.
    const std::optional<int> one = detector_.score(0), two = detector_.score(1);
    form_.Edit1->setText(percent(one));
    form_.Edit2->setText(percent(two));
    form_.Edit3->setText(percent(steady::SteadyDetector::BusyPercent));
    // A missing score counts as 0 beside a measured one: 40 and none show 40%, 35 and 62 show 62%.
    // Only when both are missing is a dash shown.
    form_.Edit4->setText(one || two ? percent(std::max(one.value_or(0), two.value_or(0)))
                                    : percent(std::nullopt));
    form_.CheckBox2->setChecked(detector_.trainInView());
}
