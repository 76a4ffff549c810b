/*
 * Checks how the form scores change in two blocks of 11 by 11 pixels. A test writes a picture to
 * train.bmp and runs a measure, which paints that file on the canvas and compares a block with a
 * patch kept to the right of the picture; the result is read from settings.score, the four edits
 * and the canvas. changing() measures block 1 and then leaves the new block in patch 1, while
 * blok2() fills patch 2 and blok2check() compares with it without altering it. Patches, settings
 * and block positions carry over from call to call, so the order of calls decides what a score
 * means.
 */
#include "DetectTest.h"

#include "capture/CaptureWindow.h"
#include "platform/Error.h"

#include <QFile>
#include <functional>

using namespace detecttest;

namespace {

class BlockMeasureTest : public DetectTest {};

TEST_F(BlockMeasureTest, ScoreIsTheRoundedMeanOfTheBlocksPixelChanges) {
    // A score can't exceed 100, so with this threshold none of the cases passes it.
    settings.trainby = 100;
    // The counts fall on both sides of a half, so cutting off the fraction would fail: 6 pixels
    // give 600 / 121 = 4.96, which becomes 5, and 15 give 12.4, which becomes 12.
    struct Case {
        int changedPixels;
        int32_t score;
    };
    // n fully changed pixels out of 121 score round(100 n / 121).
    const std::vector<Case> cases = {{1, 1},   {6, 5},   {15, 12}, {16, 13},
                                     {24, 20}, {42, 35}, {48, 40}, {121, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changedPixels);
        // Needed for each case, because changing() replaces patch 1 with the changed block and the
        // next case would be scored against that.
        prime(plainFrame());
        QImage frame = plainFrame();
        changeBlock(frame, blok1x, blok1y, c.changedPixels);
        writeFrame(frame);
        form->changing();
        EXPECT_EQ(settings.score, c.score);
        EXPECT_EQ(form->Edit4->text(), QString::number(c.score) + "%");
    }
}

TEST_F(BlockMeasureTest, EditsShowTheBottomRightPixelsChannelChangesAndTheMeanScore) {
    settings.trainby = 100;
    prime(plainFrame());
    QImage frame = plainFrame();
    // This pixel is the first of the pass, so it adds to the score but leaves no trace in the
    // channel edits, which keep the changes of the last pixel.
    setPixelColour(frame, blok1x, blok1y, White);
    setPixelColour(frame, blok1x + 10, blok1y + 10, bgr(128, 0, 255));
    writeFrame(frame);
    form->changing();
    // Bottom-right: red 128 of 255 is 50, blue value 256 is 100; its pixel change of 50 and the
    // white pixel's 100 make round(150 / 121) = 1.
    EXPECT_EQ(edits(), QStringList({"50", "0", "100", "1%"}));
    EXPECT_EQ(settings.score, 1);
}

TEST_F(BlockMeasureTest, Block1MeasureLeavesPatch1HoldingTheBlockSoTheSameFrameScoresZero) {
    QImage frame = plainFrame(bgr(10, 20, 30));
    changeBlock(frame, blok1x, blok1y, 50, bgr(200, 150, 100));
    writeFrame(frame);
    // Patch 1 wasn't primed, so this first score means nothing here; what counts is the copy it
    // leaves behind.
    form->changing();
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch1Left), blockOf(frame, blok1x, blok1y));

    const capture::CaptureWindow* camera = form->captureWindow();
    form->changing();
    EXPECT_EQ(settings.score, 0);
    EXPECT_EQ(edits(), QStringList({"0", "0", "0", "0%"}));
    // A frozen picture makes the camera link anew.
    EXPECT_NE(form->captureWindow(), camera);
}

TEST_F(BlockMeasureTest, Block2MeasureOnlyReadsItsPatch) {
    const QImage armed = plainFrame();
    writeFrame(armed);
    form->blok2();
    EXPECT_EQ(patchOf(form->canvas(), detect::Patch2Left), blockOf(armed, blok2x, blok2y));
    // The file is still the one blok2() took its patch from, so the block meets its own copy.
    form->blok2check();
    EXPECT_EQ(settings.score, 0);

    QImage frame = plainFrame();
    changeBlock(frame, blok2x, blok2y, 42);
    writeFrame(frame);
    // The second run shows that the first left patch 2 alone: had it stored the new block, the
    // score would now be 0 instead of round(4200 / 121) = 35. The bottom-right pixel isn't among
    // the 42 changed, so the channel edits stay 0.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        form->blok2check();
        EXPECT_EQ(settings.score, 35);
        EXPECT_EQ(edits(), QStringList({"0", "0", "0", "35%"}));
        EXPECT_EQ(patchOf(form->canvas(), detect::Patch2Left), blockOf(armed, blok2x, blok2y));
    }
}

// What the block-1 measure does when it reads and writes the window one pixel at a time in the
// stated order, or, for comparison, when it reads from a picture taken before the pass.
struct Measured {
    int32_t score = 0;
    QStringList edits;
    QImage picture;
};

// Works on its own copy of the canvas, so the form's picture is still unmeasured when changing()
// runs. With buffered set, reads come from a second copy that the pass doesn't write to.
Measured modelBlock1Measure(platform::Canvas canvas, int x0, int y0, bool buffered) {
    // Drawing on the copy should not call a change handler.
    canvas.setOnChanged(nullptr);
    const platform::Canvas before = canvas;
    const platform::Canvas& source = buffered ? before : canvas;
    int32_t sum = 0;
    // Declared outside the loops because the edits show the values of the last pixel visited.
    int32_t red = 0, green = 0, blue = 0;
    for (int y = y0; y <= y0 + 10; ++y) {
        for (int x = x0; x <= x0 + 10; ++x) {
            // Maps the block's left column to patch 1's left column, and its top row to row 0,
            // where the patch lies.
            const int px = detect::Patch1Left - x0 + x, py = y - y0;
            red = detect::channelChange(detect::redValue(source.pixel(x, y)),
                                        detect::redValue(source.pixel(px, py)));
            green = detect::channelChange(detect::greenValue(source.pixel(x, y)),
                                          detect::greenValue(source.pixel(px, py)));
            blue = detect::channelChange(detect::blueValue(source.pixel(x, y)),
                                         detect::blueValue(source.pixel(px, py)));
            sum += detect::pixelChange(red, green, blue);
            // Written before the next pixel is read, which matters once block and patch overlap.
            // With the block at 320 and patch 1 at 325, pixel 320 is copied to 325, and five steps
            // later the pass reads that copy as part of the block.
            canvas.setPixel(px, py, source.pixel(x, y));
        }
    }
    // The sum is a whole number and 121 is odd, so the mean can't end in exactly one half and the
    // half-even rule has no tie to settle.
    const int32_t score = detect::roundHalfEven(sum / 121.0);
    return {score,
            {QString::number(red), QString::number(green), QString::number(blue),
             QString::number(score) + "%"},
            canvas.image()};
}

TEST_F(BlockMeasureTest, Block1OverItsOwnPatchReadsWhatTheSamePassWrote) {
    settings.trainby = 100;
    QImage frame = plainFrame();
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x)
            setPixelColour(frame, x, y,
                           bgr((x * 7 + y * 13) & 0xFF, (x * 3) & 0xFF, (y * 11) & 0xFF));
    writeFrame(frame);
    // The strip right of the picture, patch 1 included, as earlier measures left it.
    for (int y = 0; y <= 10; ++y)
        for (int x = FrameWidth; x <= 345; ++x)
            form->canvas().setPixel(x, y,
                                    bgr((x * 29) & 0xFF, (y * 37 + x) & 0xFF, (x * y) & 0xFF));
    // Columns 320 to 330: the left part is off the picture, the right part is patch 1 itself.
    blok1x = 320;
    blok1y = 0;
    // The model measures the canvas as it finds it, so the frame has to be painted first.
    // changing() paints the same file again and starts from the same picture.
    form->paintframe();
    const Measured inOrder = modelBlock1Measure(form->canvas(), blok1x, blok1y, false);
    const Measured buffered = modelBlock1Measure(form->canvas(), blok1x, blok1y, true);
    // If both orders gave the same result, the checks below would pass for either and prove
    // nothing.
    ASSERT_TRUE(inOrder.edits != buffered.edits || inOrder.picture != buffered.picture)
        << "the fixture must tell the two orders apart";

    form->changing();
    EXPECT_EQ(settings.score, inOrder.score);
    EXPECT_EQ(edits(), inOrder.edits);
    EXPECT_TRUE(form->canvas().image() == inOrder.picture);
}

TEST_F(BlockMeasureTest, FailedPaintingChangesNothingButTheScoreReset) {
    struct Case {
        const char* name;
        std::function<void(TForm1&)> run;
        bool resetsScore;
    };
    // changing(), blok2check() and filteren() set the score to 0 before they paint, so the 0
    // outlasts the error. blok2() leaves the score alone and the 77 remains.
    const std::vector<Case> cases = {
        {"changing", [](TForm1& f) { f.changing(); }, true},
        {"blok2", [](TForm1& f) { f.blok2(); }, false},
        {"blok2check", [](TForm1& f) { f.blok2check(); }, true},
        {"filteren", [](TForm1& f) { f.filteren(); }, true},
    };
    // Patches and picture as an earlier good frame left them.
    QImage frame = plainFrame(bgr(40, 80, 120));
    changeBlock(frame, blok1x, blok1y, 30);
    writeFrame(frame);
    form->blok2();
    form->changing();
    // Every later painting now fails for want of the file.
    ASSERT_TRUE(QFile::remove(dataPath("train.bmp")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = form->canvas().image();
        const capture::CaptureWindow* camera = form->captureWindow();
        const bool armed = form->CheckBox2->isChecked();
        // Marker values no measure would write, set again for each case because the case before
        // may have reset the score.
        setEdits("untouched");
        settings.score = 77;
        try {
            c.run(*form);
            ADD_FAILURE() << "no error raised";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), "Cannot open file " + dataPath("train.bmp"));
        }
        EXPECT_EQ(settings.score, c.resetsScore ? 0 : 77);
        EXPECT_EQ(edits(), QStringList(4, "untouched"));
        EXPECT_TRUE(form->canvas().image() == picture);
        // No decision: a score of 0 would have made the camera link anew.
        EXPECT_EQ(form->captureWindow(), camera);
        // The arming box must not change either, as a measure that failed has nothing to decide
        // on.
        EXPECT_EQ(form->CheckBox2->isChecked(), armed);
    }
}

} // namespace
