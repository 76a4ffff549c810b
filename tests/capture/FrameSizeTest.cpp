// A chosen frame size: a camera that offers it is asked for it, any other frame is fitted into
// it when grabbed, aspect kept, the rest black.
#include "CaptureTestSupport.h"

#include "platform/BitmapFile.h"

#include <QDir>

using namespace capturetest;

namespace {

class FrameSizeTest : public CaptureTest {};

// Rows [top, bottom) of the picture all black, or all of one colour.
::testing::AssertionResult rowsAre(const QImage& picture, int top, int bottom, QColor colour) {
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) > 10 ||
                std::abs(c.green() - colour.green()) > 10 ||
                std::abs(c.blue() - colour.blue()) > 10)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << "," << y << ") is " << c.red() << "," << c.green()
                       << "," << c.blue();
        }
    return ::testing::AssertionSuccess();
}

// A source that can make any size from 640 x 360 up delivers 800 x 600 itself: the whole frame
// is picture, no band of black. One that makes only 1280 x 720 is fitted: 800 x 450 of picture
// between two bands of 75 rows.
TEST_F(FrameSizeTest, ASourceThatOffersTheSizeDeliversItElseTheFrameIsFitted) {
    capture::setFrameSize(QSize(800, 600));
    auto window = connectTo(QStringLiteral(
        "gst:videotestsrc pattern=white ! video/x-raw,width=[640,1920],height=[360,1080]"));
    ASSERT_TRUE(window);
    QImage frame = firstFrame(*window);
    ASSERT_EQ(frame.size(), QSize(800, 600));
    EXPECT_TRUE(rowsAre(frame, 0, 600, Qt::white));

    window = connectTo(testPattern("white", "I420", 1280, 720));
    ASSERT_TRUE(window);
    frame = firstFrame(*window);
    ASSERT_EQ(frame.size(), QSize(800, 600));
    EXPECT_TRUE(rowsAre(frame, 0, 75, Qt::black));
    EXPECT_TRUE(rowsAre(frame, 76, 524, Qt::white));
    EXPECT_TRUE(rowsAre(frame, 525, 600, Qt::black));
}

// Without a chosen size every frame keeps the source's own, as before.
TEST_F(FrameSizeTest, WithoutASizeFramesKeepTheirOwn) {
    auto window = connectTo(testPattern("white", "I420", 1280, 720));
    ASSERT_TRUE(window);
    EXPECT_EQ(firstFrame(*window).size(), QSize(1280, 720));
}

// An HD Motion JPEG file fits into 320 x 240 with bands above and below; its JPEGs are decoded
// at a quarter of their size straight away.
TEST_F(FrameSizeTest, AMotionJpegFileIsFittedToo) {
    const QString path = dataPath(QStringLiteral("hd.avi"));
    ASSERT_TRUE(writeVideo(path, {QColor(40, 40, 220)}, QSize(1280, 720), MotionJpegAvi));
    capture::setFrameSize(QSize(320, 240));
    auto window = connectTo(path);
    ASSERT_TRUE(window);
    const QImage frame = firstFrame(*window);
    ASSERT_EQ(frame.size(), QSize(320, 240));
    EXPECT_TRUE(rowsAre(frame, 0, 30, Qt::black));
    EXPECT_TRUE(rowsAre(frame, 31, 209, QColor(40, 40, 220)));
    EXPECT_TRUE(rowsAre(frame, 210, 240, Qt::black));
}

// A folder of pictures of mixed sizes: each one fitted.
TEST_F(FrameSizeTest, PicturesFromAFolderAreFitted) {
    QDir(dataPath(QString())).mkdir(QStringLiteral("replay"));
    QImage tall(100, 400, QImage::Format_RGB32);
    tall.fill(QColor(230, 30, 30));
    ASSERT_TRUE(tall.save(dataPath(QStringLiteral("replay/1.png"))));
    capture::setFrameSize(QSize(320, 240));
    auto window = connectTo(dataPath(QStringLiteral("replay")));
    ASSERT_TRUE(window);
    const QImage frame = grabFrame(*window);
    ASSERT_EQ(frame.size(), QSize(320, 240));
    // 60 x 240 of picture in the middle, a step or two off where the scaler rounds.
    EXPECT_EQ(frame.pixelColor(129, 120), QColor(Qt::black));
    const QColor middle = frame.pixelColor(160, 120);
    EXPECT_NEAR(middle.red(), 230, 3);
    EXPECT_NEAR(middle.green(), 30, 3);
    EXPECT_NEAR(middle.blue(), 30, 3);
    EXPECT_EQ(frame.pixelColor(190, 120), QColor(Qt::black));
}

} // namespace
