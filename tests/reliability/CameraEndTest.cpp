// A camera pipeline that has ended must not be kept for the next connect: its sink knows of the
// end a frame's time before the bus says so, and a reconnect comes right after the failed grab.
#include "support/AppTest.h"

#include "capture/CaptureWindow.h"

namespace {

class CameraEndTest : public testsupport::AppTest {
protected:
    void TearDown() override {
        capture::setDriverSource(QString());
        AppTest::TearDown();
    }
};

TEST_F(CameraEndTest, AReconnectAfterTheEndStartsThePipelineAfresh) {
    capture::setDriverSource(
        QStringLiteral("gst:videotestsrc num-buffers=3 ! video/x-raw,width=64,height=48"));
    auto window = capture::CaptureWindow::create(QStringLiteral("trein"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->driverConnect(0));
    int grabs = 0;
    while (grabs < 10 && window->grabFrame())
        ++grabs;
    EXPECT_GE(grabs, 1);
    EXPECT_LE(grabs, 3);

    // As the detector does on a frozen picture, a tick later: the first step of the back-off.
    clock_.advance(1);
    window->driverDisconnect();
    EXPECT_EQ(capture::parkedLink(), capture::ParkedLink::None);
    window = capture::CaptureWindow::create(QStringLiteral("trein"));
    ASSERT_TRUE(window->driverConnect(0));
    EXPECT_TRUE(window->grabFrame()) << "the pipeline didn't play again";
}

} // namespace
