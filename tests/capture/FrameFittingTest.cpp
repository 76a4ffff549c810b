// Frames fitted into a chosen size: aspect kept, centred, the rest black.
#include "capture/FrameFitting.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

using capture::fitInside;
using capture::fittedSize;

// Each expected size is the box's width or height on the tighter side, with the other side scaled
// to match: 1280 x 1024 is held by the height, and 1280 * 240 / 1024 gives 300. Small frames grow
// to the box too, and a side that would round to nothing stays at one pixel, as for 10000 x 1.
TEST(FrameFittingTest, TheFittedSizeKeepsTheAspect) {
    struct Case {
        QSize frame, box, expected;
    } const cases[] = {
        {{1280, 720}, {320, 240}, {320, 180}},  {{1920, 1080}, {320, 240}, {320, 180}},
        {{640, 480}, {320, 240}, {320, 240}},   {{480, 640}, {320, 240}, {180, 240}},
        {{160, 120}, {320, 240}, {320, 240}},   {{10000, 1}, {320, 240}, {320, 1}},
        {{1, 10000}, {320, 240}, {1, 240}},     {{321, 241}, {320, 240}, {320, 240}},
        {{1280, 1024}, {320, 240}, {300, 240}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedSize(c.frame, c.box), c.expected)
            << c.frame.width() << "x" << c.frame.height();
}

namespace {

// Left half red, right half blue.
QImage halves(int width, int height, QImage::Format format = QImage::Format_BGR888) {
    QImage picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, x < width / 2 ? QColor(220, 20, 20) : QColor(20, 20, 220));
    return picture;
}

// Scaling and format conversion may shift a channel slightly, so each may differ by up to 3.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

// An HD frame shrinks into 320 x 240 with black bands above and below; a tall one with bands
// left and right; the picture between keeps its halves where they were.
TEST(FrameFittingTest, AFrameIsScaledIntoTheMiddleAndTheRestIsBlack) {
    struct Case {
        QSize frame;
        // The offset is half of what the picture leaves over: (240 - 180) / 2 = 30 rows for 1280 x
        // 720, (320 - 180) / 2 = 70 columns for 480 x 640.
        QRect picture; // where the frame lands in the 320 x 240 result
        QImage::Format format;
    } const cases[] = {
        {{1280, 720}, {0, 30, 320, 180}, QImage::Format_BGR888},
        {{1920, 1080}, {0, 30, 320, 180}, QImage::Format_RGB32},
        {{480, 640}, {70, 0, 180, 240}, QImage::Format_BGR888},
        {{160, 120}, {0, 0, 320, 240}, QImage::Format_BGR888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width()) + "x" + std::to_string(c.frame.height()));
        const QImage fitted = fitInside(halves(c.frame.width(), c.frame.height(), c.format),
                                        QSize(320, 240));
        // Fatal on a mismatch, since the loops below read pixels by the fixed 320 x 240 bounds.
        ASSERT_EQ(fitted.size(), QSize(320, 240));
        EXPECT_EQ(fitted.format(), QImage::Format_BGR888);
        for (int y = 0; y < 240; y += 3)
            for (int x = 0; x < 320; x += 3) {
                const QColor colour = fitted.pixelColor(x, y);
                // The bands must be exactly black, with no tolerance, so picture colour bleeding
                // over the edge fails here.
                if (!c.picture.contains(x, y)) {
                    ASSERT_EQ(colour, QColor(Qt::black)) << x << "," << y;
                } else if (x < c.picture.center().x() - 2) {
                    ASSERT_TRUE(near(colour, QColor(220, 20, 20))) << x << "," << y;
                } else if (x > c.picture.center().x() + 2) {
                    ASSERT_TRUE(near(colour, QColor(20, 20, 220))) << x << "," << y;
                }
            }
    }
}

TEST(FrameFittingTest, AFrameOfTheBoxsSizeIsLeftAsItIs) {
    // The default format is already that of the fitted result, so neither scaling nor conversion
    // is due.
    const QImage frame = halves(320, 240);
    const QImage fitted = fitInside(frame, QSize(320, 240));
    EXPECT_EQ(fitted, frame);
    // QImage shares its pixels between copies, and constBits() doesn't detach them, so equal
    // pointers prove that no pixel was copied.
    EXPECT_EQ(fitted.constBits(), frame.constBits()) << "copied for nothing";
}
