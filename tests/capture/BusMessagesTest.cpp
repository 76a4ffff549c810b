// What a camera's pipeline posts is let go of at once: the messages alive are counted while a
// Motion JPEG camera over HTTP sends frame after frame (each one through the decoder's queue
// posts a buffering message), and after the link to each kind of source is closed.
#include "CaptureTestSupport.h"
#include "LiveMessages.h"
#include "MjpegHttpServer.h"

#include "capture/FrameSource.h"

#include <QBuffer>
#include <QDeadlineTimer>

using namespace capturetest;

namespace {

QByteArray jpegOf(QColor colour) {
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    return bytes;
}

class BusMessagesTest : public CaptureTest {
protected:
    // Grabs until frames grabs have succeeded.
    ::testing::AssertionResult grabFrames(capture::CaptureWindow& window, int frames) {
        int grabbed = 0;
        for (const QDeadlineTimer deadline(FrameWaitMs);
             grabbed < frames && !deadline.hasExpired();)
            grabbed += window.grabFrame() ? 1 : 0;
        if (grabbed < frames)
            return ::testing::AssertionFailure() << grabbed << " of " << frames << " frames came";
        return ::testing::AssertionSuccess();
    }
    LiveMessages messages_;
};

TEST_F(BusMessagesTest, AnHttpCameraKeepsNoMessagesFrameAfterFrame) {
    MjpegHttpServer camera({jpegOf(Qt::red), jpegOf(Qt::green)}, 50);
    ASSERT_FALSE(camera.url().isEmpty());
    auto window = connectTo(camera.url());
    ASSERT_TRUE(window);
    ASSERT_TRUE(grabFrames(*window, 20));
    const std::map<QString, int> early = messages_.byType();
    ASSERT_TRUE(grabFrames(*window, 200));
    std::map<QString, int> later = messages_.byType();
    // A message or two may be on its way at either moment; none pile up.
    EXPECT_LE(later[QStringLiteral("buffering")], 2) << LiveMessages::described(later);
    EXPECT_LE(messages_.total(), 4) << "after 20 frames: " << LiveMessages::described(early)
                                    << "; after 220: " << LiveMessages::described(later);
}

// Closed, a link leaves no message behind, whatever its source.
TEST_F(BusMessagesTest, AClosedLinkLeavesNoMessages) {
    MjpegHttpServer camera(jpegOf(Qt::blue));
    ASSERT_FALSE(camera.url().isEmpty());
    const QString sources[] = {
        camera.url(),
        QStringLiteral("gst:videotestsrc is-live=true ! video/x-raw,width=64,height=48"),
    };
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        const quint64 before = messages_.made();
        auto window = connectTo(source);
        ASSERT_TRUE(window);
        ASSERT_TRUE(grabFrames(*window, 10));
        EXPECT_GT(messages_.made(), before) << "the count sees no messages at all";
        window->driverDisconnect();
        window.reset();
        capture::setDriverSource(QString()); // closes the parked link
        EXPECT_EQ(capture::pipelinesOpen(), 0);
        EXPECT_EQ(messages_.total(), 0) << LiveMessages::described(messages_.byType());
    }
}

} // namespace
