// The detector and the arrival log to the score history and the passage record.
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "camerahealth/CameraHealth.h"
#include "capture/CaptureWindow.h"
#include "platform/BitmapFile.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/NoticeBoard.h"
#include "platform/Paths.h"
#include "platform/TimeFormat.h"
#include "record/PassageKeeper.h"
#include "scores/ScoreHistory.h"
#include "timetable/Timetable.h"
#include "timetable/TimetableLine.h"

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
    connect(&form_, &TForm1::passage, keeper_, [this](record::Sighting seen) {
        seen.labelIsLine = lineLabels_.contains(seen.label);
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
