#include "replay/Replay.h"

#include "app/Program.h"
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "capture/CaptureWindow.h"
#include "capture/FrameSource.h"
#include "detect/DetectionState.h"
#include "platform/Boxes.h"
#include "platform/Clock.h"
#include "platform/CsvAppender.h"
#include "platform/Paths.h"
#include "record/DayFolders.h"
#include "record/PassageKeeper.h"
#include "record/PassageRow.h"
#include "record/RecordOptions.h"
#include "replay/Recording.h"
#include "setup/SetupFile.h"
#include "stitch/Band.h"
#include "timetable/Timetable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

namespace replay {
namespace {

// The program's clock, at the time of the recording's frame in view: midnight of the day
// the replay began plus the time into the recording.
class RecordingClock final : public platform::Clock {
public:
    RecordingClock() : midnight_(QDate::currentDate().startOfDay()) {}
    QDateTime now() const override { return midnight_.addMSecs(ms_); }
    void set(qint64 ms) { ms_ = ms; }

private:
    QDateTime midnight_;
    qint64 ms_ = 0;
};

// Driver 0 as the replay serves it: the frame in view at the moment of the scan tick.
class FrameOfTheMoment final : public capture::FrameSource {
public:
    // The recording offers its frames to tap itself, every one of them (Recording::tap).
    FrameOfTheMoment(Recording& recording, const bool& before,
                     std::shared_ptr<capture::BlockTap> tap)
        : FrameSource(std::move(tap)), recording_(recording), before_(before) {}
    bool grab(QImage& frame) override { return recording_.picture(frame, before_); }
    bool delivering() const override { return true; }

private:
    Recording& recording_;
    const bool& before_;
};

// What the program keeps between runs and a replay changes, put back as it was.
class Saved {
public:
    Saved()
        : clock_(&platform::clock()), dataDir_(platform::dataDir()),
          source_(capture::driverSource()), size_(capture::frameSize()),
          keepDays_(record::keepDays()), matchMinutes_(record::matchMinutes),
          blockDistance_(record::blockDistanceM), band_(stitch::chosenBand()) {}
    ~Saved() {
        capture::setInProcessSource({});
        platform::setClock(clock_);
        platform::setDataDir(dataDir_);
        capture::setDriverSource(source_);
        capture::setFrameSize(size_);
        record::setKeepDays(keepDays_);
        record::matchMinutes = matchMinutes_;
        record::blockDistanceM = blockDistance_;
        stitch::chooseBand(band_);
    }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;

private:
    const platform::Clock* clock_;
    QString dataDir_, source_;
    QSize size_;
    int keepDays_, matchMinutes_, blockDistance_;
    QRect band_;
};

// The usual data directory, whatever is in force now.
QString usualDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

struct Places {
    std::array<QPoint, 2> blocks;
    // The stitching band; empty: the one that follows from the blocks.
    QRect band;
};

// The blocks the replay watches and the stitching band: the options' blocks and the band that
// follows from them, else the remembered setup's, as a window starts, else the start values;
// nothing when a block lies off the picture (why in error).
std::optional<Places> placesFor(const ReplayOptions& options, const QString& dir, QSize picture,
                                QString& error) {
    std::array<QPoint, 2> blocks{QPoint(100, 125), QPoint(140, 110)};
    QRect band;
    if (options.blocks) {
        blocks = *options.blocks;
    } else {
        setup::Values start;
        start.blok1x = blocks[0].x();
        start.blok1y = blocks[0].y();
        start.blok2x = blocks[1].x();
        start.blok2y = blocks[1].y();
        const setup::ReadResult read =
            setup::readSetup(QDir(dir).filePath(QStringLiteral("setup.ini")), start);
        blocks = {QPoint(read.values.blok1x, read.values.blok1y),
                  QPoint(read.values.blok2x, read.values.blok2y)};
        if (read.values.bandwidth > 0 && read.values.bandheight > 0)
            band = QRect(read.values.bandleft, read.values.bandtop, read.values.bandwidth,
                         read.values.bandheight);
    }
    // The detector of the scan ticks measures the picture as painted in the window.
    const QRect area =
        options.steady ? QRect(QPoint(0, 0), picture)
                       : QRect(QPoint(0, 0), picture)
                             .intersected(QRect(0, 0, TForm1::ClientWidth, TForm1::ClientHeight));
    for (int i = 0; i < 2; ++i) {
        const QRect block(blocks[size_t(i)], QSize(detect::BlockSize, detect::BlockSize));
        if (!area.contains(block)) {
            error = QStringLiteral("block %1 at %2,%3 lies off the picture (%4 x %5%6); a block "
                                   "is %7 x %7 pixels and needs its top-left pixel from 0,0 to "
                                   "%8,%9")
                        .arg(i + 1)
                        .arg(block.x())
                        .arg(block.y())
                        .arg(area.width())
                        .arg(area.height())
                        .arg(area.size() == picture ? QString()
                                                    : QStringLiteral(" as the window shows it"))
                        .arg(detect::BlockSize)
                        .arg(area.width() - detect::BlockSize)
                        .arg(area.height() - detect::BlockSize);
            return std::nullopt;
        }
    }
    return Places{blocks, band};
}

void copyIfPresent(const QString& from, const QString& to, const QString& name) {
    const QString source = QDir(from).filePath(name);
    if (QFile::exists(source))
        QFile::copy(source, QDir(to).filePath(name));
}

} // namespace

QString csvHeader() {
    return QString::fromUtf8(platform::csvRecord(record::columnNames()));
}

QString csvLine(const QStringList& fields) {
    return QString::fromUtf8(platform::csvRecord(fields));
}

ReplayResult run(const ReplayOptions& options) {
    ReplayResult result;
    const Saved saved;
    const auto fail = [&](const QString& why) {
        result.error = QStringLiteral("cannot replay %1: %2").arg(options.recording, why);
        return result;
    };
    if (options.recording.isEmpty())
        return fail(QStringLiteral("no recording named"));

    // Everything that can be wrong with the input is found before anything is written.
    capture::setFrameSize(options.size);
    QString why;
    const std::unique_ptr<Recording> recording =
        openRecording(options.recording, options.framesPerSecond, why);
    if (!recording)
        return fail(why);
    QImage first;
    if (!recording->picture(first))
        return fail(QStringLiteral("its first frame can't be converted"));
    const QSize picture = options.size.isEmpty() ? first.size() : options.size;
    const QString readFrom = options.dataDir.isEmpty() ? usualDataDir() : options.dataDir;
    const std::optional<Places> places = placesFor(options, readFrom, picture, why);
    if (!places)
        return fail(why);

    QTemporaryDir temporary;
    QString dir = options.dataDir;
    if (dir.isEmpty()) {
        if (!temporary.isValid())
            return fail(QStringLiteral("no temporary data directory can be made"));
        dir = temporary.path();
        copyIfPresent(readFrom, dir, QStringLiteral("setup.ini"));
        copyIfPresent(readFrom, dir, QStringLiteral("tijden.txt"));
        // No timetable of the user's: an empty one, rather than a complaint about a file in a
        // folder the user never sees.
        QFile timetable(QDir(dir).filePath(QStringLiteral("tijden.txt")));
        if (!timetable.exists() && timetable.open(QIODevice::WriteOnly))
            timetable.close();
    } else if (!QDir().mkpath(dir)) {
        return fail(QStringLiteral("the data directory %1 can't be made").arg(dir));
    }

    // The program as it starts, with the recording as its camera and its own time.
    platform::setDataDir(dir);
    detect::resetState();
    timetable::resetState();
    record::setKeepDays(0); // a replay removes no one's pictures
    record::matchMinutes = record::DefaultMatchMinutes;
    record::blockDistanceM = 0;
    RecordingClock clock;
    clock.set(recording->ms());
    platform::setClock(&clock);
    bool before = false;
    capture::setDriverSource(options.recording);
    capture::setInProcessSource([&](const std::shared_ptr<capture::BlockTap>& tap) {
        return std::make_unique<FrameOfTheMoment>(*recording, before, tap);
    });
    const platform::BoxHandler boxes =
        platform::setBoxHandler([&result](platform::BoxKind, const QString&, const QString& text) {
            result.boxes << text;
        });

    {
        const ProgramForms forms;
        TForm1& form = forms.main();
        // The recording's time drives both ticks, never the wall clock.
        form.Timer1->stop();
        form.Timer2->stop();
        QObject::connect(&form.wiring().keeper(), &record::PassageKeeper::rowWritten, &form,
                         [&result](const QStringList& fields) { result.rows << fields; });
        blok1x = places->blocks[0].x();
        blok1y = places->blocks[0].y();
        blok2x = places->blocks[1].x();
        blok2y = places->blocks[1].y();
        // After the window is made: a window starts with the band from the blocks.
        stitch::chooseBand(places->band);
        form.setSteadyDetection(options.steady);
        if (options.matchMinutes)
            record::matchMinutes = *options.matchMinutes;
        if (options.blockDistance)
            record::blockDistanceM = *options.blockDistance;
        form.CheckBox3->setChecked(true);

        // Whatever the frame's news set going (the tap's samples to steady detection) is done
        // before the next frame.
        const auto settle = [] { QCoreApplication::sendPostedEvents(); };
        qint64 nextTick = recording->ms();
        const auto tick = [&](qint64 at) {
            clock.set(at);
            form.clockTick();
            form.scanTick();
            settle();
        };
        // The ticks due before a frame's time see the frame before it.
        const auto ticksBefore = [&](qint64 ms) {
            before = true;
            for (; nextTick < ms; nextTick += 1000)
                tick(nextTick);
            before = false;
        };
        const auto show = [&](qint64 ms) {
            clock.set(ms);
            if (nextTick == ms) {
                tick(ms);
                nextTick += 1000;
            }
            recording->tap(*form.wiring().tap(), ms);
            settle();
        };

        const qint64 firstMs = recording->ms();
        qint64 lastMs = firstMs, step = 0;
        while (recording->next()) {
            const qint64 ms = recording->ms();
            ticksBefore(ms);
            show(ms);
            if (ms > lastMs)
                step = ms - lastMs;
            lastMs = ms;
            ++result.frames;
        }
        // A recording that stopped with an error gave what it had; the rows stand.
        result.durationMs = lastMs - firstMs;
        // Held at the recording's own frame rate.
        if (step <= 0)
            step = 1000 / ReplayOptions::DefaultFramesPerSecond;
        step = std::min<qint64>(step, 1000);
        // The view goes on as the camera would go on showing it: the last frames played
        // back and forth, each a new frame with its own noise (the detector takes a frame
        // that repeats the one before for no news at all).
        const qint64 endMs = lastMs + EndHoldMs;
        const int kept = recording->kept();
        int at = kept - 1, way = -1;
        for (qint64 ms = lastMs + step; ms <= endMs; ms += step) {
            if (kept > 1) {
                if (at + way < 0 || at + way >= kept)
                    way = -way;
                at += way;
            }
            recording->showKept(at);
            ticksBefore(ms);
            show(ms);
        }
        form.wiring().keeper().waitForWorkers();
    }
    // Before the recording's clock goes; Saved puts back the clock that was in force.
    platform::setClock(nullptr);
    platform::setBoxHandler(boxes);
    if (!recording->error().isEmpty())
        result.boxes << QStringLiteral("the recording ended early: %1").arg(recording->error());
    return result;
}

} // namespace replay
