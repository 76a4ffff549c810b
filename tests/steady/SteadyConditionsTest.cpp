// Steady detection against each of the demo's conditions at each pace: every train that
// crosses both blocks logged once, the right way round, with a picture taken while it was on
// block 2; nothing logged without a train (rain, snow, night noise, light that changes).
#include "SceneRun.h"

#include <gtest/gtest.h>

using namespace steadytest;
using capture::demo::Condition;
using capture::demo::Conditions;
using capture::demo::Pace;
using capture::demo::World;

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
    for (Condition c : capture::demo::allConditions())
        for (Pace p : capture::demo::allPaces()) {
            if (c == Condition::Lights && p != Pace::Real)
                continue; // no trains: the pace changes nothing
            cases.push_back({{c, p}, {}});
        }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = (capture::demo::sourceFor(info.param.conditions).mid(5) +
                        QStringLiteral("_%1fps").arg(info.param.camera.framesPerSecond))
                           .toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Demo, ConditionTest, ::testing::ValuesIn(everyConditionAndPace()),
                         caseName);

} // namespace
