// A camera pipeline that has ended must not be kept for the next connect: its sink knows of the
// end a frame's time before the bus says so, and a reconnect comes right after the failed grab.
#include "support/AppTest.h"

#include "capture/CaptureWindow.h"

#include <QDeadlineTimer>

namespace {

class CameraEndTest : public testsupport::AppTest {
protected:
    // Grabs until one works, within a generous bound: a pipeline's first frame can take many
    // seconds on a busy machine under the sanitizers.
    static bool grabbedWithin(capture::CaptureWindow& window) {
        bool grabbed = window.grabFrame();
        for (const QDeadlineTimer deadline(60000); !grabbed && !deadline.hasExpired();)
            grabbed = window.grabFrame();
        return grabbed;
    }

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
    // However slow the start, the sink keeps the newest of the three frames until it is taken.
    ASSERT_TRUE(grabbedWithin(*window)) << "no frame came";
    int grabs = 1;
    while (grabs < 10 && window->grabFrame())
        ++grabs;
    EXPECT_LE(grabs, 3);

    // As the detector does on a frozen picture, a tick later: the first step of the back-off.
    clock_.advance(1);
    window->driverDisconnect();
    EXPECT_EQ(capture::parkedLink(), capture::ParkedLink::None);
    window = capture::CaptureWindow::create(QStringLiteral("trein"));
    ASSERT_TRUE(window->driverConnect(0));
    EXPECT_TRUE(grabbedWithin(*window)) << "the pipeline didn't play again";
}

} // namespace
