// Real footage through the whole program: each of the sixteen scenes written as an H.264
// recording and replayed, with steady detection (one row the right way with a picture of the
// train; none on an empty track) and with the detector of the scan ticks (printed beside it, not
// judged); and one scene played in real time to the program's own window.
#include "DemoRecording.h"

#include "record/PassageRow.h"
#include "replay/Replay.h"
#include "support/CsvRows.h"
#include "support/RealFootage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace {

using footage::Scene;

const QSize Painted(320, 240);

// Where a clip's picture lies when fitted into 320 x 240: scaled to the height, bars either side.
QRect paintedArea(QSize clipSize) {
    const double scale = double(Painted.height()) / clipSize.height();
    const int width = int(clipSize.width() * scale);
    return {(Painted.width() - width) / 2, 0, width, Painted.height()};
}

QPoint painted(QPoint clipPixel, QSize clipSize) {
    const double scale = double(Painted.height()) / clipSize.height();
    return paintedArea(clipSize).topLeft() +
           QPoint(int(clipPixel.x() * scale), int(clipPixel.y() * scale));
}

QImage paintedFrame(const QImage& clipFrame) {
    QImage out(Painted, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(paintedArea(clipFrame.size()), clipFrame);
    return out;
}

// How unlike the empty track the band of the picture around block 2's row is, across the clip's
// whole width as painted: a train or not.
double unlikeEmpty(const QImage& picture, const QImage& empty, QPoint block, QRect area) {
    double sum = 0;
    int n = 0;
    const double scale = double(area.height()) / Painted.height();
    const int top = std::max(0, block.y() - int(40 * 0.8 * scale));
    const int bottom = std::min(picture.height(), block.y() + int(11 * 0.8 * scale));
    for (int y = top; y < bottom; ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += std::abs(qGray(picture.pixel(x, y)) - qGray(empty.pixel(x, y)));
            ++n;
        }
    return n ? sum / n : 0;
}

class RealFootageReplay : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        delete recordings;
        recordings = nullptr;
    }
    void SetUp() override {
        if (footage::folder().isEmpty())
            GTEST_SKIP() << "../shared/footage is absent: the real recordings can't be replayed";
        if (!recordings)
            recordings = new QTemporaryDir;
        ASSERT_TRUE(recordings->isValid());
    }

    // Every frame of a clip, decoded once for the whole program.
    static const QVector<QImage>& frames(const QString& clip) {
        static std::map<QString, QVector<QImage>> decoded;
        auto it = decoded.find(clip);
        if (it == decoded.end())
            it = decoded.emplace(clip, footage::decode(clip)).first;
        return it->second;
    }

    // The scene as an H.264 recording at the clip's size and rate, written once; empty when it
    // can't be made.
    static QString recording(const Scene& scene) {
        const QString path =
            QDir(recordings->path()).filePath(QString(scene.name).replace(' ', '-') + ".mp4");
        if (QFileInfo::exists(path))
            return path;
        const QVector<QImage>& clipFrames = frames(scene.clip);
        if (clipFrames.isEmpty())
            return {};
        const bool made = replaytest::writeVideo(
            path, int(scene.frames.size()), footage::ClipFramesPerSecond, clipFrames.front().size(),
            [&](int i) { return clipFrames[scene.frames[i]]; }, 1000, QStringLiteral("ultrafast"));
        return made ? path : QString();
    }

    // The blocks as painted in 320 x 240: block 1 first unless the scene swaps them.
    static std::array<QPoint, 2> blocksFor(const Scene& scene) {
        const footage::Clip& clip = footage::clip(scene.clip);
        const QSize size = frames(scene.clip).front().size();
        const QPoint one = painted(scene.swapped ? clip.block2 : clip.block1, size);
        const QPoint two = painted(scene.swapped ? clip.block1 : clip.block2, size);
        return {one, two};
    }

    // Whether a picture the record names shows the train on block 2.
    static double pictureUnlikeEmpty(const Scene& scene, const QString& file) {
        const QImage picture(file);
        if (picture.isNull() || picture.size() != Painted)
            return -1;
        const QVector<QImage>& clipFrames = frames(scene.clip);
        const footage::Clip& clip = footage::clip(scene.clip);
        const QImage empty = paintedFrame(clipFrames[clip.emptyFrom]);
        return unlikeEmpty(picture.convertToFormat(QImage::Format_RGB32), empty,
                           blocksFor(scene)[1], paintedArea(clipFrames.front().size()));
    }

    static inline QTemporaryDir* recordings = nullptr;
    QTemporaryDir work;
};

QString expectedDirection(const Scene& scene) {
    return scene.swapped ? QStringLiteral("2→1") : QStringLiteral("1→2");
}

// The row's seen_s is the train's time on the blocks within half a second, kept in whole
// seconds: within a second of it.
void expectSeen(const QStringList& row, const Scene& scene) {
    bool whole = false;
    const int seen = row[record::SeenColumn].toInt(&whole);
    EXPECT_TRUE(whole) << qPrintable(row.join(','));
    EXPECT_LE(std::abs(seen - footage::onBlocksS(scene)), 1.0)
        << "seen_s " << seen << " of a train on the blocks " << footage::onBlocksS(scene)
        << " s: " << qPrintable(row.join(','));
}

// One scene a test, so that they run side by side; each prints its line of the table for both
// detectors.
class EachScene : public RealFootageReplay, public ::testing::WithParamInterface<int> {};

TEST_P(EachScene, OnceTheRightWayWithThePictureOrNothingOnAnEmptyTrack) {
    ASSERT_TRUE(work.isValid());
    const Scene scene = footage::scenes()[GetParam()];
    const QString video = recording(scene);
    ASSERT_FALSE(video.isEmpty()) << "could not write " << qPrintable(scene.name);
    for (const bool steady : {true, false}) {
        SCOPED_TRACE(steady ? "steady detection" : "scan ticks");
        replay::ReplayOptions options;
        options.recording = video;
        options.steady = steady;
        options.size = Painted;
        options.blocks = blocksFor(scene);
        options.dataDir = QDir(work.path()).filePath(steady ? "steady" : "ticks");
        const replay::ReplayResult result = replay::run(options);
        ASSERT_TRUE(result.error.isEmpty()) << qPrintable(result.error);
        QStringList rows;
        for (const QStringList& row : result.rows)
            rows << row.join(',');
        const QString direction =
            result.rows.isEmpty() ? QString() : result.rows[0][record::DirectionColumn];
        double unlike = -1;
        if (!result.rows.isEmpty() && !result.rows[0][record::PictureColumn].isEmpty())
            unlike = pictureUnlikeEmpty(
                scene, QDir(options.dataDir).filePath(result.rows[0][record::PictureColumn]));
        const bool showsTrain = unlike >= 20;
        const QString seen = result.rows.isEmpty() ? QString() : result.rows[0][record::SeenColumn];
        std::printf("| %s | %s | %lld | %s | %s | %s of %.2f |\n", qPrintable(scene.name),
                    steady ? "steady" : "scan ticks", qlonglong(result.rows.size()),
                    qPrintable(direction.isEmpty() ? QStringLiteral("-") : direction),
                    qPrintable(result.rows.isEmpty() ? QStringLiteral("-")
                               : showsTrain ? QStringLiteral("yes (%1)").arg(unlike, 0, 'f', 1)
                                            : QStringLiteral("no (%1)").arg(unlike, 0, 'f', 1)),
                    qPrintable(seen.isEmpty() ? QStringLiteral("-") : seen),
                    footage::onBlocksS(scene));
        if (!steady)
            continue;
        const QString all = rows.join(" / ");
        if (!scene.trainFrom) {
            EXPECT_TRUE(result.rows.isEmpty()) << qPrintable(all);
            continue;
        }
        ASSERT_EQ(result.rows.size(), 1) << qPrintable(all);
        const QString kind = result.rows[0][record::KindColumn];
        EXPECT_TRUE(kind == QLatin1String("matched") || kind == QLatin1String("extra"))
            << qPrintable(all);
        EXPECT_EQ(direction, expectedDirection(scene)) << qPrintable(all);
        EXPECT_TRUE(showsTrain) << "picture unlike the empty track by only " << unlike << ": "
                                << qPrintable(all);
        expectSeen(result.rows[0], scene);
        // The whole train stitched beside it: wider than the picture, as the train is longer.
        const QString train = result.rows[0][record::TrainPictureColumn];
        ASSERT_FALSE(train.isEmpty()) << qPrintable(all);
        const QImage whole(QDir(options.dataDir).filePath(train));
        ASSERT_FALSE(whole.isNull()) << qPrintable(train);
        EXPECT_GT(whole.width(), 2 * Painted.width()) << qPrintable(all);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sixteen, EachScene, ::testing::Range(0, int(footage::scenes().size())),
    [](const ::testing::TestParamInfo<int>& info) {
        return QString(footage::scenes()[info.param].name).replace(' ', '_').toStdString();
    });

// One file, replayed on a quiet machine and on one whose every core is busy, gives the same rows
// with either detector. The scene is rain at its real speed: for the scan ticks' detector its
// train lies near the threshold, so a replay paced by anything but the recording would tell.
TEST_F(RealFootageReplay, TheSameFileGivesTheSameRowsWhateverTheLoad) {
    ASSERT_TRUE(work.isValid());
    const Scene scene = footage::passage(footage::clip("rain"), footage::Speed::Real);
    const QString video = recording(scene);
    ASSERT_FALSE(video.isEmpty()) << "could not write " << qPrintable(scene.name);
    for (const bool steady : {true, false}) {
        SCOPED_TRACE(steady ? "steady detection" : "scan ticks");
        std::vector<QStringList> runs;
        for (const bool loaded : {false, true, true}) {
            std::atomic<bool> busy{loaded};
            std::vector<std::thread> load;
            for (int i = 0; loaded && i < QThread::idealThreadCount() + 1; ++i)
                load.emplace_back([&busy] {
                    volatile unsigned spin = 0;
                    while (busy.load(std::memory_order_relaxed))
                        spin = spin + 1;
                });
            replay::ReplayOptions options;
            options.recording = video;
            options.steady = steady;
            options.size = Painted;
            options.blocks = blocksFor(scene);
            options.dataDir =
                QDir(work.path())
                    .filePath(QString::number(runs.size()) + (steady ? "steady" : "ticks"));
            const replay::ReplayResult result = replay::run(options);
            busy = false;
            for (std::thread& thread : load)
                thread.join();
            ASSERT_TRUE(result.error.isEmpty()) << qPrintable(result.error);
            // The date is the day the replay ran: the rest is the recording's.
            QStringList rows;
            for (const QStringList& row : result.rows)
                rows << row.mid(1).join(',');
            runs.push_back(rows);
        }
        EXPECT_EQ(runs[1], runs[0]) << "loaded: " << qPrintable(runs[1].join(" / "))
                                    << "\nquiet: " << qPrintable(runs[0].join(" / "));
        EXPECT_EQ(runs[2], runs[0]) << "loaded: " << qPrintable(runs[2].join(" / "))
                                    << "\nquiet: " << qPrintable(runs[0].join(" / "));
        if (steady) {
            EXPECT_EQ(runs[0].size(), 1) << qPrintable(runs[0].join(" / "));
        }
    }
}

// The program itself, its window offscreen, watching one scene played in real time as a camera:
// the row comes once the train has gone, the right way.
TEST_F(RealFootageReplay, OneSceneInTheLiveWindow) {
    ASSERT_TRUE(work.isValid());
    const Scene scene = footage::passage(footage::clip("night"), footage::Speed::Double);
    const QString video = recording(scene);
    ASSERT_FALSE(video.isEmpty()) << "could not write " << qPrintable(scene.name);
    const QString data = QDir(work.path()).filePath("data");
    ASSERT_TRUE(QDir().mkpath(data));
    const std::array<QPoint, 2> blocks = blocksFor(scene);
    QFile ini(QDir(data).filePath("setup.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Scan remembered, as a camera left watching starts.
    ini.write(QStringLiteral("blok1x=%1\nblok1y=%2\nblok2x=%3\nblok2y=%4\nscan=true\n")
                  .arg(blocks[0].x())
                  .arg(blocks[0].y())
                  .arg(blocks[1].x())
                  .arg(blocks[1].y())
                  .toUtf8());
    ini.close();
    // Without a timetable the window opens a box at start, and no one is there to close it.
    QFile timetable(QDir(data).filePath("tijden.txt"));
    ASSERT_TRUE(timetable.open(QIODevice::WriteOnly));
    timetable.write("06:00 Ochtendtrein\n");
    timetable.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QDir(work.path()).filePath("home"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SPOORWACHT_EXE),
                  {"--camera", video, "--size", "320x240", "--steady", "--data-dir", data});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The scene plays in real time; a slow start under the sanitizers gets a minute more.
    const qint64 sceneMs = qint64(scene.frames.size()) * 1000 / footage::ClipFramesPerSecond;
    QFile record(QDir(data).filePath("passages.csv"));
    testsupport::CsvRows csv;
    QElapsedTimer waited;
    waited.start();
    for (const QDeadlineTimer deadline(sceneMs + 60000);
         !deadline.hasExpired() && program.state() == QProcess::Running;) {
        program.waitForFinished(200);
        if (record.open(QIODevice::ReadOnly)) {
            csv = testsupport::readCsv(record.readAll());
            record.close();
            if (csv.error.isEmpty() && csv.rows.size() > 1)
                break;
        }
    }
    const qint64 rowAfterMs = waited.elapsed();
    const bool stillRunning = program.state() == QProcess::Running;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    EXPECT_TRUE(stillRunning) << "the program ended before the row came";
    ASSERT_TRUE(csv.error.isEmpty()) << qPrintable(csv.error);
    ASSERT_EQ(csv.rows.size(), 2) << "no row within " << rowAfterMs << " ms";
    const QStringList& row = csv.rows[1];
    std::printf("live window, %s: %s (after %lld ms)\n", qPrintable(scene.name),
                qPrintable(row.join(',')), rowAfterMs);
    EXPECT_EQ(row[record::DirectionColumn], expectedDirection(scene));
    expectSeen(row, scene);
    ASSERT_FALSE(row[record::PictureColumn].isEmpty());
    EXPECT_GE(pictureUnlikeEmpty(scene, QDir(data).filePath(row[record::PictureColumn])), 20);
}

} // namespace
