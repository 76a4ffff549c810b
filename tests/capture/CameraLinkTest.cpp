// The window's connect, disconnect and grabframe.
#include "CaptureTestSupport.h"

#include "detect/DetectionState.h"
#include "platform/BitmapFile.h"

using namespace capturetest;
using testsupport::solidPicture;

namespace {

class CameraLinkTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        writeTimetable("08:00\n17:30\n");
    }
};

TEST_F(CameraLinkTest, WithoutACaptureLibraryEachConnectSaysSoAndStartUpCompletes) {
    capture::setRequiredElements(
        {QStringLiteral("appsink"), QStringLiteral("spoorwacht-element-nobody-has")});
    writeFrame(solidPicture(8, 8, testsupport::bgr(1, 2, 3)));
    const QByteArray frame = readFile("train.bmp");

    auto form = createForm();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].kind, platform::BoxKind::Plain);
    EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("no webcam found"));
    EXPECT_EQ(form->captureWindow(), nullptr);
    // The defaults come after connect and are still assigned.
    EXPECT_EQ(blok1x, 100);
    EXPECT_EQ(blok2y, 110);
    EXPECT_EQ(settings.trainby, 12);

    // With no capture window, grabbing and disconnecting do nothing.
    EXPECT_NO_THROW(form->grabframe());
    EXPECT_NO_THROW(form->disconnect());
    EXPECT_NO_THROW(form->disconnect());
    EXPECT_EQ(readFile("train.bmp"), frame);
    EXPECT_EQ(boxes_.boxes.size(), 1u);

    // Every further connect tries again; once the library can start, the link is made.
    form->connect();
    EXPECT_EQ(boxes_.texts(),
              QStringList({QStringLiteral("no webcam found"), QStringLiteral("no webcam found")}));
    capture::setRequiredElements({QStringLiteral("appsink")});
    form->connect();
    EXPECT_NE(form->captureWindow(), nullptr);
    EXPECT_EQ(boxes_.boxes.size(), 2u);
}

TEST_F(CameraLinkTest, GrabframeLeavesTheNewestFrameUntilDisconnected) {
    capture::setDriverSource(testPattern("red", "I420", 48, 36));
    auto form = createForm();
    EXPECT_TRUE(boxes_.boxes.empty());

    ASSERT_TRUE(grabUntilAFrame(*form));
    EXPECT_TRUE(isSolid(platform::loadBitmap(framePath()), QColor(255, 0, 0), 4));

    // Disconnected, a grab leaves the file byte for byte; disconnecting twice is harmless.
    writeFrame(solidPicture(8, 8, testsupport::bgr(0, 0, 0)));
    const QByteArray stale = readFile("train.bmp");
    form->disconnect();
    EXPECT_NO_THROW(form->disconnect());
    form->grabframe();
    EXPECT_EQ(readFile("train.bmp"), stale);

    // connect makes the link anew, on a fresh window, to the driver as it is now.
    capture::setDriverSource(testPattern("green", "RGB", 24, 16));
    form->connect();
    ASSERT_TRUE(grabUntilAFrame(*form));
    const QImage fresh = platform::loadBitmap(framePath());
    EXPECT_EQ(fresh.size(), QSize(24, 16));
    EXPECT_TRUE(isSolid(fresh, QColor(0, 255, 0), 4));
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(CameraLinkTest, WithNoCameraStartUpIsSilentAndGrabsLeaveTheFile) {
    capture::setDriverSource(QStringLiteral("/dev/spoorwacht-no-such-camera"));
    writeFrame(solidPicture(8, 8, testsupport::bgr(4, 5, 6)));
    const QByteArray frame = readFile("train.bmp");

    auto form = createForm();
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_NE(form->captureWindow(), nullptr);
    for (int tick = 0; tick < 3; ++tick)
        form->grabframe();
    EXPECT_EQ(readFile("train.bmp"), frame);
}

} // namespace
