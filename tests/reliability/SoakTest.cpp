// A short run of what bench/soak runs long: the demo scene watched scan cycle after scan cycle.
// Under the sanitizer build this is also the leak check of a long run's every step.
#include "reliability/Soak.h"

#include <gtest/gtest.h>

namespace {

TEST(SoakTest, EveryTrainOfTheDemoIsLoggedAndRecordedOnceAndOnlyTheProgramsFilesRemain) {
    // Over six periods of the scene.
    const soak::Figures figures = soak::run(300);
    EXPECT_EQ(figures.boxes, QStringList());
    EXPECT_GE(figures.trains, 6);
    EXPECT_EQ(figures.logged, figures.trains);
    EXPECT_EQ(figures.recorded, figures.logged);
    EXPECT_EQ(figures.files,
              (QStringList{QStringLiteral("passages.csv"), QStringLiteral("tijden.txt"),
                           QStringLiteral("train.bmp")}));
}

} // namespace
