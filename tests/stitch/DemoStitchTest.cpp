// The demo's conditions, whose scene knows each train's true speed and length, stitched from
// the band the demo's default blocks give, at a slow and a fast camera's rate.
#include "demo/DemoConditions.h"
#include "stitch/Band.h"
#include "stitch/TrainStitcher.h"

#include <QSize>
#include <cstdio>
#include <gtest/gtest.h>

using namespace demo;

namespace {

const QPoint Block1(100, 125), Block2(140, 110);

QRect demoBand() {
    return stitch::defaultBand(Block1, Block2, 11, QSize(Width, Height));
}

// The train's passage, from a little before it reaches the band to a little after it left, as
// steady detection would feed it.
stitch::Stitched stitchRun(const World& world, const Run& run, int framesPerSecond) {
    const QRect band = demoBand();
    stitch::TrainStitcher stitcher;
    QImage image(band.size(), QImage::Format_BGR888);
    std::vector<uchar> bgr(size_t(band.width()) * size_t(band.height()) * 3);
    const qint64 from = run.reachesMs(band.left()) - 500, to = run.leavesMs(band.right()) + 1000;
    quint32 number = 0;
    for (qint64 k = from * framesPerSecond / 1000;; ++k) {
        const qint64 ms = k * 1000 / framesPerSecond;
        if (ms > to)
            break;
        world.frame(ms, number++).renderRect(band, bgr.data());
        for (int y = 0; y < band.height(); ++y)
            std::copy_n(bgr.data() + size_t(y) * size_t(band.width()) * 3, band.width() * 3,
                        image.scanLine(y));
        stitcher.feed(image, ms);
    }
    return stitcher.finish();
}

struct DemoCase {
    Condition condition;
    int framesPerSecond;
};

class DemoStitch : public testing::TestWithParam<DemoCase> {};

TEST_P(DemoStitch, TrueSpeedAndLength) {
    const World world({GetParam().condition, Pace::Real});
    ASSERT_GE(world.runs().size(), 3);
    // One of each kind: a yellow train, a double-decker, a freight train with gaps and empty
    // wagons (or, at night, three dark trains with lit windows).
    for (int i = 0; i < 3; ++i) {
        const demo::Run& run = world.runs()[i];
        const stitch::Stitched s = stitchRun(world, run, GetParam().framesPerSecond);
        SCOPED_TRACE(testing::Message() << "train " << i << " of " << run.length << " px");
        std::printf("%-9s %2d fps train %d  speed %+6.1f %%  length %+6.1f %%\n",
                    qPrintable(conditionName(world.conditions().condition)),
                    GetParam().framesPerSecond, i, 100 * (s.pixelsPerSecond / run.speed - 1),
                    100 * (double(s.lengthPixels) / run.length - 1));
        EXPECT_NEAR(s.pixelsPerSecond, run.speed, 0.05 * run.speed);
        EXPECT_NEAR(s.lengthPixels, run.length, 0.05 * run.length);
        EXPECT_EQ(s.leftToRight, run.leftToRight);
        EXPECT_EQ(s.picture.width(), s.lengthPixels);
        EXPECT_EQ(s.picture.height(), demoBand().height());
        if (const QByteArray out = qgetenv("STITCH_PICTURES"); !out.isEmpty())
            s.picture.save(QString::fromLocal8Bit(out) +
                           QStringLiteral("/demo-%1-%2-%3.png")
                               .arg(conditionName(world.conditions().condition))
                               .arg(GetParam().framesPerSecond)
                               .arg(i));
    }
}

std::string caseName(const testing::TestParamInfo<DemoCase>& info) {
    return conditionName(info.param.condition).remove(QLatin1Char('-')).toStdString() + "_" +
           std::to_string(info.param.framesPerSecond) + "fps";
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, DemoStitch,
    testing::Values(DemoCase{Condition::Day, 10}, DemoCase{Condition::Day, 30},
                    DemoCase{Condition::Night, 10}, DemoCase{Condition::Night, 30},
                    DemoCase{Condition::Rain, 10}, DemoCase{Condition::Rain, 30},
                    DemoCase{Condition::Snow, 10}, DemoCase{Condition::Snow, 30},
                    DemoCase{Condition::BothWays, 10}, DemoCase{Condition::BothWays, 30},
                    DemoCase{Condition::Shake, 10}, DemoCase{Condition::Shake, 30}),
    caseName);

// A train that brakes, stands for three minutes with its front past the band and pulls away:
// the picture is the whole train, no coach missing and none twice, at a slow and a fast camera's
// rate.
TEST(DemoStitch, StandingTrainIsWhole) {
    const World world({Condition::Standing, Pace::Real});
    const demo::Run& run = world.runs()[0];
    ASSERT_GE(run.stopAt, 0);
    for (int fps : {10, 30}) {
        const stitch::Stitched s = stitchRun(world, run, fps);
        std::printf("standing %d fps length %d of %d\n", fps, s.lengthPixels, run.length);
        EXPECT_NEAR(s.lengthPixels, run.length, 0.05 * run.length) << fps << " frames a second";
        if (const QByteArray out = qgetenv("STITCH_PICTURES"); !out.isEmpty())
            s.picture.save(QString::fromLocal8Bit(out) +
                           QStringLiteral("/standing-%1.png").arg(fps));
    }
}

} // namespace
