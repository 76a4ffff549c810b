// The detector and the arrival log to the score history and the passage record.
#include "app/SteadyWatch.h"
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "camerahealth/CameraHealth.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/BitmapFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/NoticeBoard.h"
#include "platform/Paths.h"
#include "platform/TimeFormat.h"
#include "record/PassageKeeper.h"
#include "record/RecordOptions.h"
#include "scores/ScoreHistory.h"
#include "stitch/Band.h"
#include "timetable/Timetable.h"
#include "timetable/TimetableLine.h"

#include <cstdlib>

QImage Wiring::frameInView(const TForm1& form) {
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

namespace {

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

void Wiring::wireRecord() {
    using record::PassageKeeper;
    using scores::ScoreHistory;

    // The score history sees every measure, and marks where block 2 was armed and a passage
    // logged; the record keeps the arming's picture and writes a row for each passage. An arming
    // is marked before the record takes its frame; a passage is written before it is marked.
    connect(&form_, &TForm1::measured, history_, &ScoreHistory::measured);
    connect(&form_, &TForm1::armed, history_, &ScoreHistory::markArmed);
    connect(&form_, &TForm1::armed, keeper_, &PassageKeeper::armed);
    connect(&form_, &TForm1::trainInBlock2, keeper_, [this] { keeper_->onBlock2(); });
    connect(&form_, &TForm1::disarmed, keeper_, &PassageKeeper::disarmed);
    connect(&form_, &TForm1::passage, keeper_, [this](const QString& label, const QDateTime& at) {
        // Steady detection tells more of the passage it is logging.
        const std::optional<steady::Passage>& steady = steady_->logging();
        record::Sighting seen{.label = label,
                              .at = at,
                              .labelIsLine = lineLabels_.contains(label),
                              .direction = steady ? steady->direction : QString(),
                              .seenMs = steady ? std::optional(steady->seenMs) : std::nullopt};
        if (steady)
            addMeasures(seen, *steady);
        if (steady && steady_->stitched() && !steady_->stitched()->picture.isNull())
            addStitched(seen, *steady_->stitched());
        keeper_->passage(seen);
    });
    connect(&form_, &TForm1::passage, history_, [this] { history_->markPassage(); });
    connect(keeper_, &PassageKeeper::notice, this,
            [this](const QString& text) { notices_->post(RecordNotice, text); });
}

void Wiring::wireUnseenTrains() {
    // The timetable's lines for the record to match passages to; each second, whether the
    // program is watching with a working camera, for the trains not seen.
    connect(&form_, &TForm1::timetableRead, keeper_, [this](const QList<QByteArray>& lines) {
        lineLabels_.clear();
        for (const QByteArray& line : lines)
            lineLabels_.insert(timetable::trainLabel(line));
        keeper_->setTimetable(
            timetable::matchableLines(lines, platform::timeSeparator(platform::locale())).trains);
    });
    connect(&form_, &TForm1::clockTicked, keeper_, [this] {
        const QDateTime now = platform::clock().now();
        keeper_->second(now,
                        form_.CheckBox3->isChecked() && health_->watching(now.toMSecsSinceEpoch()));
    });
}
