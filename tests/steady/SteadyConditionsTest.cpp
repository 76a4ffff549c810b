// Steady detection against each of the demo's conditions at each pace: every train that
// crosses both blocks logged once, the right way round, with a picture taken while it was on
// block 2; nothing logged without a train (rain, snow, night noise, light that changes).
#include "SceneRun.h"
#include "support/RowName.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace steadytest;
using demo::Condition;
using demo::Conditions;
using demo::Pace;
using demo::World;

namespace {

struct Case {
    Conditions conditions;
    Camera camera;
};

// From the start of the scene to a little after its third train has gone (ten minutes of
// changing light where there is no train).
qint64 endOf(const World& world) {
    if (world.runs().isEmpty())
        return 600000;
    const int last = std::min<int>(2, int(world.runs().size()) - 1);
    return world.runs()[last].clearMs + 15000;
}

class ConditionTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConditionTest, EachTrainOnceTheRightWayWithItsPicture) {
    const World world(GetParam().conditions);
    const qint64 to = endOf(world);
    const SceneRun result = run(world, 0, to, GetParam().camera);
    const Verdict v = judge(world, result, 0, to);
    if (world.runs().isEmpty())
        EXPECT_EQ(v.trains, 0);
    else
        EXPECT_GE(v.trains, 2) << "the stretch holds too few trains to say anything";
    EXPECT_EQ(v.logged, v.trains);
    EXPECT_EQ(v.matched, v.trains);
    EXPECT_EQ(v.rightWay, v.trains);
    EXPECT_EQ(v.pictures, v.trains);
    EXPECT_TRUE(v.problems.isEmpty()) << v.problems.join(QLatin1Char('\n')).toStdString();
}

std::vector<Case> everyConditionAndPace() {
    std::vector<Case> cases;
    for (Condition c : demo::allConditions())
        for (Pace p : demo::allPaces()) {
            if (c == Condition::Lights && p != Pace::Real)
                continue; // no trains: the pace changes nothing
            cases.push_back({{c, p}, {}});
        }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = (demo::sourceFor(info.param.conditions).mid(5) +
                        QStringLiteral("_%1fps").arg(info.param.camera.framesPerSecond))
                           .toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Demo, ConditionTest, ::testing::ValuesIn(everyConditionAndPace()),
                         caseName);

// How long each train was seen is the time it covered the blocks, within half a second, at the
// rates of a Motion JPEG camera, a webcam and a video file, with uneven timestamps too; wherever
// the whole train shows against the track (not a night train's unlit coach on dark ground).
struct SeenCase {
    const char* name;
    Conditions conditions;
    Camera camera;
};

class SeenTest : public ::testing::TestWithParam<SeenCase> {};

TEST_P(SeenTest, IsTheTimeOnTheBlocksWithinHalfASecond) {
    const World world(GetParam().conditions);
    const qint64 to = endOf(world);
    const Verdict v = judge(world, run(world, 0, to, GetParam().camera), 0, to);
    ASSERT_EQ(v.matched, v.trains);
    ASSERT_GE(v.seenOffMs.size(), 2);
    for (qint64 off : v.seenOffMs)
        EXPECT_LE(std::abs(off), 500) << "seen " << off << " ms longer than on the blocks";
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SeenTest,
    ::testing::Values(SeenCase{"DaySlow10fps", {Condition::Day, Pace::Slow}, {10, 0, {}}},
                      SeenCase{"Day12fps", {Condition::Day, Pace::Real}, {12, 0, {}}},
                      SeenCase{"DayDouble30fps", {Condition::Day, Pace::Double}, {30, 0, {}}},
                      SeenCase{"Fast15fps", {Condition::Fast, Pace::Real}, {15, 0, {}}},
                      SeenCase{"FastDouble10fps", {Condition::Fast, Pace::Double}, {10, 0, {}}},
                      SeenCase{"Shake25fpsUneven", {Condition::Shake, Pace::Real}, {25, 15, {}}},
                      SeenCase{"SnowSlow25fps", {Condition::Snow, Pace::Slow}, {25, 0, {}}},
                      SeenCase{
                          "BothWays10fpsUneven", {Condition::BothWays, Pace::Real}, {10, 40, {}}}),
    testsupport::RowName());

// Cameras that deliver at other rates, with uneven timestamps: from ten frames a second on,
// nothing changes; below it the status bar says so, and nothing is ever logged twice or without
// a train.
struct RateCase {
    const char* name;
    Condition condition;
    Camera camera;
    Pace pace = Pace::Real;
};

class CameraRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(CameraRateTest, FastEnoughLogsEveryTrainSlowerNeverAFalseOne) {
    const RateCase& c = GetParam();
    const World world({c.condition, c.pace});
    const qint64 to = endOf(world);
    const SceneRun result = run(world, 0, to, c.camera);
    const Verdict v = judge(world, result, 0, to);
    if (c.camera.framesPerSecond >= 10) {
        EXPECT_EQ(v.matched, v.trains);
        EXPECT_EQ(v.rightWay, v.trains);
        EXPECT_TRUE(v.problems.isEmpty()) << v.problems.join(QLatin1Char('\n')).toStdString();
        return;
    }
    for (const QString& problem : v.problems)
        EXPECT_FALSE(problem.contains(QLatin1String("no train")) ||
                     problem.contains(QRegularExpression(QStringLiteral("logged [2-9] times"))))
            << problem.toStdString();
    EXPECT_TRUE(result.notices.filter(QStringLiteral("frames a second from the camera")).size() ==
                1)
        << result.notices.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraRateTest,
    ::testing::Values(RateCase{"Day1fps", Condition::Day, {1, 0, {}}},
                      RateCase{"Fast1fps", Condition::Fast, {1, 0, {}}},
                      RateCase{"Night1fps", Condition::Night, {1, 0, {}}},
                      RateCase{"Rain2fps", Condition::Rain, {2, 150, {}}},
                      RateCase{"Day25fpsUneven", Condition::Day, {25, 15, {}}},
                      RateCase{"Fast30fpsUneven", Condition::Fast, {30, 12, {}}},
                      RateCase{"Night25fpsUneven", Condition::Night, {25, 15, {}}},
                      RateCase{"BothWays10fps", Condition::BothWays, {10, 40, {}}},
                      // Rain and snow are somewhere else in every frame, however many come;
                      // night vision switched on is no train at any rate; a standing train
                      // moving off is no second train.
                      RateCase{"Rain25fps", Condition::Rain, {25, 0, {}}},
                      RateCase{"SnowDouble25fps", Condition::Snow, {25, 0, {}}, Pace::Double},
                      RateCase{"Lights25fps", Condition::Lights, {25, 0, {}}},
                      RateCase{"Standing15fps", Condition::Standing, {15, 0, {}}},
                      RateCase{"NightDouble20fps", Condition::Night, {20, 0, {}}, Pace::Double},
                      // A Motion JPEG camera's rate: a train that covers both blocks within one
                      // frame still has its direction, from how its front crossed the picture.
                      RateCase{"FastDouble10fps", Condition::Fast, {10, 0, {}}, Pace::Double}),
    testsupport::RowName());

// A stream that stops for ten seconds and comes back with a few grey frames and then the frame
// from before it stopped, over and over: no passage comes of it, and the trains before and
// after are logged.
TEST(CameraFaultTest, AStreamThatStopsAndComesBackGreyAndStaleLogsNothingFalse) {
    const World world({Condition::Day, Pace::Real});
    const qint64 to = endOf(world);
    // In the quiet spell after the first train.
    const qint64 stop = world.runs()[0].clearMs + 8000, back = stop + 10000;
    capture::TapSample before;
    Camera camera;
    camera.fault = [&](capture::TapSample& s) {
        if (s.ms < stop) {
            before = s;
            return true;
        }
        if (s.ms < back)
            return false;
        if (s.ms < back + 500) {
            for (auto* pixels : {&s.regions[0], &s.regions[1], &s.points})
                for (capture::TapPixel& p : *pixels)
                    p.r = p.g = p.b = 128;
            return true;
        }
        if (s.ms < back + 1500) {
            const qint64 ms = s.ms;
            s = before;
            s.ms = ms;
        }
        return true;
    };
    const SceneRun result = run(world, 0, to, camera);
    const Verdict v = judge(world, result, 0, to);
    EXPECT_GE(v.trains, 2);
    EXPECT_EQ(v.matched, v.trains);
    EXPECT_TRUE(v.problems.isEmpty()) << v.problems.join(QLatin1Char('\n')).toStdString();
}

// A still scene from a compressed stream: between trains the pixels watched repeat exactly,
// frame after frame, for longer than an outage. The camera still sends them: each train is
// logged once and soon after it has gone, and the camera's rate is not taken for a slow one.
TEST(CameraFaultTest, AStillSceneWhosePixelsRepeatIsNoOutage) {
    const World world({Condition::Night, Pace::Real});
    const qint64 to = endOf(world);
    const auto nearTrain = [&world](qint64 ms) {
        for (const demo::Run& r : world.runs())
            if (ms >= r.enterMs - 1000 && ms <= r.clearMs + 1000)
                return true;
        return false;
    };
    std::optional<capture::TapSample> still;
    Camera camera;
    camera.fault = [&](capture::TapSample& s) {
        if (nearTrain(s.ms)) {
            still.reset();
        } else if (still) {
            const qint64 ms = s.ms;
            s = *still;
            s.ms = ms;
        } else if (s.ms > 5000) {
            still = s;
        }
        return true;
    };
    const SceneRun result = run(world, 0, to, camera);
    const Verdict v = judge(world, result, 0, to);
    EXPECT_GE(v.trains, 2);
    EXPECT_EQ(v.matched, v.trains);
    EXPECT_TRUE(v.problems.isEmpty()) << v.problems.join(QLatin1Char('\n')).toStdString();
    for (const Logged& logged : result.passages) {
        const auto ran = std::find_if(world.runs().begin(), world.runs().end(), [&](const auto& r) {
            return logged.ms >= r.enterMs && logged.ms <= r.clearMs + 10000;
        });
        EXPECT_NE(ran, world.runs().end()) << "logged at " << logged.ms;
    }
    EXPECT_FALSE(result.notices.join(QLatin1Char('\n')).contains(QStringLiteral("frames a second")))
        << result.notices.join(QLatin1Char('\n')).toStdString();
}

// A block placed off the picture can't be watched: the status bar says so, and nothing is
// logged; a block only partly off it is watched with what shows.
TEST(CameraFaultTest, ABlockOffThePictureIsNamedAndLogsNothing) {
    const World world({Condition::Day, Pace::Real});
    const qint64 to = world.runs()[1].clearMs + 10000;
    const SceneRun off = run(world, 0, to, {}, Block1, QPoint(316, 236));
    EXPECT_TRUE(off.passages.isEmpty());
    EXPECT_TRUE(
        off.notices.contains(QStringLiteral("steady detection: block 2 lies outside the picture")))
        << off.notices.join(QLatin1Char('\n')).toStdString();

    // Three of its eleven columns beyond the left edge.
    const QPoint partly(-3, 112);
    const SceneRun part = run(world, 0, to, {}, partly, QPoint(60, 112));
    const Verdict v = judge(world, part, 0, to, partly, QPoint(60, 112));
    EXPECT_GE(v.trains, 1);
    EXPECT_EQ(v.matched, v.trains);
    EXPECT_TRUE(v.problems.isEmpty()) << v.problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
