// Steady detection in the window: the demo camera's frames as they come (25 a second), the scan
// tick once a second, and what a user sees of a train: one log line, CheckBox2 while it is in
// view, the fields, a row with its direction and seconds in view, and a picture of it.
#include "support/PassageTest.h"

#include "app/BandPlacement.h"
#include "app/SteadyRunner.h"
#include "app/Wiring.h"
#include "capture/BlockTap.h"
#include "capture/CaptureWindow.h"
#include "capture/FrameSource.h"
#include "demo/DemoConditions.h"
#include "detect/DetectionState.h"
#include "platform/NoticeBoard.h"
#include "record/RecordOptions.h"
#include "scores/ScoreHistory.h"
#include "setup/SetupMenu.h"
#include "steady/SteadyDetector.h"
#include "stitch/Band.h"
#include "support/CsvRows.h"
#include "support/RowName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <cstdlib>

using namespace testsupport;

namespace {

class SteadyRunnerTest : public PassageTest {
protected:
    // The demo camera under a condition, watched with steady detection from the scene's start.
    std::unique_ptr<TForm1> watching(const QString& source,
                                     const QByteArray& timetable = "12:01\n12:30\n") {
        capture::setDriverSource(source);
        writeTimetable(timetable);
        auto form = createForm();
        form->Timer1->stop();
        form->Timer2->stop();
        origin_ = clock_.now();
        form->setSteadyDetection(true);
        form->CheckBox3->setChecked(true);
        return form;
    }

    // Scene time `untilMs`: the camera's frames every 40 ms as the program's event loop takes
    // them, a clock tick and a scan tick every second. Calls `each` after every step.
    void runUntil(TForm1& form, qint64 untilMs, const std::function<void()>& each = {}) {
        while (origin_.msecsTo(clock_.now()) < untilMs) {
            clock_.set(clock_.now().addMSecs(capture::BlockTap::PullMs));
            form.wiring().tap()->pull();
            QCoreApplication::processEvents();
            if (origin_.msecsTo(clock_.now()) % 1000 == 0) {
                form.clockTick();
                form.scanTick();
            }
            if (each)
                each();
        }
    }

    // A folder camera, one picture a grab: a fresh one of noise (as a real camera's) for each
    // 'n', the very same picture for each 's', a file no image reader takes for each 'x'.
    QString folderCamera(const QString& name, const char* frames) {
        QDir().mkpath(dataPath(name));
        QImage same(64, 48, QImage::Format_RGB32);
        same.fill(QColor(90, 120, 60));
        quint32 seed = 1;
        for (int i = 0; frames[i]; ++i) {
            const QString file =
                dataPath(QStringLiteral("%1/%2.png").arg(name).arg(i, 4, 10, QLatin1Char('0')));
            if (frames[i] == 'x') {
                QFile bad(file);
                EXPECT_TRUE(bad.open(QIODevice::WriteOnly) && bad.write("no picture") > 0);
                continue;
            }
            QImage picture = same.copy();
            if (frames[i] == 'n')
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x) {
                        seed = seed * 1664525u + 1013904223u;
                        picture.setPixel(x, y, qRgb(90 + int(seed >> 30), 120, 60));
                    }
            EXPECT_TRUE(picture.save(file));
        }
        return dataPath(name);
    }

    QDateTime origin_;
};

TEST_F(SteadyRunnerTest, ATrainIsLoggedOnceWithItsWayItsTimeInViewAndItsPicture) {
    const demo::World scene({demo::Condition::Day, demo::Pace::Real});
    const demo::Run& train = scene.runs().first();
    auto form = watching(QStringLiteral("demo:day"));
    const int linesBefore = form->Memo1->document()->blockCount();

    bool inViewSeen = false, inViewWithoutTrain = false;
    runUntil(*form, train.clearMs + 8000, [&] {
        const qint64 ms = origin_.msecsTo(clock_.now());
        const bool trainOnBlocks =
            ms >= train.reachesMs(blok1x) - 500 && ms <= train.clearMs + 6000;
        if (form->CheckBox2->isChecked()) {
            inViewSeen = true;
            inViewWithoutTrain |= !trainOnBlocks;
        }
    });
    EXPECT_TRUE(inViewSeen) << "CheckBox2 shows a train in view";
    EXPECT_FALSE(inViewWithoutTrain);
    EXPECT_FALSE(form->CheckBox2->isChecked());

    // One line, as the log always writes it.
    ASSERT_EQ(form->Memo1->document()->blockCount(), linesBefore + 1);
    EXPECT_TRUE(form->Memo1->document()->lastBlock().text().contains(QStringLiteral(" kwam om ")));
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    const QStringList& row = rows[1];
    ASSERT_EQ(row.size(), 13);
    EXPECT_EQ(row[7], QStringLiteral("1\u21922"));
    bool whole = false;
    // The train covers the blocks for some four seconds at its speed.
    const int seen = row[8].toInt(&whole);
    EXPECT_TRUE(whole) << row[8].toStdString();
    EXPECT_GE(seen, 2);
    EXPECT_LE(seen, 8);
    EXPECT_GE(row[5].toInt(), 1) << "block2_s counts from the train reaching block 2";

    // The picture shows the train on block 2: far from the empty scene there.
    QImageReader reader(dataPath(row[6]));
    const QImage shot = reader.read();
    ASSERT_FALSE(shot.isNull()) << row[6].toStdString();
    const QImage empty = scene.render(train.enterMs - 2000, 1);
    EXPECT_GE(blockScore(shot, empty, blok2x, blok2y), 25);

    // The fields show the scores, in percent, and the threshold.
    EXPECT_TRUE(form->Edit1->text().endsWith('%')) << form->Edit1->text().toStdString();
    EXPECT_TRUE(form->Edit2->text().endsWith('%'));
    EXPECT_EQ(form->Edit3->text(), QStringLiteral("%1%").arg(steady::SteadyDetector::BusyPercent));
    EXPECT_EQ(form->Edit1->accessibleName(), "block 1 score");
    // The score graph follows the frames, not the ticks.
    const scores::ScoreHistory& history = form->wiring().history();
    EXPECT_TRUE(history.steady());
    EXPECT_GT(history.steadySize(), 10 * (train.clearMs + 8000) / 1000 / 2);
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join('\n').toStdString();
}

// While a train is in view, and only then, the tap reads the band along the track, and the
// train comes out whole, at its speed.
TEST_F(SteadyRunnerTest, TheTrainInViewIsStitchedFromTheBand) {
    const demo::World scene({demo::Condition::Day, demo::Pace::Real});
    const demo::Run& train = scene.runs().first();
    auto form = watching(QStringLiteral("demo:day"));
    int stitched = 0;
    QObject::connect(&form->wiring().steady(), &SteadyRunner::trainStitched,
                     [&](const stitch::Stitched&) { ++stitched; });
    bool bandSeen = false, bandWithoutTrain = false;
    runUntil(*form, train.clearMs + 8000, [&] {
        const bool band = !form->wiring().tap()->layout().band.isEmpty();
        bandSeen |= band;
        bandWithoutTrain |= band && !form->wiring().steady().detector().trainInView();
    });
    EXPECT_TRUE(bandSeen);
    EXPECT_FALSE(bandWithoutTrain);
    EXPECT_EQ(stitched, 1);
    const std::optional<stitch::Stitched>& s = form->wiring().steady().stitched();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->picture.height(), form->wiring().steady().band().height());
    EXPECT_NEAR(s->lengthPixels, train.length, 0.05 * train.length);
    EXPECT_NEAR(s->pixelsPerSecond, train.speed, 0.05 * train.speed);
    EXPECT_TRUE(s->leftToRight);
}

// setup → place the stitching band: two presses on the picture are its corners, and do nothing
// else; the band from the blocks again with the other item.
TEST_F(SteadyRunnerTest, TheBandIsPlacedWithTwoPresses) {
    auto form = watching(QStringLiteral("demo"));
    runUntil(*form, 1000);
    SteadyRunner& steady = form->wiring().steady();
    const QRect fromBlocks = steady.band();
    EXPECT_EQ(fromBlocks, stitch::defaultBand({blok1x, blok1y}, {blok2x, blok2y}, steady::BlockSize,
                                              QSize(320, 240)));
    form->Edit1->setText(QStringLiteral("untouched"));
    form->wiring().bandPlacement().placeItem->trigger();
    QTest::mousePress(form->clientArea(), Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_EQ(steady.band(), fromBlocks);
    QTest::mousePress(form->clientArea(), Qt::LeftButton, {}, QPoint(10, 60));
    EXPECT_EQ(steady.band(), QRect(QPoint(10, 60), QPoint(300, 150)));
    EXPECT_EQ(form->Edit1->text(), "untouched") << "the presses placed the band, nothing else";
    EXPECT_EQ(form->StatusBar1->panelText(TForm1::NoticePanel),
              "stitching band 291 x 91 at (10, 60)");
    // The next press is the picture's again.
    QTest::mousePress(form->clientArea(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_NE(form->Edit1->text(), "untouched");

    form->wiring().bandPlacement().blocksItem->trigger();
    EXPECT_EQ(steady.band(), fromBlocks);
}

// A line of the way the demo's trains never go is a train not seen once its window closed, when
// the camera gave pictures all through it; a camera that gives none (an outage from the fifth
// second) gives no such row.
struct NotSeenCase {
    const char* name;
    bool camera;
    QList<QStringList> rows; // those not of an extra train
};
void PrintTo(const NotSeenCase& c, std::ostream* os) {
    *os << c.name;
}

class LineNotSeenTest : public SteadyRunnerTest,
                        public ::testing::WithParamInterface<NotSeenCase> {};

TEST_P(LineNotSeenTest, OnlyWithAWorkingCamera) {
    const NotSeenCase& c = GetParam();
    record::matchMinutes = 0;
    auto form = watching(c.camera ? QStringLiteral("demo:day") : dataPath("no-frames"),
                         "12:01 Sprinter 2\xE2\x86\x92"
                         "1\n");
    runUntil(*form, 130000); // the window of 12:01 closes at 12:02:00
    // The demo's trains, all going 1→2, are extra trains.
    QList<QStringList> notExtra;
    const QList<QStringList> rows =
        QFile::exists(dataPath("passages.csv")) ? recordRows() : QList<QStringList>{};
    for (const QStringList& row : rows.mid(1))
        if (row.value(9) != "extra")
            notExtra << row;
    EXPECT_EQ(notExtra, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, LineNotSeenTest,
    ::testing::Values(NotSeenCase{"Working",
                                  true,
                                  {{"2026-06-15", "", "Trein van 12:01 Sprinter 2\u21921", "12:01",
                                    "", "", "", "", "", "not seen", "", "", ""}}},
                      NotSeenCase{"GivingNoPicture", false, {}}),
    RowName());

// A camera that sends the same picture on and on is no picture: the panel says so from half a
// minute on, no train is taken as not seen on it, it is linked anew as the back-off allows
// (1, 2, 4, ... seconds apart), and the outage is kept.
TEST_F(SteadyRunnerTest, AFrozenCameraIsAnOutageAndNoTrainIsTakenAsNotSeen) {
    record::matchMinutes = 0;
    const QString camera = folderCamera("frozen", QByteArray(140, 's').constData());
    const quint64 attempts = capture::linkAttempts();
    auto form = watching(camera, "12:01 Sprinter\n");
    runUntil(*form, 20000);
    EXPECT_EQ(form->StatusBar1->panelText(TForm1::CameraPanel), camera);
    EXPECT_EQ(capture::linkAttempts() - attempts, 1u) << "linked anew before it froze for long";
    runUntil(*form, 130000); // the window of 12:01 closes at 12:02:00
    const QString panel = form->StatusBar1->panelText(TForm1::CameraPanel);
    EXPECT_TRUE(panel.startsWith("no picture since 12:00:0")) << panel.toStdString();
    const QString tip = form->StatusBar1->findChildren<QLabel*>().at(2)->toolTip();
    EXPECT_TRUE(tip.startsWith("the picture has not changed since 12:00:0")) << tip.toStdString();
    // Frozen from about 31 s on, then steps of 1, 2, 4, 8, 16, 30 and 30 s: links anew at about
    // 31, 32, 34, 38, 46, 62, 92 and 122 s; not one a tick.
    const quint64 relinks = capture::linkAttempts() - attempts - 1;
    EXPECT_GE(relinks, 6u);
    EXPECT_LE(relinks, 8u);
    EXPECT_FALSE(QFile::exists(dataPath("passages.csv")) && recordRows().size() > 1)
        << recordRows().value(1).join(',').toStdString();
    form->CheckBox3->setChecked(false);
    form->clockTick();
    const QList<QStringList> outages = readCsv(readFile("outages.csv")).rows;
    ASSERT_EQ(outages.size(), 2);
    EXPECT_TRUE(outages[1][0].startsWith("2026-06-15 12:00:0")) << outages[1][0].toStdString();
    EXPECT_TRUE(outages[1][3].startsWith("the picture has not changed since 12:00:0"));
}

// With steady detection a frame that can't be used among good ones is skipped: the camera stays
// linked. A run of them (three seconds without a frame) links it anew, once.
TEST_F(SteadyRunnerTest, OneBadFrameKeepsTheLinkARunOfThemRelinksOnce) {
    struct Case {
        const char* name;
        const char* frames;
        quint64 relinks;
    } const cases[] = {
        {"OneBadFrame", "nnnnnxnnnnnnxnnnnnnn", 0},
        {"TwoBadFrames", "nnnnnxxnnnnnnnnnnnnn", 0},
        {"ThreeBadFrames", "nnnnnxxxnnnnnnnnnnnn", 1},
        {"FiveBadFrames", "nnnnnxxxxxnnnnnnnnnn", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString camera = folderCamera(c.name, c.frames);
        const quint64 attempts = capture::linkAttempts();
        auto form = watching(camera);
        runUntil(*form, 19000);
        EXPECT_EQ(capture::linkAttempts() - attempts, 1 + c.relinks);
        form.reset();
        capture::setDriverSource(QString());
    }
}

// With the distance between the blocks given, the train's speed and length: the distance over
// the time its front took from block to block, and that speed over the time a block was covered,
// as the scene drives it (to about a frame either way).
TEST_F(SteadyRunnerTest, WithTheBlocksDistanceItsSpeedAndLength) {
    record::blockDistanceM = 10;
    const demo::World scene({demo::Condition::Day, demo::Pace::Real});
    const demo::Run& train = scene.runs().first();
    auto form = watching(QStringLiteral("demo:day"));
    runUntil(*form, train.clearMs + 8000);

    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[1].size(), 13);
    const double gapS = std::abs(train.reachesMs(blok2x) - train.reachesMs(blok1x)) / 1000.0;
    const double coveredS = ((train.leavesMs(blok1x) - train.reachesMs(blok1x)) +
                             (train.leavesMs(blok2x) - train.reachesMs(blok2x))) /
                            2000.0;
    const double speedKmh = 10 / gapS * 3.6;
    const double lengthM = 10 / gapS * coveredS;
    bool number = false;
    EXPECT_NEAR(rows[1][10].toDouble(&number), speedKmh, speedKmh * 0.2);
    EXPECT_TRUE(number) << rows[1][10].toStdString();
    EXPECT_NEAR(rows[1][11].toDouble(&number), lengthM, lengthM * 0.2);
    EXPECT_TRUE(number) << rows[1][11].toStdString();
    // They come from the train's motion, which the stitched picture measures to a few per cent:
    // the blocks' 40 px are 10 m.
    EXPECT_NEAR(rows[1][10].toDouble(), train.speed / 4 * 3.6, train.speed / 4 * 3.6 * 0.05);
    EXPECT_NEAR(rows[1][11].toDouble(), train.length / 4.0, train.length / 4.0 * 0.05);
    // The whole train beside the passage's picture.
    EXPECT_EQ(rows[1][12], QString(rows[1][6]).replace(".jpg", "-train.jpg"));
    QImageReader reader(dataPath(rows[1][12]));
    const QImage whole = reader.read();
    ASSERT_FALSE(whole.isNull()) << rows[1][12].toStdString();
    EXPECT_NEAR(whole.width(), train.length, 0.05 * train.length);
}

// Steady detection off again: the block tap is off, and the scan tick's own detector watches.
TEST_F(SteadyRunnerTest, UntickedTheTapIsOffAndTheScanTickMeasuresAgain) {
    auto form = watching(QStringLiteral("demo"));
    runUntil(*form, 3000);
    EXPECT_TRUE(form->wiring().tap()->active());
    form->setSteadyDetection(false);
    EXPECT_FALSE(form->wiring().tap()->active());
    EXPECT_EQ(form->Edit1->accessibleName(), "rood");
    runUntil(*form, 5000);
    EXPECT_TRUE(form->Edit4->text().endsWith('%'));
    EXPECT_FALSE(form->wiring().history().steady());
}

// A block placed by a click is where the tap looks from the next frame on; placed off the
// picture, the status bar says so.
TEST_F(SteadyRunnerTest, ABlockPlacedIsFollowedAndOneOffThePictureIsNamed) {
    auto form = watching(QStringLiteral("demo"));
    runUntil(*form, 3000);
    form->CheckBox1->setChecked(true);
    form->FormMouseDown(form.get(), Qt::LeftButton, {}, 60, 130);
    runUntil(*form, 4000);
    EXPECT_EQ(form->wiring().tap()->layout().regions[0].topLeft(), QPoint(60 - 3, 130 - 3));

    form->CheckBox4->setChecked(true);
    form->FormMouseDown(form.get(), Qt::LeftButton, {}, 330, 20);
    runUntil(*form, 6000);
    const platform::NoticeBoard& notices = form->wiring().notices();
    EXPECT_EQ(notices.notice(Wiring::SteadyProblemNotice),
              "steady detection: block 2 lies outside the picture");
    EXPECT_EQ(notices.shownSender(), Wiring::SteadyProblemNotice);
    form->CheckBox4->setChecked(true);
    form->FormMouseDown(form.get(), Qt::LeftButton, {}, 150, 110);
    runUntil(*form, 9000);
    EXPECT_EQ(notices.notice(Wiring::SteadyProblemNotice), "");
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join('\n').toStdString();
}

} // namespace
