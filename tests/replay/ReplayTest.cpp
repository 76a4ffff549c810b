// --replay: a recording the test makes of the demo scene, with one train whose times are known,
// watched by both detectors through the whole program, in-process and from the command line.
#include "DemoRecording.h"

#include "demo/DemoScene.h"
#include "record/PassageRow.h"
#include "replay/Replay.h"
#include "stitch/Band.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using replay::ReplayOptions;
using replay::ReplayResult;

constexpr int Seconds = 24;
// Ends a second after the train has gone, before steady detection's quiet hold is over.
constexpr int ShortSeconds = 17;
// The demo's train has left block 2 by this time into the recording.
const QTime TrainGone(0, 0, 16);

class Recordings {
public:
    Recordings() {
        video = path("demo.mp4");
        shortVideo = path("short.mp4");
        folder = path("frames");
        made = replaytest::writeDemoVideo(video, Seconds, 15) &&
               replaytest::writeDemoVideo(shortVideo, ShortSeconds, 15) &&
               replaytest::writeDemoFolder(folder, Seconds, 10);
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    QString video, shortVideo, folder;
    bool made = false;
};

class ReplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { recordings = new Recordings; }
    static void TearDownTestSuite() {
        delete recordings;
        recordings = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(recordings->made) << "the test recordings could not be made";
        ASSERT_TRUE(work.isValid());
    }
    QString path(const QString& name) const { return QDir(work.path()).filePath(name); }

    static inline Recordings* recordings = nullptr;
    QTemporaryDir work;
};

QStringList filesUnder(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// One train, both detectors, a video file and a folder of its frames: exactly one row, logged
// after the train has left block 2 and within the hold that follows, matched to the timetable
// at the recording's time, with the direction only steady detection tells and the picture of
// the train in the data directory.
TEST_F(ReplayTest, TheDemosTrainGivesOneRow) {
    enum Kind { Video, Short, Folder };
    struct Case {
        const char* name;
        Kind kind;
        bool steady;
        QString direction;
    };
    const Case cases[] = {
        {"video, steady detection", Video, true, QStringLiteral("1→2")},
        {"video, scan ticks", Video, false, QString()},
        {"folder, steady detection", Folder, true, QStringLiteral("1→2")},
        {"folder, scan ticks", Folder, false, QString()},
        {"ending before the hold, steady detection", Short, true, QStringLiteral("1→2")},
        {"ending before the hold, scan ticks", Short, false, QString()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayOptions options;
        options.recording = c.kind == Folder  ? recordings->folder
                            : c.kind == Short ? recordings->shortVideo
                                              : recordings->video;
        options.framesPerSecond = 10;
        options.steady = c.steady;
        options.dataDir = path(QStringLiteral("data-%1").arg(n++));
        // A train in the first minute of the day: the recording's first minute.
        ASSERT_TRUE(QDir().mkpath(options.dataDir));
        QFile timetable(QDir(options.dataDir).filePath("tijden.txt"));
        ASSERT_TRUE(timetable.open(QIODevice::WriteOnly));
        timetable.write("00:00 Demo\n06:00\n");
        timetable.close();
        const ReplayResult result = replay::run(options);
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.frames, c.kind == Folder  ? Seconds * 10
                                 : c.kind == Short ? ShortSeconds * 15
                                                   : Seconds * 15);
        EXPECT_TRUE(result.boxes.isEmpty()) << result.boxes.join('\n').toStdString();
        ASSERT_EQ(result.rows.size(), 1);
        const QStringList& row = result.rows[0];
        const QTime at = QTime::fromString(row[record::TimeColumn], QStringLiteral("HH:mm:ss"));
        EXPECT_GE(at, TrainGone) << row.join(',').toStdString();
        EXPECT_LE(at, TrainGone.addSecs(6)) << row.join(',').toStdString();
        EXPECT_EQ(row[record::DateColumn], QDate::currentDate().toString(Qt::ISODate));
        EXPECT_EQ(row[record::DirectionColumn], c.direction);
        EXPECT_EQ(row[record::KindColumn], QStringLiteral("matched"));
        EXPECT_EQ(row[record::TrainColumn], QStringLiteral("Trein van 00:00 Demo"));
        EXPECT_EQ(row[record::PlannedColumn], QStringLiteral("00:00"));
        EXPECT_EQ(row[record::DelayColumn], QStringLiteral("0"));
        ASSERT_FALSE(row[record::PictureColumn].isEmpty());
        // The picture shows the yellow train on block 2.
        const QImage picture(QDir(options.dataDir).filePath(row[record::PictureColumn]));
        ASSERT_FALSE(picture.isNull());
        int yellow = 0;
        for (int y = 110; y < 121; ++y)
            for (int x = 140; x < 151; ++x) {
                const QColor c = picture.pixelColor(x, y);
                yellow += c.red() > 180 && c.green() > 140 && c.blue() < 130;
            }
        EXPECT_GT(yellow, 11 * 11 * 3 / 4) << row.join(',').toStdString();
        // Steady detection stitched the whole train, beside the picture: the band from the
        // default blocks, as long as the yellow train, from the H.264 video and the folder.
        if (c.steady) {
            const QString train = row[record::TrainPictureColumn];
            EXPECT_EQ(train, QString(row[record::PictureColumn]).replace(".jpg", "-train.jpg"));
            const QImage whole(QDir(options.dataDir).filePath(train));
            ASSERT_FALSE(whole.isNull()) << train.toStdString();
            EXPECT_EQ(whole.height(),
                      stitch::defaultBand({100, 125}, {140, 110}, 11, {320, 240}).height());
            std::printf("%-25s train %d px for %d\n", c.name, whole.width(), demo::TrainLength);
            EXPECT_NEAR(whole.width(), demo::TrainLength, demo::TrainLength * 0.05);
        } else {
            EXPECT_TRUE(row[record::TrainPictureColumn].isEmpty());
        }
        // The record on disk holds the same row.
        QFile csv(QDir(options.dataDir).filePath(QStringLiteral("passages.csv")));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        EXPECT_TRUE(csv.readAll().contains(replay::csvLine(row).toUtf8()));
    }
}

// Nothing depends on how fast the machine is: two runs give the same rows, and a recording
// read again in the same process starts from scratch.
TEST_F(ReplayTest, TheSameRecordingGivesTheSameRows) {
    for (const bool steady : {true, false}) {
        SCOPED_TRACE(steady ? "steady detection" : "scan ticks");
        ReplayOptions options;
        options.recording = recordings->video;
        options.steady = steady;
        options.dataDir = path(steady ? "steady-1" : "ticks-1");
        const ReplayResult first = replay::run(options);
        options.dataDir = path(steady ? "steady-2" : "ticks-2");
        const ReplayResult second = replay::run(options);
        ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
        ASSERT_FALSE(first.rows.isEmpty());
        EXPECT_EQ(first.rows, second.rows);
    }
}

// Blocks given: the train crosses block 2 first when they are swapped, and blocks on a
// picture fitted into a larger size are that picture's coordinates.
TEST_F(ReplayTest, BlocksAndSizeAreThePicturesAsPainted) {
    ReplayOptions options;
    options.recording = recordings->video;
    options.steady = true;
    options.blocks = std::array<QPoint, 2>{QPoint(140, 110), QPoint(100, 125)};
    options.dataDir = path("swapped");
    ReplayResult result = replay::run(options);
    ASSERT_EQ(result.rows.size(), 1) << result.error.toStdString();
    EXPECT_EQ(result.rows[0][record::DirectionColumn], QStringLiteral("2→1"));

    // 320 x 240 fitted into 640 x 240: 160 pixels of black on the left.
    options.size = QSize(640, 240);
    options.blocks = std::array<QPoint, 2>{QPoint(260, 125), QPoint(300, 110)};
    options.dataDir = path("fitted");
    result = replay::run(options);
    ASSERT_EQ(result.rows.size(), 1) << result.error.toStdString();
    EXPECT_EQ(result.rows[0][record::DirectionColumn], QStringLiteral("1→2"));
}

// The stitching band remembered in setup.ini is the replay's, as a window starts with it; blocks
// given take the band that follows from them, and a setup without a band does too.
TEST_F(ReplayTest, TheBandIsTheRemembered) {
    const QRect remembered(70, 90, 120, 50);
    const QRect fromBlocks = stitch::defaultBand({100, 125}, {140, 110}, 11, {320, 240});
    ASSERT_NE(remembered.height(), fromBlocks.height());
    struct Case {
        const char* name;
        const char* ini;
        bool blocksGiven;
        int height;
    };
    const Case cases[] = {
        {"a band remembered",
         "blok1x=100\nblok1y=125\nblok2x=140\nblok2y=110\n"
         "bandleft=70\nbandtop=90\nbandwidth=120\nbandheight=50\n",
         false, remembered.height()},
        {"a band remembered, blocks given",
         "blok1x=100\nblok1y=125\nblok2x=140\nblok2y=110\n"
         "bandleft=70\nbandtop=90\nbandwidth=120\nbandheight=50\n",
         true, fromBlocks.height()},
        {"no band remembered", "blok1x=100\nblok1y=125\nblok2x=140\nblok2y=110\n", false,
         fromBlocks.height()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayOptions options;
        options.recording = recordings->video;
        options.steady = true;
        if (c.blocksGiven)
            options.blocks = std::array<QPoint, 2>{QPoint(100, 125), QPoint(140, 110)};
        options.dataDir = path(QStringLiteral("band-%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(options.dataDir));
        QFile ini(QDir(options.dataDir).filePath("setup.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.ini);
        ini.close();
        const ReplayResult result = replay::run(options);
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        ASSERT_EQ(result.rows.size(), 1);
        const QString train = result.rows[0][record::TrainPictureColumn];
        const QImage whole(QDir(options.dataDir).filePath(train));
        ASSERT_FALSE(whole.isNull()) << train.toStdString();
        EXPECT_EQ(whole.height(), c.height);
        EXPECT_NEAR(whole.width(), demo::TrainLength, demo::TrainLength * 0.05);
        // The replay leaves the band as it found it.
        EXPECT_TRUE(stitch::chosenBand().isEmpty());
    }
}

struct Ran {
    int code = -1;
    QString out, err;
};

Ran spoorwacht(const QStringList& args, const QString& dataHome) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the replay runs without one set
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SPOORWACHT_EXE), args);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// What can't be replayed is refused with a message and exit code 2, before anything is
// written: the data directory named is not even made.
TEST_F(ReplayTest, BadInputIsRefusedAndWritesNothing) {
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a recording\n");
    text.close();
    ASSERT_TRUE(QDir(work.path()).mkdir("empty"));
    const QString sound = path("sound.wav");
    ASSERT_EQ(QProcess::execute(QStringLiteral("gst-launch-1.0"),
                                {"-q", "audiotestsrc", "num-buffers=20", "!", "wavenc", "!",
                                 "filesink", "location=" + sound}),
              0);
    struct Case {
        const char* name;
        QStringList args;
        QString says;
    };
    const Case cases[] = {
        {"a missing file", {"--replay", path("missing.mp4")}, "no such file or folder"},
        {"a text file", {"--replay", text.fileName()}, "Could not determine type of stream"},
        {"an empty folder", {"--replay", path("empty")}, "the folder holds no pictures"},
        {"no video", {"--replay", sound}, "it holds no video"},
        {"three numbers for the blocks",
         {"--replay", recordings->video, "--blocks", "100,125,140"},
         "--blocks needs four whole numbers"},
        {"a block off the picture",
         {"--replay", recordings->video, "--steady", "--blocks", "100,125,310,110"},
         "block 2 at 310,110 lies off the picture (320 x 240)"},
        {"a block off the fitted picture",
         {"--replay", recordings->video, "--size", "160x120", "--blocks", "100,125,140,110"},
         "block 1 at 100,125 lies off the picture (160 x 120"},
        {"no recording", {"--replay"}, "--replay needs a value"},
        {"an option for a recording", {"--replay", "--steady"}, "--replay needs a recording"},
    };
    const QString home = path("home");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString data = path(QStringLiteral("data-%1").arg(n++));
        const Ran ran = spoorwacht(QStringList{"--data-dir", data} + c.args, home);
        EXPECT_EQ(ran.code, 2);
        EXPECT_TRUE(ran.err.contains(c.says)) << ran.err.toStdString();
        EXPECT_TRUE(ran.out.isEmpty()) << ran.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(data));
        EXPECT_FALSE(QFileInfo::exists(home));
    }
}

// The command line prints the record's header and rows, as the function gives them; without a
// data directory the blocks come from the usual one's setup.ini and nothing is written there.
TEST_F(ReplayTest, TheCommandPrintsTheRecordsRows) {
    const QString home = path("home");
    const QString usual = QDir(home).filePath("spoorwacht");
    ASSERT_TRUE(QDir().mkpath(usual));
    QFile ini(QDir(usual).filePath("setup.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("blok1x=140\nblok1y=110\nblok2x=100\nblok2y=125\n");
    ini.close();
    const QStringList before = filesUnder(home);

    const Ran ran = spoorwacht({"--replay", recordings->video, "--steady"}, home);
    ASSERT_EQ(ran.code, 0) << ran.err.toStdString();
    QStringList lines = ran.out.split('\n');
    ASSERT_EQ(lines.size(), 3) << ran.out.toStdString();
    EXPECT_EQ(lines[0], replay::csvHeader());
    EXPECT_TRUE(lines[2].isEmpty());

    ReplayOptions options;
    options.recording = recordings->video;
    options.steady = true;
    options.blocks = std::array<QPoint, 2>{QPoint(140, 110), QPoint(100, 125)};
    options.dataDir = path("data");
    const ReplayResult result = replay::run(options);
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(lines[1], replay::csvLine(result.rows[0]));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("2→1")));
    EXPECT_EQ(filesUnder(home), before);
}

} // namespace
