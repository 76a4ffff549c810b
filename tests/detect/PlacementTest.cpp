/*
 * Presses on the window's client area place the two detection blocks or read a colour, and these
 * tests pin what one press does and in which order. A ticked CheckBox1 or CheckBox4 makes the
 * press place block 1 or block 2. Block 1 goes first, a placement paints the frame file, and the
 * colour probe into Edit1 to Edit3 comes last, so a failed painting cuts off whatever follows it.
 * The block positions are globals, (100, 125) and (140, 110) at the start of a test.
 */
#include "DetectTest.h"

#include "capture/CaptureWindow.h"
#include "platform/ScreenCursor.h"
#include "support/RowName.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>

using namespace detecttest;
using platform::ScreenCursor;

namespace {

class PlacementTest : public DetectTest {
protected:
    void SetUp() override {
        // The base set-up makes the form, so it has to run before the form can be shown.
        DetectTest::SetUp();
        form->show();
    }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(form->clientArea(), button, modifiers, at);
    }
    // Edit4 is left out because the probe does not write it; it keeps the score of the last
    // measure.
    QStringList probed() const {
        return {form->Edit1->text(), form->Edit2->text(), form->Edit3->text()};
    }
    // Goes through the channel functions, so green and blue bytes from 128 upwards come out one
    // higher, as the window shows them.
    static QStringList values(uint32_t colour) {
        return {QString::number(detect::redValue(colour)),
                QString::number(detect::greenValue(colour)),
                QString::number(detect::blueValue(colour))};
    }
};

TEST_F(PlacementTest, ProbeShowsTheColourValuesOfThePressedPixel) {
    struct Case {
        uint32_t colour;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {bgr(192, 192, 192), {"192", "193", "193"}},
        {White, {"255", "256", "256"}},
        {bgr(10, 127, 128), {"10", "127", "129"}},
        {bgr(10, 128, 127), {"10", "129", "127"}},
        {Black, {"0", "0", "0"}},
    };
    const QPoint at(30, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.join(' ').toStdString());
        // Only the pressed pixel gets the colour of the case; a probe that is one pixel off would
        // show 1, 2, 3.
        QImage frame = plainFrame(bgr(1, 2, 3));
        setPixelColour(frame, at.x(), at.y(), c.colour);
        writeFrame(frame);
        // With no box ticked the press itself places nothing, so the new frame has to be painted
        // before it.
        form->paintframe();
        press(at);
        EXPECT_EQ(probed(), c.shown);
    }
}

TEST_F(PlacementTest, ProbeOutsideThePictureShowsTheBackground) {
    writeFrame(plainFrame(bgr(1, 2, 3)));
    form->paintframe();
    const QColor background = form->clientArea()->palette().color(QPalette::Window);
    // The picture is 240 rows high, so y = 260 lies below it.
    press(QPoint(50, 260));
    EXPECT_EQ(probed(), values(bgr(background.red(), background.green(), background.blue())));
}

TEST_F(PlacementTest, BothBoxesTickedPlaceBothBlocksOnThePressedPoint) {
    // Patch 1 holds black, so the white square under the pressed point scores 100 and arms block
    // 2.
    prime(plainFrame());
    QImage frame = plainFrame();
    changeBlock(frame, 60, 70, 121);
    writeFrame(frame);
    form->CheckBox1->setChecked(true);
    form->CheckBox4->setChecked(true);
    EXPECT_EQ(platform::screenCursor(), ScreenCursor::PointingHand);

    press(QPoint(60, 70));
    EXPECT_EQ(blok1x, 60);
    EXPECT_EQ(blok1y, 70);
    EXPECT_EQ(blok2x, 60);
    EXPECT_EQ(blok2y, 70);
    EXPECT_FALSE(form->CheckBox1->isChecked());
    // Qt stacks override cursors, and a null pointer means that the stack is empty. Had each
    // ticked box pushed a hand of its own, one would still be there after a single release.
    EXPECT_FALSE(form->CheckBox4->isChecked());
    // One press takes the pointing hand away, though two boxes asked for it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Block 1's measure armed block 2; the probe took Edit1 to Edit3 over.
    EXPECT_EQ(form->Edit4->text(), "100%");
    EXPECT_TRUE(form->CheckBox2->isChecked());
    EXPECT_EQ(probed(), QStringList({"255", "256", "256"}));
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch1Left), uniformBlock(White));
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch2Left), uniformBlock(White));
}

TEST_F(PlacementTest, AnyButtonModifierOrDoubleClickPlaces) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool doubleClick;
        QPoint at;
    };
    const std::vector<Case> cases = {
        {"left", Qt::LeftButton, Qt::NoModifier, false, {20, 30}},
        {"right with Shift", Qt::RightButton, Qt::ShiftModifier, false, {40, 50}},
        {"middle with Ctrl and Alt",
         Qt::MiddleButton,
         Qt::ControlModifier | Qt::AltModifier,
         false,
         {60, 70}},
        {"second press of a double click", Qt::LeftButton, Qt::NoModifier, true, {80, 90}},
    };
    // No test step paints this frame. The placement does so before the probe reads the pixel,
    // which is why 5, 6, 7 appear.
    writeFrame(plainFrame(bgr(5, 6, 7)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each placement unticks the box, so it is ticked again for every case.
        form->CheckBox1->setChecked(true);
        if (c.doubleClick)
            QTest::mouseDClick(form->clientArea(), c.button, c.modifiers, c.at);
        else
            press(c.at, c.button, c.modifiers);
        EXPECT_EQ(QPoint(blok1x, blok1y), c.at);
        EXPECT_FALSE(form->CheckBox1->isChecked());
        EXPECT_EQ(platform::screenCursor(), ScreenCursor::Default);
        EXPECT_EQ(probed(), QStringList({"5", "6", "7"}));
    }
}

TEST_F(PlacementTest, PressesOnControlsNeverPlaceNorProbe) {
    writeFrame(plainFrame());
    form->CheckBox1->setChecked(true);
    // Qt passes a mouse event that a widget ignores on to its parent, so a press on a label could
    // otherwise reach the client area. For the memo and the list box the viewport is the widget
    // that receives the mouse.
    const std::vector<QWidget*> controls = {form->Label1,
                                            form->Label5,
                                            form->Button2,
                                            form->Edit1,
                                            form->Memo1->viewport(),
                                            form->ListBox1->viewport(),
                                            form->StatusBar1};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        setEdits("untouched");
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        EXPECT_TRUE(form->CheckBox1->isChecked());
        EXPECT_EQ(blok1x, 100);
        EXPECT_EQ(blok1y, 125);
        EXPECT_EQ(edits(), QStringList(4, "untouched"));
        EXPECT_EQ(platform::screenCursor(), ScreenCursor::PointingHand);
    }
}

TEST_F(PlacementTest, HandUntickedBoxKeepsThePointingHandAndThePressProbes) {
    writeFrame(plainFrame(bgr(11, 22, 33)));
    form->paintframe();
    for (QCheckBox* box : {form->CheckBox1, form->CheckBox4}) {
        SCOPED_TRACE(box->text().toStdString());
        // Neither unticking nor a press without a pending placement restores the cursor. Without
        // this reset the hand left by CheckBox1 would make the check for CheckBox4 pass by itself.
        platform::setScreenCursor(ScreenCursor::Default);
        box->setChecked(true);
        EXPECT_EQ(platform::screenCursor(), ScreenCursor::PointingHand);
        box->setChecked(false);
        EXPECT_EQ(platform::screenCursor(), ScreenCursor::PointingHand);

        setEdits("before");
        press(QPoint(10, 10));
        EXPECT_EQ(probed(), QStringList({"11", "22", "33"}));
        // The score field is untouched, so the press took no measure.
        EXPECT_EQ(form->Edit4->text(), "before");
        EXPECT_EQ(QPoint(blok1x, blok1y), QPoint(100, 125));
        EXPECT_EQ(QPoint(blok2x, blok2y), QPoint(140, 110));
        EXPECT_EQ(platform::screenCursor(), ScreenCursor::PointingHand);
    }
}

// Both cases fail while painting, after the block has moved, its box is unticked and the cursor is
// restored. In the first case the press ends there: block 2 stays at (140, 110) with its box
// ticked, and no probe runs. In the second only block 2 was pending, so it has moved to (60, 70).
TEST_F(PlacementTest, FailingPaintingEndsThePressAndKeepsWhatRanBefore) {
    struct Case {
        const char* name;
        bool block1Pending;
        QPoint block1At;
        QPoint block2At;
        bool block4StillTicked;
    };
    // No frame file at all.
    const std::vector<Case> cases = {
        {"block 1 fails: block 2 stays pending", true, {60, 70}, {140, 110}, true},
        {"block 2 fails", false, {100, 125}, {60, 70}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case moved a block and may have left CheckBox4 ticked. The boxes are
        // unticked first because setting a box to the state it already has signals no change, and
        // then no pointing hand would appear.
        blok1x = 100, blok1y = 125, blok2x = 140, blok2y = 110;
        form->CheckBox1->setChecked(false);
        form->CheckBox4->setChecked(false);
        platform::setScreenCursor(ScreenCursor::Default);
        form->CheckBox1->setChecked(c.block1Pending);
        form->CheckBox4->setChecked(true);
        ASSERT_EQ(platform::screenCursor(), ScreenCursor::PointingHand);
        setEdits("kept");
        settings.score = 77;
        // Recorded boxes pile up over the cases, so the count is compared with the one before the
        // press.
        const size_t boxes = boxes_.boxes.size();

        press(QPoint(60, 70));
        ASSERT_EQ(boxes_.boxes.size(), boxes + 1);
        EXPECT_EQ(boxes_.boxes.back().text, "Cannot open file " + dataPath("train.bmp") + ".");
        EXPECT_EQ(QPoint(blok1x, blok1y), c.block1At);
        EXPECT_EQ(QPoint(blok2x, blok2y), c.block2At);
        EXPECT_FALSE(form->CheckBox1->isChecked());
        EXPECT_EQ(form->CheckBox4->isChecked(), c.block4StillTicked);
        EXPECT_EQ(platform::screenCursor(), ScreenCursor::Default);
        EXPECT_EQ(edits(), QStringList(4, "kept"));
        // The block 1 measure clears the score before it paints; placing block 2 alone leaves the
        // 77.
        EXPECT_EQ(settings.score, c.block1Pending ? 0 : 77);
    }
}

TEST_F(PlacementTest, Block1PlacementTakesTheDecisionsAlsoWithScanOff) {
    // CheckBox3 stays unticked until the end, so the decisions below come from the placements and
    // not from a scan tick.
    prime(plainFrame());
    QImage frame = plainFrame();
    changeBlock(frame, 20, 20, 121);
    writeFrame(frame);

    // Placed over the unchanged picture: a score of 0 makes the camera link anew.
    const capture::CaptureWindow* camera = form->captureWindow();
    // Block 1 already stands at (100, 125), where frame and patch are both black, hence the score
    // of 0.
    form->CheckBox1->setChecked(true);
    press(QPoint(100, 125));
    EXPECT_EQ(form->Edit4->text(), "0%");
    EXPECT_NE(form->captureWindow(), camera);
    EXPECT_FALSE(form->CheckBox2->isChecked());

    // Moved onto the white square: block 2 is armed at its own place.
    form->CheckBox1->setChecked(true);
    press(QPoint(20, 20));
    EXPECT_EQ(form->Edit4->text(), "100%");
    EXPECT_TRUE(form->CheckBox2->isChecked());
    // Block 2 was not placed, so its snapshot is taken at (140, 110).
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch2Left), blockOf(frame, blok2x, blok2y));

    // Starting the scan disarms it again.
    inblok2 = detect::True;
    // The flag was set by hand just before, so the check that it becomes 0 proves that starting
    // the scan clears it.
    form->CheckBox3->setChecked(true);
    EXPECT_FALSE(form->CheckBox2->isChecked());
    EXPECT_EQ(inblok2, 0);
}

// A screen scaled by 2 shows each picture pixel as 2 x 2 device pixels; a press on device pixel
// 3 (the right half of picture pixel 1) arrives at 1.5. The pixel under the pointer is pixel 1,
// for the probe and for both placements, not the nearest pixel boundary's.
struct ScaledPress {
    const char* name;
    bool block1;
    bool block2;
    QPointF at;
    friend void PrintTo(const ScaledPress& p, std::ostream* os) { *os << p.name; }
};

class ScaledPressTest : public PlacementTest, public testing::WithParamInterface<ScaledPress> {};

TEST_P(ScaledPressTest, LandsOnThePixelUnderThePointer) {
    const ScaledPress& p = GetParam();
    // Black, with a white column one pixel wide at x = 1.
    QImage frame = plainFrame();
    // Pixels 0 and 2 stay black, so a probe that rounds 1.5 up to 2 would show 0, 0, 0 in place of
    // white.
    for (int y = 0; y < FrameHeight; ++y)
        setPixelColour(frame, 1, y, White);
    writeFrame(frame);
    form->paintframe();
    form->CheckBox1->setChecked(p.block1);
    form->CheckBox4->setChecked(p.block2);

    // The event is built by hand because the QTest click functions take whole-pixel positions
    // only.
    QMouseEvent event(QEvent::MouseButtonPress, p.at, form->clientArea()->mapToGlobal(p.at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->clientArea(), &event);

    EXPECT_EQ(probed(), values(White));
    // Truncation takes (1.5, 20.5) to (1, 20), where rounding would give (2, 21).
    const QPoint pixel(1, 20);
    EXPECT_EQ(QPoint(blok1x, blok1y), p.block1 ? pixel : QPoint(100, 125));
    EXPECT_EQ(QPoint(blok2x, blok2y), p.block2 ? pixel : QPoint(140, 110));
}

INSTANTIATE_TEST_SUITE_P(
    AtScale2, ScaledPressTest,
    testing::Values(ScaledPress{"ProbeOnTheLeftHalf", false, false, {1.0, 20.0}},
                    ScaledPress{"ProbeOnTheRightHalf", false, false, {1.5, 20.5}},
                    ScaledPress{"Block1OnTheRightHalf", true, false, {1.5, 20.5}},
                    ScaledPress{"Block2OnTheRightHalf", false, true, {1.5, 20.5}}),
    testsupport::RowName());

} // namespace
