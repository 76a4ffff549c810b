/*
 * Pins the arithmetic that turns two colours into a change percentage: channel values first, then
 * the change per channel, then the change per pixel. The black and white test runs that whole
 * chain at full scale. The last test fixes how ties are rounded.
 */
#include "detect/DetectionState.h"
#include "support/AppTest.h"

#include <gtest/gtest.h>
#include <vector>

using testsupport::bgr;

namespace {

// Red is the plain byte, but green and blue are one higher from 128 upwards: 127 stays 127, 128
// gives 129 and 255 gives 256.
TEST(PixelRules, ChannelValuesOfAColour) {
    struct Case {
        uint32_t colour;
        int32_t red, green, blue;
    };
    const std::vector<Case> cases = {
        {bgr(0, 0, 0), 0, 0, 0},
        {bgr(255, 127, 127), 255, 127, 127},
        {bgr(128, 128, 128), 128, 129, 129},
        {bgr(127, 255, 255), 127, 256, 256},
        {bgr(192, 192, 192), 192, 193, 193},
        {bgr(1, 2, 3), 1, 2, 3},
        {0xFFFFFFFFu, 255, 256, 256},
        // The top byte plays no part.
        {0xFF000000u, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        EXPECT_EQ(detect::redValue(c.colour), c.red);
        EXPECT_EQ(detect::greenValue(c.colour), c.green);
        EXPECT_EQ(detect::blueValue(c.colour), c.blue);
    }
}

// The step leaves a gap, checked here for each byte value.
TEST(PixelRules, GreenAndBlueNeverTake128) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        EXPECT_NE(detect::greenValue(byte << 8), 128) << byte;
        EXPECT_NE(detect::blueValue(byte << 16), 128) << byte;
    }
}

TEST(PixelRules, ChannelChange) {
    struct Case {
        int32_t a, b, change;
    };
    // The order of the two values does not matter, and full scale is 100 whether it spans 255 or
    // 256. A difference of 1 rounds to 0, one of 2 to 1.
    const std::vector<Case> cases = {
        {7, 7, 0},     {0, 1, 0},     {5, 3, 1},     {0, 128, 50},
        {255, 0, 100}, {0, 256, 100}, {256, 0, 100}, {129, 256, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect::channelChange(c.a, c.b), c.change) << c.a << " against " << c.b;
}

TEST(PixelRules, PixelChange) {
    struct Case {
        int32_t red, green, blue, change;
    };
    // The rows fit a rounded mean of the channels: 1, 1, 0 averages 0.67 and gives 1, while 1, 0,
    // 0 averages 0.33 and gives 0.
    const std::vector<Case> cases = {
        {1, 1, 0, 1}, {1, 0, 0, 0}, {100, 100, 100, 100}, {50, 0, 100, 50}, {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect::pixelChange(c.red, c.green, c.blue), c.change)
            << c.red << ", " << c.green << ", " << c.blue;
}

TEST(PixelRules, BlackAgainstWhiteIsAFullChangeInEveryChannel) {
    const uint32_t black = 0x000000, white = 0xFFFFFF;
    const int32_t red = detect::channelChange(detect::redValue(black), detect::redValue(white));
    const int32_t green =
        detect::channelChange(detect::greenValue(black), detect::greenValue(white));
    const int32_t blue = detect::channelChange(detect::blueValue(black), detect::blueValue(white));
    EXPECT_EQ(red, 100);
    EXPECT_EQ(green, 100);
    EXPECT_EQ(blue, 100);
    EXPECT_EQ(detect::pixelChange(red, green, blue), 100);
}

TEST(PixelRules, RoundingTiesGoToEven) {
    struct Case {
        double value;
        int32_t rounded;
    };
    // 24 changed pixels of 121 are 19.83 percent, and 15 are about 12.4.
    const std::vector<Case> cases = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {19.83, 20}, {12.4, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(detect::roundHalfEven(c.value), c.rounded) << c.value;
}

} // namespace
