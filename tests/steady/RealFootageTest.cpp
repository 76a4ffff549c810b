// Steady detection on real recordings of real trains: each scene gives exactly one passage, the
// right way, with a picture of the train on block 2; an empty track gives none. At the clip's
// own rate and at the rate a Motion JPEG camera is read at.
#include "support/RealFootage.h"

#include "DirectionName.h"
#include "capture/BlockTap.h"
#include "steady/SteadyDetector.h"

#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>
#include <map>

namespace {

using footage::Scene;

// Block positions, the layout and the tap's box are all expressed in this size. painted() converts
// to it, and watch() must use the same size for all three, or the sampled regions land beside the
// blocks.
const QSize Painted(320, 240);

// A clip's pixel as painted into 320 x 240: scaled to 240 x 240, with bars either side.
QPoint painted(QPoint clipPixel, QSize clipSize) {
    // The height alone sets the scale, and the bars follow from the width left over. For a 480 x
    // 480 clip the scale is 0.5 and left is (320 - 240) / 2 = 40, so clip pixel (100, 200) becomes
    // (90, 100). Fractions are cut off, not rounded.
    const double scale = double(Painted.height()) / clipSize.height();
    const int left = (Painted.width() - int(clipSize.width() * scale)) / 2;
    return {left + int(clipPixel.x() * scale), int(clipPixel.y() * scale)};
}

// What one run of watch() collected. passages and loggedMs grow together in one handler, so the
// same index in both belongs to the same passage; pictures and notices grow independently of them.
struct Outcome {
    QVector<steady::Passage> passages;
    // Clip time of the sample being fed when the passage was reported, which is later than the
    // train itself by however long the detector waited.
    QVector<qint64> loggedMs;
    QVector<int> pictures; // the scene frame asked for as the train's picture
    QStringList notices;
};

// Plays every every-th frame of the scene through a fresh detector, so no state carries over
// between scenes or rates. The frames must be non-empty, of one size and in BGR888. block1 and
// block2 are in clip pixels; they are converted here.
Outcome watch(const Scene& scene, const QVector<QImage>& frames, int every, QPoint block1,
              QPoint block2) {
    Outcome out;
    steady::SteadyDetector detector;
    const QSize size = frames.front().size();
    steady::SteadyLayout layout =
        steady::layoutFor(painted(block1, size), painted(block2, size), Painted);
    layout.tap.box = Painted;
    detector.setLayout(layout);
    // Declared outside the loop because the handlers capture both by reference. Connected without
    // a receiver object, the lambdas run directly at the emit, so during feed() they see the frame
    // and time being fed.
    int at = 0;
    qint64 ms = 0;
    QObject::connect(&detector, &steady::SteadyDetector::passage, [&](const steady::Passage& p) {
        out.passages << p;
        out.loggedMs << ms;
    });
    QObject::connect(&detector, &steady::SteadyDetector::trainOnBlock2,
                     [&] { out.pictures << at; });
    QObject::connect(&detector, &steady::SteadyDetector::notice,
                     [&](const QString& t) { out.notices << t; });
    // The rate is part of the name, so the runs of one scene don't overwrite each other: every = 1
    // ends in -30.csv, every = 3 in -10.csv.
    QFile dump(qEnvironmentVariable("FOOTAGE_DUMP") + QLatin1Char('/') +
               QString(scene.name).replace(QLatin1Char(' '), QLatin1Char('-')) +
               QStringLiteral("-%1.csv").arg(30 / every));
    // The variable is tested first: without it the path would start at the root, and the
    // short-circuit keeps the file from being opened.
    const bool dumping =
        qEnvironmentVariableIsSet("FOOTAGE_DUMP") && dump.open(QIODevice::WriteOnly);
    QTextStream dumpOut(&dump);
    if (dumping)
        QObject::connect(&detector, &steady::SteadyDetector::scored, [&](qint64 t, int a, int b) {
            dumpOut << t << ',' << a << ',' << b << ',' << (detector.trainInView() ? 1 : 0) << '\n';
        });
    // Built from the layout the detector holds, not from the local copy, so that the regions read
    // are the ones the detector expects. It is made once, for the size of the first frame.
    const capture::TapPlan plan(detector.layout().tap, size);
    for (at = 0; at < scene.frames.size(); at += every) {
        // Time follows the position in the scene, not the count of samples, so both rates run on
        // the same clock. At 30 frames a second, position 3 is 100 ms whether or not 1 and 2 were
        // fed.
        ms = qint64(at) * 1000 / footage::ClipFramesPerSecond;
        capture::TapSample sample;
        sample.ms = ms;
        sample.number = quint64(at);
        const QImage& frame = frames[scene.frames[at]];
        // Copies the asked rectangle into a tightly packed buffer, row by row, because QImage may
        // pad its scan lines. For a rectangle 10 wide, row 2 goes to byte 60 of the buffer and
        // comes from 3 * left bytes into its scan line.
        plan.read(capture::eachRect([&frame](const QRect& rect, uint8_t* bgr) {
                      for (int y = 0; y < rect.height(); ++y)
                          std::copy_n(frame.constScanLine(rect.top() + y) + 3 * rect.left(),
                                      3 * rect.width(), bgr + 3 * size_t(y) * rect.width());
                      return true;
                  }),
                  sample);
        if (dumping) {
            double m0 = 0, m1 = 0;
            for (const auto& px : sample.regions[0])
                m0 += px.g;
            for (const auto& px : sample.regions[1])
                m1 += px.g;
            // The mean green of each of the first two regions, marked with # to tell these rows
            // from the score rows in the same file.
            dumpOut << "#" << ms << ',' << int(m0 / sample.regions[0].size()) << ','
                    << int(m1 / sample.regions[1].size()) << '\n';
        }
        detector.feed(sample);
    }
    return out;
}

// How unlike the empty track the band of the picture around block 2's row is: a train or not.
double unlikeEmpty(const QImage& frame, const QImage& empty, QPoint block) {
    // Mean absolute grey difference over the full width, from 40 rows above the block to 10 below,
    // cut at the picture's edges: a block at y = 20 gives rows 0 to 30. The block is in clip
    // pixels here, and both pictures must be equally large. A band without rows gives 0, which
    // reads as no train.
    double sum = 0;
    int n = 0;
    for (int y = std::max(0, block.y() - 40); y < std::min(frame.height(), block.y() + 11); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            sum += std::abs(qGray(frame.pixel(x, y)) - qGray(empty.pixel(x, y)));
            ++n;
        }
    return n ? sum / n : 0;
}

class RealFootage : public ::testing::Test {
protected:
    void SetUp() override {
        if (footage::folder().isEmpty())
            GTEST_SKIP() << "../shared/footage is absent: the real recordings can't be watched";
    }
    // Decodes each clip once per process and shares it between tests. The returned reference stays
    // valid when other clips are added, since std::map doesn't move its entries.
    static const QVector<QImage>& frames(const QString& clip) {
        static std::map<QString, QVector<QImage>> decoded;
        auto it = decoded.find(clip);
        if (it == decoded.end()) {
            QVector<QImage> frames = footage::decode(clip);
            // As the tap reads a camera's converted frame: blue first.
            for (QImage& frame : frames)
                frame = frame.convertToFormat(QImage::Format_BGR888);
            it = decoded.emplace(clip, frames).first;
        }
        return it->second;
    }
};

// One clip's scenes each, so that the clips are watched side by side.
class RealClip : public RealFootage, public ::testing::WithParamInterface<const char*> {};

// Faults are gathered in wrong and checked once at the end, so one bad scene doesn't hide the
// results of the others.
TEST_P(RealClip, EveryTrainOnceTheRightWayAndNothingOnAnEmptyTrack) {
    QStringList wrong;
    QStringList table;
    for (const Scene& scene : footage::scenes()) {
        if (scene.clip != QLatin1String(GetParam()))
            continue;
        const footage::Clip& clip = footage::clip(scene.clip);
        const QVector<QImage>& clipFrames = frames(scene.clip);
        ASSERT_FALSE(clipFrames.isEmpty()) << qPrintable(scene.clip);
        // Swapping the blocks, not the frames, makes the same train run from block 2 to block 1,
        // which is why the expected direction turns as well.
        const QPoint one = scene.swapped ? clip.block2 : clip.block1;
        const QPoint two = scene.swapped ? clip.block1 : clip.block2;
        for (int every : {1, 3}) {
            const Outcome out = watch(scene, clipFrames, every, one, two);
            const QString name = QStringLiteral("%1 at %2/s").arg(scene.name).arg(30 / every);
            QStringList says;
            if (!scene.trainFrom) {
                if (!out.passages.isEmpty())
                    says
                        << QStringLiteral("%1 passages on an empty track").arg(out.passages.size());
            } else if (out.passages.size() != 1) {
                // The checks below read passages[0] and loggedMs[0], so they are reached with
                // exactly one passage.
                says << QStringLiteral("%1 passages").arg(out.passages.size());
            } else {
                const steady::Direction expected =
                    scene.swapped ? steady::Direction::TwoToOne : steady::Direction::OneToTwo;
                if (out.passages[0].direction != expected)
                    says << QStringLiteral("direction \"%1\"")
                                .arg(steadytest::directionName(out.passages[0].direction));
                // Two lookups: pictures holds positions in the scene, and scene.frames turns these
                // into frames of the clip. The last picture asked for counts; with none the result
                // is 0 and fails the limit of 20 below.
                const double unlike =
                    out.pictures.isEmpty()
                        ? 0
                        : unlikeEmpty(clipFrames[scene.frames[out.pictures.back()]],
                                      clipFrames[clip.emptyFrom], two);
                // The name holds a slash, as in "10/s", which would otherwise be taken for a
                // folder.
                if (qEnvironmentVariableIsSet("FOOTAGE_DUMP") && !out.pictures.isEmpty())
                    clipFrames[scene.frames[out.pictures.back()]].save(
                        qEnvironmentVariable("FOOTAGE_DUMP") + QLatin1Char('/') +
                        QString(name).replace(QLatin1Char('/'), QLatin1Char('-')) +
                        QStringLiteral(".png"));
                if (unlike < 20)
                    says << QStringLiteral("picture unlike the empty track by only %1").arg(unlike);
                const qint64 tailMs = qint64(*scene.trainTo) * 1000 / 30;
                // From its front reaching the first block to its tail leaving the last, at every
                // speed and rate alike.
                const double onBlocksS = footage::onBlocksS(scene);
                if (std::abs(out.passages[0].seenMs / 1000.0 - onBlocksS) > 0.5)
                    says << QStringLiteral("seen %1 s of a train on the blocks %2 s")
                                .arg(out.passages[0].seenMs / 1000.0)
                                .arg(onBlocksS);
                // Bounds lateness alone: a passage logged before the tail gives a negative
                // difference and passes here.
                if (out.loggedMs[0] - tailMs > 5000)
                    says << QStringLiteral("logged %1 s after the tail")
                                .arg((out.loggedMs[0] - tailMs) / 1000.0);
            }
            table << QStringLiteral("%1: %2 %3")
                             .arg(name)
                             .arg(out.passages.size())
                             .arg(out.passages.isEmpty()
                                      ? QString()
                                      : steadytest::directionName(out.passages[0].direction)) +
                         (out.passages.size() == 1 && scene.trainTo
                              ? QStringLiteral(", seen %1 s of %2 s on the blocks (%3 s of "
                                               "the clip's train frames), logged %4 s after "
                                               "the tail")
                                    .arg(out.passages[0].seenMs / 1000.0)
                                    .arg(footage::onBlocksS(scene), 0, 'f', 2)
                                    .arg((*scene.trainTo - *scene.trainFrom + 1) / 30.0, 0, 'f', 2)
                                    .arg((out.loggedMs[0] - qint64(*scene.trainTo) * 1000 / 30) /
                                         1000.0)
                              : QString()) +
                         (says.isEmpty()
                              ? QString()
                              : QStringLiteral("  <- ") + says.join(QStringLiteral("; "))) +
                         (out.notices.isEmpty()
                              ? QString()
                              : QStringLiteral("  [") + out.notices.join(QStringLiteral(" | ")) +
                                    QLatin1Char(']'));
            if (!says.isEmpty())
                wrong << name + QStringLiteral(": ") + says.join(QStringLiteral("; "));
        }
    }
    // Printed on success too, so the measured times can be compared between runs. Notices appear
    // in the table but don't fail the test.
    std::printf("%s\n", qPrintable(table.join(QLatin1Char('\n'))));
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(Clips, RealClip, ::testing::Values("day", "night", "rain", "snow"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

namespace {

// Two trains 10 s apart on the same blocks are two passages, each logged before the next comes.
TEST_F(RealFootage, TwoTrainsTenSecondsApartAreTwo) {
    for (const QString& name : {QStringLiteral("rain"), QStringLiteral("night")}) {
        const footage::Clip& clip = footage::clip(name);
        const Scene one = footage::passage(clip, footage::Speed::Real);
        Scene two = one;
        // Keeps positions 0 to trainTo and 10 s more. With trainTo = 99 at 30 frames a second that
        // is 400 frames. The scene must run on that long after its train, as resize() would fill a
        // shortfall with default values instead of empty track.
        two.name = name + QStringLiteral(" twice");
        // The first train, 10 s of the empty track after it, then the second.
        two.frames.resize(*one.trainTo + 1 + 10 * footage::ClipFramesPerSecond);
        // Leaves out the lead-in before the train, so the second front comes right after the 10 s:
        // at position 400 in that example, 13333 ms, the value secondFrontMs works out below.
        two.frames += one.frames.mid(*one.trainFrom);
        const QVector<QImage>& clipFrames = frames(name);
        for (int every : {1, 3}) {
            const Outcome out = watch(two, clipFrames, every, clip.block1, clip.block2);
            EXPECT_EQ(out.passages.size(), 2) << qPrintable(two.name) << " at " << 30 / every;
            const qint64 secondFrontMs =
                qint64(*one.trainTo + 1 + 10 * footage::ClipFramesPerSecond) * 1000 / 30;
            // The count above is an EXPECT and doesn't stop the test, so the list may still be
            // empty here.
            if (!out.loggedMs.isEmpty()) {
                EXPECT_LT(out.loggedMs[0], secondFrontMs) << qPrintable(two.name);
            }
        }
    }
}

} // namespace
