/*
 * Checks filteren(), which tests each pixel of block 1 against the red, green and blue ranges in
 * settings, counts those inside all three and blackens them on the canvas. Before blackening a
 * pixel it copies it to patch 1, so the patch keeps the unfiltered colours. Each test sets ranges
 * or block position, writes train.bmp, runs the filter and reads the score, the edits and the
 * canvas; the last goes through scanTick() and sees the filter followed by a block-1 measure. The
 * ranges and positions are globals, so they must be set before the call.
 */
#include "DetectTest.h"

#include "capture/CaptureWindow.h"

#include <optional>

using namespace detecttest;

namespace {

class ColourFilterTest : public DetectTest {};

// Both ends of a range count as inside. The bounds apply to colour values, not bytes, and such a
// value can reach 256: green byte 179 is value 180.
struct Ranges {
    int32_t redmin, redmax, greenmin, greenmax, bluemin, bluemax;
    void apply() const {
        settings.redmin = redmin;
        settings.redmax = redmax;
        settings.greenmin = greenmin;
        settings.greenmax = greenmax;
        settings.bluemin = bluemin;
        settings.bluemax = bluemax;
    }
};
constexpr Ranges Defaults{220, 256, 180, 250, 0, 120};

TEST_F(ColourFilterTest, RangeBounds) {
    struct Case {
        const char* name;
        Ranges ranges;
        uint32_t colour;
        bool counted;
    };
    // Most cases come in pairs on either side of one bound, with the other two channels well
    // inside. Where a minimum lies above its maximum nothing counts: Yellow's red 230 is neither
    // at least 231 nor at most 229, though it would count if the bounds were swapped.
    const std::vector<Case> cases = {
        {"inside the defaults", Defaults, Yellow, true},
        {"green byte 178 is value 179", Defaults, bgr(230, 178, 50), false},
        {"green byte 179 is value 180", Defaults, bgr(230, 179, 50), true},
        {"green byte 249 is value 250", Defaults, bgr(230, 249, 50), true},
        {"green byte 250 is value 251", Defaults, bgr(230, 250, 50), false},
        {"blue byte 120", Defaults, bgr(230, 200, 120), true},
        {"blue byte 121", Defaults, bgr(230, 200, 121), false},
        {"red byte 219", Defaults, bgr(219, 200, 50), false},
        {"red byte 220", Defaults, bgr(220, 200, 50), true},
        {"red byte 255", Defaults, bgr(255, 200, 50), true},
        {"white fails green and blue", Defaults, White, false},
        {"red minimum above its maximum", {231, 229, 0, 256, 0, 256}, Yellow, false},
        {"green minimum above its maximum", {0, 256, 202, 200, 0, 256}, Yellow, false},
        {"blue minimum above its maximum", {0, 256, 0, 256, 51, 49}, Yellow, false},
        {"all bounds 0 to 256, white", {0, 256, 0, 256, 0, 256}, White, true},
        {"all bounds 0 to 256, black", {0, 256, 0, 256, 0, 256}, Black, true},
        {"bounds equal to the values", {230, 230, 201, 201, 50, 50}, Yellow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.ranges.apply();
        // Old text that differs from every expected value, so an edit the filter failed to write
        // is noticed.
        setEdits("before");
        writeFrame(plainFrame(c.colour));
        form->filteren();
        // The block has one colour throughout, so it counts as a whole or not at all.
        const int32_t count = c.counted ? 121 : 0;
        EXPECT_EQ(settings.score, count);
        // The edits show the number of pixels tested, the last pixel's green and blue values, and
        // the count, here without a percent sign.
        EXPECT_EQ(edits(), QStringList({"121", QString::number(detect::greenValue(c.colour)),
                                        QString::number(detect::blueValue(c.colour)),
                                        QString::number(count)}));
        EXPECT_EQ(blockOf(form->canvas(), blok1x, blok1y),
                  uniformBlock(c.counted ? Black : c.colour));
        // The patch holds the colour from the file even where the block itself has turned black.
        EXPECT_EQ(patchOf(form->canvas(), detect::Patch1Left), uniformBlock(c.colour));
    }
}

TEST_F(ColourFilterTest, CountsAndBlackensOnlyThePixelsInside) {
    QImage frame = plainFrame(bgr(128, 128, 128));
    std::vector<uint32_t> expected;
    // Every third pixel in row order is yellow: 0, 3 and so on up to 120, which makes 41 and
    // includes the bottom-right one. The grey between them fails on red, 128 being below 220.
    for (int i = 0; i < 121; ++i) {
        const int x = blok1x + i % 11, y = blok1y + i / 11;
        if (i % 3 == 0)
            setPixelColour(frame, x, y, Yellow);
        expected.push_back(i % 3 == 0 ? Black : bgr(128, 128, 128));
    }
    writeFrame(frame);
    form->filteren();
    EXPECT_EQ(settings.score, 41);
    // The last pixel is counted; its values are those read before it was blackened.
    EXPECT_EQ(edits(), QStringList({"121", "201", "50", "41"}));
    EXPECT_EQ(blockOf(form->canvas(), blok1x, blok1y), expected);
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch1Left), blockOf(frame, blok1x, blok1y));
}

TEST_F(ColourFilterTest, BlackenedPixelsShowUntilTheNextPainting) {
    writeFrame(plainFrame(Yellow));
    // Kept to show that blackening touches the canvas and leaves the file as it was.
    const QByteArray file = readFile("train.bmp");
    form->filteren();
    const QPoint inBlock(blok1x + 5, blok1y + 5);
    EXPECT_EQ(form->canvas().pixel(inBlock.x(), inBlock.y()), Black);
    EXPECT_EQ(form->clientArea()->grab().toImage().pixel(inBlock), qRgb(0, 0, 0));

    // Painting loads the file again, so the yellow comes back.
    form->paintframe();
    EXPECT_EQ(form->canvas().pixel(inBlock.x(), inBlock.y()), Yellow);
    EXPECT_EQ(form->clientArea()->grab().toImage().pixel(inBlock), qRgb(230, 200, 50));
    EXPECT_EQ(readFile("train.bmp"), file);
}

TEST_F(ColourFilterTest, BlockOverPatch1ReadsTheCopiesAndBlackeningOfTheSamePass) {
    // Block 1 at columns 315 to 325: its last column is patch 1's first, which the pass has
    // already written by the time it gets there.
    settings.redmin = 0, settings.redmax = 256;
    // Red and green are wide open, so blue alone decides: 250 counts, 5 and 9 don't.
    settings.greenmin = 0, settings.greenmax = 256;
    settings.bluemin = 200, settings.bluemax = 256;
    QImage frame = plainFrame();
    // Rows 1, 3, 5, 7 and 9 count. In columns 315 to 319 that makes 25 pixels, and their copies in
    // column 325 add 5 more, 30 in all.
    for (int y = 0; y <= 10; ++y)
        for (int x = 315; x < FrameWidth; ++x)
            setPixelColour(frame, x, y, y % 2 ? bgr(1, 2, 250) : bgr(3, 4, 5));
    writeFrame(frame);
    // Off the picture: columns 320 to 324 don't count, patch 1's first column holds a colour
    // that wouldn't either.
    for (int y = 0; y <= 10; ++y) {
        for (int x = FrameWidth; x < 325; ++x)
            form->canvas().setPixel(x, y, bgr(3, 4, 5));
        // A pass that read the whole block before writing would find this colour in column 325 and
        // stop at 25.
        form->canvas().setPixel(325, y, bgr(9, 9, 9));
    }
    blok1x = 315;
    blok1y = 0;
    form->filteren();
    // Column 325 is copied from column 315 before the pass reaches it: the odd rows count
    // there too and are blackened, the even ones are not. Its own copy lands in column 335.
    EXPECT_EQ(settings.score, 5 * 5 + 5);
    for (int y = 0; y <= 10; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(form->canvas().pixel(325, y), y % 2 ? Black : bgr(3, 4, 5));
        EXPECT_EQ(form->canvas().pixel(335, y), y % 2 ? bgr(1, 2, 250) : bgr(3, 4, 5));
    }
}

// In this mode a tick filters first, which copies the block to patch 1, and then measures block 1
// against that copy. The same file gives 0 whatever the block holds, and a score of 0 links the
// camera anew.
TEST_F(ColourFilterTest, GeelScanCycleEndsInAZeroBlock1MeasureOnTheSameFrame) {
    form->RadioButton1->setChecked(true);
    startScanning();
    QImage frame = plainFrame(bgr(60, 60, 60));
    changeBlock(frame, blok1x, blok1y, 70, Yellow);
    writeFrame(frame);
    const QByteArray file = readFile("train.bmp");
    // The second round starts armed and must end the same way, which shows that block 2 isn't
    // measured in this mode.
    for (bool armedByHand : {false, true}) {
        SCOPED_TRACE(armedByHand);
        // Patch 2 has never been taken: a block-2 measure would score high.
        form->CheckBox2->setChecked(armedByHand);
        // Read again in each round, because the round before has replaced the camera window.
        const capture::CaptureWindow* camera = form->captureWindow();
        // Clears the zeros of the round before, so that those found below were written by this
        // tick.
        setEdits("before");
        form->scanTick();
        EXPECT_EQ(edits(), QStringList({"0", "0", "0", "0%"}));
        EXPECT_EQ(settings.score, 0);
        EXPECT_NE(form->captureWindow(), camera);
        EXPECT_EQ(form->CheckBox2->isChecked(), armedByHand);
        EXPECT_EQ(inblok2, 0);
        // The measure painted the frame again over the blackened pixels.
        EXPECT_EQ(blockOf(form->canvas(), blok1x, blok1y), blockOf(frame, blok1x, blok1y));
        EXPECT_EQ(readFile("train.bmp"), file);
    }
}

} // namespace
