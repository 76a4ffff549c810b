/*
 * Runs the scan cycle frame by frame and checks when it arms, enters, leaves and logs. While
 * watching, a tick compares block 1 with patch 1 and then refreshes that patch; a score above
 * trainby arms block 2, and a score of 0 makes the camera link anew. While armed, a tick compares
 * block 2 with the snapshot taken at arming: above trainby sets inblok2, and below it with inblok2
 * set logs the passage and returns to block 1. The armed state is the tick in CheckBox2, so it is
 * separate from inblok2 and the two can be changed apart.
 */
#include "DetectTest.h"

#include "capture/CaptureWindow.h"
#include "support/RowName.h"
#include "timetable/Timetable.h"

#include <QFile>
#include <tuple>

using namespace detecttest;

namespace {

class ScanCycleTest : public DetectTest {
protected:
    // A quiet frame with `block1` pixels of block 1 and `block2` of block 2 changed to white.
    static QImage frame(int block1, int block2) {
        // The positions are read when the frame is made, so the changes follow the blocks. At
        // their default places the blocks do not overlap, and the two counts are independent.
        QImage f = plainFrame();
        changeBlock(f, blok1x, blok1y, block1);
        changeBlock(f, blok2x, blok2y, block2);
        return f;
    }

    // Scanning in change mode, patch 1 holding a quiet block 1, then a train arrives in block 1
    // (score 20) and enters block 2 (score 35).
    void driveIntoBlock2() {
        // Starting the scan clears the armed state and inblok2, so it comes before the frames that
        // set them.
        startScanning();
        prime(frame(0, 0));
        tick(frame(24, 0));
        // 24 of 121 pixels are 19.83 percent and score 20; 42 are 34.7 and score 35.
        tick(frame(24, 42));
        // A fatal assertion in a helper returns from the helper only; the calling test goes on.
        ASSERT_TRUE(form->CheckBox2->isChecked());
        ASSERT_NE(inblok2, 0);
    }

    bool armed() const { return form->CheckBox2->isChecked(); }
};

TEST_F(ScanCycleTest, WholePassageIsLoggedOnceAndBlock1IsWatchedAgain) {
    startScanning();
    prime(frame(0, 0));
    const int lines = logLines();
    // Both are read before the first tick, because logging the passage moves on to the next train.
    const int32_t train = nexttrain;
    const QString label = form->Edit5->text();

    // Tick 1: block 1 scores 20 and arms; the block-2 measure of the same tick scores 0.
    tick(frame(24, 0));
    EXPECT_TRUE(armed());
    EXPECT_EQ(inblok2, 0);
    EXPECT_EQ(settings.score, 0);
    // Kept to show in tick 3 that an armed cycle leaves patch 1 alone, although block 1 has turned
    // black again since.
    const std::vector<uint32_t> patch1AtArming = patchOf(form->canvas(), detect::Patch1Left);
    EXPECT_EQ(patch1AtArming, blockOf(frame(24, 0), blok1x, blok1y));

    // Tick 2: block 2 scores 35, the train is inside it.
    tick(frame(0, 42));
    EXPECT_EQ(form->Edit4->text(), "35%");
    EXPECT_TRUE(armed());
    EXPECT_EQ(inblok2, detect::True);

    // Tick 3: 40, nothing changes; block 1 is not measured while block 2 is armed.
    tick(frame(0, 48));
    EXPECT_EQ(form->Edit4->text(), "40%");
    EXPECT_EQ(inblok2, detect::True);
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch1Left), patch1AtArming);

    // Tick 4: 5, the train has passed.
    tick(frame(0, 6));
    EXPECT_EQ(form->Edit4->text(), "5%");
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_EQ(lastLogLine(), label + " kwam om 12:00:00");
    EXPECT_EQ(nexttrain, train + 1);
    EXPECT_EQ(inblok2, 0);
    EXPECT_FALSE(armed());
    // The tick that ends the passage also takes block 1 of its own frame into patch 1. With the
    // patch from arming still in place, 21 pixels would differ in tick 5 and score 17 instead of
    // 2.
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch1Left), uniformBlock(Black));

    // Tick 5: block 1 is measured again, against the refreshed patch (3 of 121 pixels changed).
    tick(frame(3, 0));
    EXPECT_EQ(form->Edit4->text(), "2%");
    EXPECT_FALSE(armed());
    EXPECT_EQ(logLines(), lines + 1);
}

// One row is one run: a first tick that changes only block 1, then one tick per entry of
// block2Changed with block 1 quiet.
struct ThresholdCase {
    const char* name;
    int32_t trainby;
    int block1Changed;              // in the first tick
    std::vector<int> block2Changed; // in the ticks after it
    bool armsAtFirst;
    bool reconnectsAtFirst;
    bool armedAtEnd;
    bool inBlock2AtEnd;
    // The number of log lines the whole run adds.
    int passages;
    friend void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }
};

class ThresholdTest : public ScanCycleTest, public testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, ArmsEntersAndLeavesAtTheThreshold) {
    const ThresholdCase& c = GetParam();
    startScanning();
    prime(frame(0, 0));
    // The priming measure has run by now; from here on the threshold of the row decides.
    settings.trainby = c.trainby;
    const int lines = logLines();

    const capture::CaptureWindow* camera = form->captureWindow();
    tick(frame(c.block1Changed, 0));
    EXPECT_EQ(armed(), c.armsAtFirst);
    // Linking anew makes another capture window, so a changed pointer shows the reconnect.
    EXPECT_EQ(form->captureWindow() != camera, c.reconnectsAtFirst);
    for (int changed : c.block2Changed)
        tick(frame(0, changed));
    EXPECT_EQ(armed(), c.armedAtEnd);
    // Compared with zero because the set value is detect::True, not necessarily 1.
    EXPECT_EQ(inblok2 != 0, c.inBlock2AtEnd);
    EXPECT_EQ(logLines(), lines + c.passages);
}

// Arming and entering need a score above trainby, leaving one below it; an equal score changes
// nothing. With trainby 13, the counts 16, 17, 16 score 13, 14, 13: the train enters on the second
// and stays on the third. With trainby 12, the counts 16, 15, 14, 13 score 13, 12, 12, 11, so only
// the last one ends the passage. With trainby 0, a single pixel is 0.83 percent, scores 1 and
// arms, but no score can fall below 0.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ThresholdTest,
    testing::Values(
        // 15 changed pixels score 12, not above 12.
        ThresholdCase{.name = "Score12IsNotAbove12",
                      .trainby = 12,
                      .block1Changed = 15,
                      .block2Changed = {},
                      .armsAtFirst = false,
                      .reconnectsAtFirst = false,
                      .armedAtEnd = false,
                      .inBlock2AtEnd = false,
                      .passages = 0},
        // 16 changed pixels score 13.
        ThresholdCase{.name = "Score13Arms",
                      .trainby = 12,
                      .block1Changed = 16,
                      .block2Changed = {},
                      .armsAtFirst = true,
                      .reconnectsAtFirst = false,
                      .armedAtEnd = true,
                      .inBlock2AtEnd = false,
                      .passages = 0},
        ThresholdCase{.name = "ABlock2ScoreEqualToTrainbyNeitherEntersNorLeaves",
                      .trainby = 13,
                      .block1Changed = 17,
                      .block2Changed = {16, 17, 16},
                      .armsAtFirst = true,
                      .reconnectsAtFirst = false,
                      .armedAtEnd = true,
                      .inBlock2AtEnd = true,
                      .passages = 0},
        ThresholdCase{.name = "ATrainLeavesOnceBelowTrainbyNotAtIt",
                      .trainby = 12,
                      .block1Changed = 16,
                      .block2Changed = {16, 15, 14, 13},
                      .armsAtFirst = true,
                      .reconnectsAtFirst = false,
                      .armedAtEnd = false,
                      .inBlock2AtEnd = false,
                      .passages = 1},
        ThresholdCase{.name = "ATrainThatLeavesInTheVeryNextCycleIsLogged",
                      .trainby = 12,
                      .block1Changed = 16,
                      .block2Changed = {16, 0},
                      .armsAtFirst = true,
                      .reconnectsAtFirst = false,
                      .armedAtEnd = false,
                      .inBlock2AtEnd = false,
                      .passages = 1},
        ThresholdCase{.name = "Trainby0AnUnchangedBlock1ReconnectsAndDoesNotArm",
                      .trainby = 0,
                      .block1Changed = 0,
                      .block2Changed = {},
                      .armsAtFirst = false,
                      .reconnectsAtFirst = true,
                      .armedAtEnd = false,
                      .inBlock2AtEnd = false,
                      .passages = 0},
        ThresholdCase{.name = "Trainby0AnyChangeArmsAndATrainNeverLeaves",
                      .trainby = 0,
                      .block1Changed = 1,
                      .block2Changed = {1, 0, 0},
                      .armsAtFirst = true,
                      .reconnectsAtFirst = false,
                      .armedAtEnd = true,
                      .inBlock2AtEnd = true,
                      .passages = 0},
        ThresholdCase{.name = "Trainby100NeverArms",
                      .trainby = 100,
                      .block1Changed = 121,
                      .block2Changed = {},
                      .armsAtFirst = false,
                      .reconnectsAtFirst = false,
                      .armedAtEnd = false,
                      .inBlock2AtEnd = false,
                      .passages = 0}),
    testsupport::RowName());

TEST_F(ScanCycleTest, ArmingCycleEndsWithTheBlock2MeasureOfTheSameFrame) {
    startScanning();
    prime(frame(0, 0));
    setEdits("before");
    tick(frame(121, 0));
    // The block-1 measure showed 100, 100, 100 and 100%; the block-2 measure ran after it.
    EXPECT_TRUE(armed());
    EXPECT_EQ(edits(), QStringList({"0", "0", "0", "0%"}));
    EXPECT_EQ(settings.score, 0);
    // The snapshot comes from the arming frame itself, so the measure that follows compares block
    // 2 with its own pixels and has to score 0.
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch2Left), uniformBlock(Black));
}

TEST_F(ScanCycleTest, FrozenFrameReconnectsOnEveryWatchingTickOnly) {
    startScanning();
    prime(frame(0, 0));
    // The camera delivers nothing: every grab leaves the frame file as it is.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const capture::CaptureWindow* camera = form->captureWindow();
        // Calling the timer directly, without writing a frame, is what makes the picture stand
        // still.
        form->scanTick();
        EXPECT_NE(form->captureWindow(), camera);
        EXPECT_EQ(form->Edit4->text(), "0%");
    }

    const capture::CaptureWindow* camera = form->captureWindow();
    // The changed block arms, so the ticks that follow measure block 2. It scores 0 there as well,
    // but only a watching tick takes a 0 as a reason to link anew.
    tick(frame(24, 0));
    ASSERT_TRUE(armed());
    for (int i = 0; i < 3; ++i)
        form->scanTick();
    EXPECT_EQ(form->captureWindow(), camera);
    EXPECT_TRUE(armed());

    tick(frame(24, 42));
    for (int i = 0; i < 3; ++i)
        form->scanTick();
    EXPECT_EQ(form->captureWindow(), camera);
    // Block 2 is compared with the snapshot from arming and not with the previous frame, so a
    // standing picture keeps its 35. Measured against the last frame it would drop to 0 and log a
    // train that has not left.
    EXPECT_EQ(settings.score, 35);
    EXPECT_NE(inblok2, 0);
}

TEST_F(ScanCycleTest, RetickingScanWhileATrainIsInBlock2ForgetsTheTrain) {
    driveIntoBlock2();
    const int lines = logLines();

    // Stopping the scan clears nothing; only the next start does.
    form->CheckBox3->setChecked(false);
    EXPECT_NE(inblok2, 0);
    EXPECT_TRUE(armed());
    // Off: ticks do nothing, not even for a frame that would end the passage.
    setEdits("off");
    // Block 2 is quiet in this frame, so a running scan would score 0 here and log the passage.
    tick(frame(24, 0));
    EXPECT_EQ(edits(), QStringList(4, "off"));
    EXPECT_NE(inblok2, 0);

    form->CheckBox3->setChecked(true);
    EXPECT_EQ(inblok2, 0);
    EXPECT_FALSE(armed());
    // Watching: block 1 unchanged since its last measure.
    const capture::CaptureWindow* camera = form->captureWindow();
    // Patch 1 still holds block 1 from the arming tick with its 24 white pixels, so the same 24
    // score 0.
    tick(frame(24, 0));
    EXPECT_EQ(form->Edit4->text(), "0%");
    EXPECT_NE(form->captureWindow(), camera);
    EXPECT_EQ(logLines(), lines);
}

// Unticking CheckBox2 by hand goes back to watching block 1 but leaves inblok2 set. The next
// arming then finds a train that seems to be inside block 2 already and logs it in the same tick.
TEST_F(ScanCycleTest, HandUntickedCheckBox2KeepsTheTrainAndTheNextArmingLogsIt) {
    driveIntoBlock2();
    const int lines = logLines();
    const int32_t train = nexttrain;

    form->CheckBox2->setChecked(false);
    EXPECT_EQ(inblok2, detect::True);
    // Block 1 equals its patch and does not arm, so block 2 is not measured and the passage stays
    // open.
    tick(frame(24, 0));
    EXPECT_EQ(form->Edit4->text(), "0%");
    EXPECT_EQ(inblok2, detect::True);
    EXPECT_EQ(logLines(), lines);

    // Block 1 changes (97 of 121 pixels): arming, snapshot, a block-2 score of 0, the passage.
    tick(frame(121, 0));
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_EQ(nexttrain, train + 1);
    EXPECT_EQ(inblok2, 0);
    EXPECT_FALSE(armed());
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch1Left), uniformBlock(White));
}

// The state a tick starts from: geel chooses RadioButton1 over RadioButton2, and armed is the tick
// in CheckBox2.
struct PaintingMode {
    const char* name;
    bool geel;
    bool armed;
    friend void PrintTo(const PaintingMode& m, std::ostream* os) { *os << m.name; }
};
struct BadFrame {
    const char* name;
    QByteArray bytes;    // empty: no file at all
    const char* message; // a file-open error when empty
    friend void PrintTo(const BadFrame& f, std::ostream* os) { *os << f.name; }
};

class FailedPaintingTest : public ScanCycleTest,
                           public testing::WithParamInterface<std::tuple<PaintingMode, BadFrame>> {
};

// A tick that cannot paint its frame shows one error box and stops. The score is cleared before
// the painting, while the edits, the picture, the camera link and the armed state stay as they
// were.
TEST_P(FailedPaintingTest, EndsTheCycleWithOneBox) {
    const auto& [mode, bad] = GetParam();
    startScanning();
    prime(frame(0, 0));
    (mode.geel ? form->RadioButton1 : form->RadioButton2)->setChecked(true);
    form->CheckBox2->setChecked(mode.armed);
    // Priming has left a good frame file behind, which would hide the missing one.
    QFile::remove(dataPath("train.bmp"));
    if (!bad.bytes.isEmpty())
        writeFile("train.bmp", bad.bytes);
    const QImage picture = form->canvas().image();
    const capture::CaptureWindow* camera = form->captureWindow();
    const size_t boxes = boxes_.boxes.size();
    setEdits("kept");
    // A value other than 0 shows that the tick itself clears the score.
    settings.score = 77;

    form->scanTick();
    ASSERT_EQ(boxes_.boxes.size(), boxes + 1);
    EXPECT_EQ(boxes_.boxes.back().kind, platform::BoxKind::Error);
    EXPECT_EQ(boxes_.boxes.back().text, *bad.message
                                            ? QString(bad.message)
                                            : "Cannot open file " + dataPath("train.bmp") + ".");
    EXPECT_EQ(settings.score, 0);
    EXPECT_EQ(edits(), QStringList(4, "kept"));
    EXPECT_TRUE(form->canvas().image() == picture);
    // No decision ran: a score of 0 would have made the camera link anew.
    EXPECT_EQ(form->captureWindow(), camera);
    EXPECT_EQ(armed(), mode.armed);
    EXPECT_EQ(inblok2, 0);
}

// Three modes times two bad files give six tests.
INSTANTIATE_TEST_SUITE_P(
    ScanCycle, FailedPaintingTest,
    testing::Combine(
        testing::Values(PaintingMode{"Watching", false, false}, PaintingMode{"Armed", false, true},
                        PaintingMode{"Geel", true, false}),
        testing::Values(BadFrame{"Missing", {}, ""}, BadFrame{"NotABitmap", "GIF89a not a bitmap",
                                                              "Bitmap image is not valid."})),
    [](const testing::TestParamInfo<std::tuple<PaintingMode, BadFrame>>& info) {
        // Joins the two row names with an underscore, as in Watching_Missing.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A timer can fire while a message box is open, so a tick may start inside another one. The inner
// tick has to be skipped: it would meet the same bad file and open a second box.
TEST_F(ScanCycleTest, TickWhileTheErrorBoxIsOpenIsSkippedAndTheNextStartsAfresh) {
    startScanning();
    int nestedTicks = 0;
    boxes_.whileOpen = [&](const testsupport::RecordedBox&) {
        // Only the first box starts a tick; otherwise a cycle that did not skip it would open
        // boxes without end.
        if (nestedTicks++ == 0)
            form->scanTick();
    };
    writeFile("train.bmp", "GIF89a not a bitmap");
    form->scanTick();
    EXPECT_EQ(nestedTicks, 1);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    // The callback refers to a local variable and must not run in the steps that follow.
    boxes_.whileOpen = nullptr;

    setEdits("before");
    tick(frame(0, 0));
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    // The field was written again, so the failed tick has not left the scan blocked.
    EXPECT_NE(form->Edit4->text(), "before");
}

} // namespace
