#include "support/AppTest.h"

#include "detect/DetectionState.h"

using namespace testsupport;

namespace {

class StartupTest : public AppTest {};

TEST_F(StartupTest, CreationAssignsTheDetectionDefaultsInFull) {
    writeTimetable("08:00\n");
    auto form = createForm();
    EXPECT_EQ(blok1x, 100);
    EXPECT_EQ(blok1y, 125);
    EXPECT_EQ(blok2x, 140);
    EXPECT_EQ(blok2y, 110);
    EXPECT_EQ(inblok2, 0);
    EXPECT_EQ(settings.redmin, 220);
    EXPECT_EQ(settings.redmax, 256);
    EXPECT_EQ(settings.greenmin, 180);
    EXPECT_EQ(settings.greenmax, 250);
    EXPECT_EQ(settings.bluemin, 0);
    EXPECT_EQ(settings.bluemax, 120);
    EXPECT_EQ(settings.score, 0);
    EXPECT_EQ(settings.trainby, 12);
}

} // namespace
