// The score history and its window, without the program's window: fed by hand.
#include "scores/ScoreGraph.h"
#include "scores/ScoreHistory.h"
#include "scores/ScoresWindow.h"
#include "support/PaintCounter.h"

#include <QApplication>
#include <gtest/gtest.h>

using scores::NotMeasured;

namespace {

TEST(ScoreHistoryTest, ATickIsOnePointAndTheRingKeepsTheLast600) {
    scores::ScoreHistory history;
    history.measured(1, 3, 12);  // watching
    history.measured(1, 20, 12); // the tick that arms: block 1, then block 2
    history.markArmed();
    history.measured(2, 0, 12);
    history.measured(2, 35, 12); // train in block 2
    history.measured(2, 5, 15);  // the passage, after a new threshold
    history.markPassage();
    history.measured(1, 0, 15);
    ASSERT_EQ(history.size(), 5);
    const auto point = [&](int i) {
        const scores::Sample& s = history.at(i);
        return std::tuple(s.block1, s.block2, s.threshold, s.armed, s.passage);
    };
    EXPECT_EQ(point(0), std::tuple(3, NotMeasured, 12, false, false));
    EXPECT_EQ(point(1), std::tuple(20, 0, 12, true, false));
    EXPECT_EQ(point(2), std::tuple(NotMeasured, 35, 12, false, false));
    EXPECT_EQ(point(3), std::tuple(NotMeasured, 5, 15, false, true));
    EXPECT_EQ(point(4), std::tuple(0, NotMeasured, 15, false, false));

    for (int i = 0; i < 700; ++i)
        history.measured(1, i % 101, 12);
    ASSERT_EQ(history.size(), scores::Capacity);
    EXPECT_EQ(history.at(0).block1, 100 % 101);
    EXPECT_FALSE(history.at(0).armed);
    EXPECT_EQ(history.newest()->block1, 699 % 101);
}

// Open, the window shows each new point as it comes, for the eye and for a screen reader;
// closed, it costs nothing and shows what it missed when opened again.
TEST(ScoresWindowTest, FollowsTheHistoryWhileOpenAndCatchesUpWhenOpenedAgain) {
    scores::ScoreHistory history;
    scores::ScoresWindow window(history, nullptr);
    EXPECT_EQ(window.values()->text(), "");
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.values()->text(), "block 1 \u2013  block 2 \u2013  threshold \u2013");
    PaintCounter paints(window.graph());

    history.measured(1, 3, 12);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(window.values()->text(), "block 1 3%  block 2 \u2013  threshold 12%");
    EXPECT_EQ(window.graph()->accessibleDescription(), window.values()->text());
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1) << "nothing new, nothing painted";

    window.close();
    QApplication::processEvents();
    const int closedAt = paints.count;
    history.measured(1, 20, 15);
    history.markArmed();
    history.measured(2, 40, 15);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, closedAt);
    EXPECT_EQ(window.values()->text(), "block 1 3%  block 2 \u2013  threshold 12%");

    window.show();
    QApplication::processEvents();
    EXPECT_GT(paints.count, closedAt);
    EXPECT_EQ(window.values()->text(), "block 1 20%  block 2 40%  threshold 15%");
    EXPECT_EQ(window.values()->text(), scores::newestValuesText(history));
    EXPECT_EQ(window.graph()->accessibleDescription(), window.values()->text());
}

} // namespace
