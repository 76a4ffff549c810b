// The score graph as the window feeds it: the "view" menu, the points of a scripted train, the
// threshold after an Apply, and repaints only while open.
#include "support/PassageTest.h"

#include "app/Wiring.h"
#include "detect/DetectionState.h"
#include "scores/ScoreGraph.h"
#include "scores/ScoreHistory.h"
#include "scores/ScoresWindow.h"
#include "settingsdialog/Unit2.h"
#include "support/PaintCounter.h"

#include <QApplication>

using namespace testsupport;
using scores::NotMeasured;

namespace {

class ScoreGraphTest : public PassageTest {
protected:
    void SetUp() override {
        PassageTest::SetUp();
        writeTimetable("12:01\n");
    }
    static QAction* scoresItem(TForm1& form) {
        return form.findChild<QAction*>(QStringLiteral("scores1"));
    }
    static scores::ScoresWindow* window(TForm1& form) { return form.wiring().scoresWindow(); }
    static const scores::ScoreHistory& history(TForm1& form) { return form.wiring().history(); }
};

TEST_F(ScoreGraphTest, TheViewMenuComesAfterFileAndOpensTheScores) {
    auto form = createForm();
    const QList<QAction*> menus = form->MainMenu1->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus[0]->menu(), form->file1);
    ASSERT_NE(menus[1]->menu(), nullptr);
    EXPECT_EQ(menus[1]->menu()->title(), "view");
    // "scores", then "passages".
    ASSERT_EQ(menus[1]->menu()->actions().size(), 2);
    EXPECT_EQ(menus[1]->menu()->actions()[0], scoresItem(*form));
    EXPECT_EQ(scoresItem(*form)->text(), "scores");

    EXPECT_EQ(window(*form), nullptr);
    scoresItem(*form)->trigger();
    ASSERT_NE(window(*form), nullptr);
    EXPECT_TRUE(window(*form)->isVisible());
    EXPECT_EQ(window(*form)->windowTitle(), "scores");
    EXPECT_TRUE(window(*form)->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(window(*form)->values()->text(), "block 1 \u2013  block 2 \u2013  threshold \u2013");
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The points are what Edit4 showed after each measure; in the tick that arms block 2, block 1's
// score is the one Edit4 showed before the block-2 measure wrote over it.
TEST_F(ScoreGraphTest, AfterAScriptedTrainThePointsAreTheMeasuredScores) {
    auto form = watchingForm();
    scoresItem(*form)->trigger();
    int armingScore = -1;
    QObject::connect(form->CheckBox2, &QCheckBox::toggled, [&](bool on) {
        if (on)
            armingScore = form->Edit4->text().chopped(1).toInt();
    });
    const int before = history(*form).size();

    struct Expected {
        int block1, block2;
        bool armed, passage;
    };
    std::vector<Expected> expected;
    const auto edit4 = [&] { return form->Edit4->text().chopped(1).toInt(); };
    tick(*form, emptyScene()); // watching: block 1 only
    expected.push_back({edit4(), NotMeasured, false, false});
    tick(*form, frontInBlock1()); // arms: block 1, then block 2 against its fresh snapshot
    expected.push_back({armingScore, edit4(), true, false});
    tick(*form, trainInBothBlocks());
    expected.push_back({NotMeasured, edit4(), false, false});
    tick(*form, trainInBothBlocks());
    expected.push_back({NotMeasured, edit4(), false, false});
    tick(*form, emptyScene()); // the passage
    expected.push_back({NotMeasured, edit4(), false, true});
    ASSERT_EQ(form->Memo1->blockCount(), 2);
    EXPECT_GT(armingScore, 12);
    EXPECT_GT(expected[2].block2, 12);

    ASSERT_EQ(history(*form).size(), before + 5);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const scores::Sample& s = history(*form).at(before + int(i));
        EXPECT_EQ(s.block1, expected[i].block1);
        EXPECT_EQ(s.block2, expected[i].block2);
        EXPECT_EQ(s.threshold, 12);
        EXPECT_EQ(s.armed, expected[i].armed);
        EXPECT_EQ(s.passage, expected[i].passage);
    }
    EXPECT_EQ(window(*form)->values()->text(),
              QStringLiteral("block 1 \u2013  block 2 %1%  threshold 12%").arg(expected[4].block2));
}

TEST_F(ScoreGraphTest, TheThresholdFollowsAnApplyInTheSettingsDialog) {
    auto form = watchingForm();
    scoresItem(*form)->trigger();
    tick(*form, emptyScene());
    EXPECT_EQ(history(*form).newest()->threshold, 12);

    TForm2 dialog;
    dialog.show();
    dialog.SpinEdit7->setText("30");
    dialog.Button3->click();
    EXPECT_EQ(settings.trainby, 30);
    tick(*form, emptyScene());
    EXPECT_EQ(history(*form).newest()->threshold, 30);
    EXPECT_TRUE(window(*form)->values()->text().endsWith("threshold 30%"));
}

// Open, the graph repaints once for each tick that adds a point and not otherwise; closed, it
// is never painted, and shows what it missed when opened again.
TEST_F(ScoreGraphTest, RepaintsOnlyForNewPointsAndNotAtAllWhenClosed) {
    auto form = watchingForm();
    scoresItem(*form)->trigger();
    QApplication::processEvents();
    PaintCounter paints(window(*form)->graph());

    tick(*form, emptyScene());
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    form->CheckBox3->setChecked(false); // ticks measure nothing now
    tick(*form, emptyScene());
    tick(*form, emptyScene());
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);

    form->CheckBox3->setChecked(true);
    window(*form)->close();
    QApplication::processEvents();
    const int closedAt = paints.count;
    const QString textWhenClosed = window(*form)->values()->text();
    drivePassage(*form);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, closedAt);
    EXPECT_EQ(window(*form)->values()->text(), textWhenClosed);

    scoresItem(*form)->trigger();
    QApplication::processEvents();
    EXPECT_GT(paints.count, closedAt);
    EXPECT_EQ(window(*form)->values()->text(), scores::newestValuesText(history(*form)));
    EXPECT_NE(window(*form)->values()->text(), textWhenClosed);
}

} // namespace
