// A folder of images as driver 0: one file per grab, in name order.
#include "CaptureTestSupport.h"

#include "platform/BitmapFile.h"

#include <QDir>

using namespace capturetest;
using testsupport::solidPicture;

namespace {

class FolderSourceTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("replay")));
        folder_ = dataPath(QStringLiteral("replay"));
    }
    void write(const QString& name, const QImage& picture) {
        ASSERT_TRUE(picture.save(QDir(folder_).filePath(name)));
    }
    void writeBytes(const QString& name, const QByteArray& bytes) {
        writeFile(QStringLiteral("replay/") + name, bytes);
    }
    QString folder_;
};

TEST_F(FolderSourceTest, StepsThroughItsImagesInNameOrderAcrossReconnectsUntilTheEnd) {
    // Written out of order, in two formats, with a file that isn't an image and one that is
    // damaged.
    write(QStringLiteral("frame-3.png"), solidPicture(40, 30, testsupport::bgr(0, 0, 255)));
    write(QStringLiteral("frame-1.bmp"), solidPicture(40, 30, testsupport::bgr(255, 0, 0)));
    writeBytes(QStringLiteral("frame-2.bmp"), "BM but nothing after it");
    write(QStringLiteral("frame-2a.png"), solidPicture(20, 10, testsupport::bgr(0, 255, 0)));
    writeBytes(QStringLiteral("notes.txt"), "times of the trains");

    auto window = connectTo(folder_);
    ASSERT_TRUE(window);
    EXPECT_TRUE(isSolid(grabFrame(*window), QColor(255, 0, 0), 0));

    // The damaged file costs one grab, which fails and leaves the file as it was.
    const QByteArray first = readFile("train.bmp");
    EXPECT_FALSE(window->grabFrame());
    EXPECT_FALSE(window->saveDib(framePath()));
    EXPECT_EQ(readFile("train.bmp"), first);

    // The place survives a disconnect and connect, and a fresh window.
    window->driverDisconnect();
    window->driverConnect(0);
    const QImage second = grabFrame(*window);
    EXPECT_EQ(second.size(), QSize(20, 10));
    EXPECT_TRUE(isSolid(second, QColor(0, 255, 0), 0));

    window = capture::CaptureWindow::create(QStringLiteral("trein"));
    window->driverConnect(0);
    EXPECT_TRUE(isSolid(grabFrame(*window), QColor(0, 0, 255), 0));

    // At the end every grab fails and the frame file stays byte for byte.
    const QByteArray last = readFile("train.bmp");
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(window->grabFrame());
        EXPECT_FALSE(window->saveDib(framePath()));
    }
    EXPECT_EQ(readFile("train.bmp"), last);

    // A frame that arrives later is picked up at the next connect.
    write(QStringLiteral("frame-4.bmp"), solidPicture(40, 30, testsupport::bgr(9, 9, 9)));
    window->driverConnect(0);
    EXPECT_TRUE(isSolid(grabFrame(*window), QColor(9, 9, 9), 0));

    // Setting the driver anew starts again from the first file.
    capture::setDriverSource(folder_);
    window->driverConnect(0);
    EXPECT_TRUE(isSolid(grabFrame(*window), QColor(255, 0, 0), 0));
}

TEST_F(FolderSourceTest, AnEmptyFolderConnectsAndNeverDeliversAFrame) {
    writeFile("train.bmp", "an earlier frame");
    auto window = connectTo(folder_);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->grabFrame());
    EXPECT_FALSE(window->saveDib(framePath()));
    EXPECT_EQ(readFile("train.bmp"), QByteArray("an earlier frame"));
}

} // namespace
