/*
 * Checks the speed and length worked out from a distance, the gap between front times and the time
 * covered, that unusable input gives no value, and how figures are rounded for the record.
 */
#include "record/TrainMeasures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct MeasureCase {
    const char* name;
    double distanceM, frontGapS, coveredS;
    // Empty where the input allows no answer.
    std::optional<double> speedKmh, lengthM;
};
void PrintTo(const MeasureCase& c, std::ostream* os) {
    *os << c.name;
}

class MeasureTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTest, SpeedAndLengthFromTheBlocksTimes) {
    const MeasureCase& c = GetParam();
    // Two empty values agree; an empty one and a number don't. A NaN result fails, as its
    // difference is not below 1e-9, so bad input must give no value rather than NaN.
    const auto near = [](std::optional<double> got, std::optional<double> want) {
        return got.has_value() == want.has_value() && (!got || std::abs(*got - *want) < 1e-9);
    };
    EXPECT_TRUE(near(record::speedKmh(c.distanceM, c.frontGapS), c.speedKmh));
    EXPECT_TRUE(near(record::lengthM(c.distanceM, c.frontGapS, c.coveredS), c.lengthM));
}

// Length builds on speed, so a case without a speed has no length either, while a bad covered time
// leaves the speed of 90 standing. SlowFreight: 20 m in 4 s is 5 m/s or 18 km/h, and 60 s of that
// is 300 m.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureTest,
    ::testing::Values(
        // 30 m in 1.2 s is 25 m/s; covering a block for 8 s at that speed is 200 m of train.
        MeasureCase{"Intercity", 30, 1.2, 8, 90, 200},
        MeasureCase{"SlowFreight", 20, 4, 60, 18, 300},
        MeasureCase{"FastAndShort", 12, 0.2, 0.5, 216, 30},
        MeasureCase{"NoFrontGap", 30, 0, 8, std::nullopt, std::nullopt},
        MeasureCase{"ANegativeGap", 30, -1.2, 8, std::nullopt, std::nullopt},
        MeasureCase{"NoDistanceGiven", 0, 1.2, 8, std::nullopt, std::nullopt},
        MeasureCase{"NoCoveredTime", 30, 1.2, 0, 90, std::nullopt},
        MeasureCase{"NotANumber", NaN, 1.2, 8, std::nullopt, std::nullopt},
        MeasureCase{"CoveredNotANumber", 30, 1.2, NaN, 90, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A half goes up, 87.5 to 88, and a missing value stays missing instead of becoming 0.
TEST(TrainMeasuresTest, WholeUnitsForTheRecord) {
    EXPECT_EQ(record::wholeUnits(87.5), 88.0);
    EXPECT_EQ(record::wholeUnits(87.49), 87.0);
    EXPECT_EQ(record::wholeUnits(std::nullopt), std::nullopt);
}

} // namespace
