// A reconnect takes back a live link that still delivers and makes anew one that doesn't.
#include "CaptureTestSupport.h"

#include "capture/BlockTap.h"
#include "capture/FrameSource.h"
#include "platform/BitmapFile.h"
#include "support/RowName.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QTimer>

using namespace capturetest;
using capture::ParkedLink;
using testsupport::solidPicture;

namespace {

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// Live, as a camera is: its frames come at their own pace, grabbed or not.
QString liveSource(const char* pattern, const char* tail = "") {
    return QStringLiteral("gst:videotestsrc is-live=true pattern=%1 "
                          "! video/x-raw,format=RGB,width=32,height=24%2")
        .arg(QLatin1String(pattern), QLatin1String(tail));
}

std::unique_ptr<capture::CaptureWindow> freshWindow() {
    return capture::CaptureWindow::create(QStringLiteral("trein"));
}

class ReconnectTest : public CaptureTest {
protected:
    void TearDown() override {
        capture::setReconnectGraceMs(capture::DefaultReconnectGraceMs);
        CaptureTest::TearDown();
    }

    // As on a frozen picture: the window lets go of its driver and a fresh one connects.
    static void reconnect(std::unique_ptr<capture::CaptureWindow>& window) {
        window->driverDisconnect();
        auto fresh = freshWindow();
        ASSERT_TRUE(fresh);
        fresh->driverConnect(0);
        window = std::move(fresh);
    }
};

TEST_F(ReconnectTest, ALiveLinkIsTakenBackOnEveryReconnectAndGrabsOn) {
    auto window = connectTo(liveSource("red"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(isSolid(firstFrame(*window), Red, 4));
    const quint64 built = capture::pipelinesBuilt();
    const int open = capture::pipelinesOpen();

    window->driverDisconnect();
    EXPECT_EQ(capture::parkedLink(), ParkedLink::Delivering);
    EXPECT_EQ(capture::pipelinesOpen(), open);

    auto fresh = freshWindow();
    ASSERT_TRUE(fresh->driverConnect(0));
    EXPECT_EQ(capture::parkedLink(), ParkedLink::None);
    EXPECT_EQ(capture::pipelinesBuilt(), built);
    EXPECT_TRUE(isSolid(firstFrame(*fresh), Red, 4));

    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        reconnect(fresh);
        EXPECT_EQ(capture::pipelinesBuilt(), built);
        EXPECT_EQ(capture::pipelinesOpen(), open);
        EXPECT_TRUE(isSolid(firstFrame(*fresh), Red, 4));
    }
}

TEST_F(ReconnectTest, AGrabWhileTheLinkIsParkedLeavesTheFrameFile) {
    auto window = connectTo(liveSource("red"));
    ASSERT_TRUE(window);
    ASSERT_FALSE(firstFrame(*window).isNull());
    writeFrame(solidPicture(8, 8, testsupport::bgr(0, 0, 0)));
    const QByteArray stale = readFile("train.bmp");

    // The pipeline goes on delivering, but not to a window without a driver.
    window->driverDisconnect();
    ASSERT_EQ(capture::parkedLink(), ParkedLink::Delivering);
    EXPECT_FALSE(window->grabFrame());
    EXPECT_FALSE(window->saveDib(framePath()));
    EXPECT_EQ(readFile("train.bmp"), stale);

    auto fresh = freshWindow();
    EXPECT_FALSE(fresh->grabFrame()) << "not connected yet";
    EXPECT_FALSE(fresh->saveDib(framePath()));
    EXPECT_EQ(readFile("train.bmp"), stale);

    // A connect doesn't hand on the frame grabbed before it.
    fresh->driverConnect(0);
    EXPECT_FALSE(fresh->saveDib(framePath()));
    EXPECT_EQ(readFile("train.bmp"), stale);
    EXPECT_TRUE(isSolid(firstFrame(*fresh), Red, 4));
}

TEST_F(ReconnectTest, TheWindowsFrozenPictureReconnectKeepsALiveCameraOpen) {
    writeTimetable("08:00\n");
    capture::setDriverSource(liveSource("red"));
    auto form = createForm();
    ASSERT_TRUE(grabUntilAFrame(*form));
    EXPECT_TRUE(isSolid(platform::loadBitmap(framePath()), Red, 4));
    const quint64 built = capture::pipelinesBuilt();

    writeFrame(solidPicture(8, 8, testsupport::bgr(0, 0, 0)));
    const QByteArray stale = readFile("train.bmp");
    form->disconnect();
    form->grabframe();
    EXPECT_EQ(readFile("train.bmp"), stale);

    form->connect();
    EXPECT_EQ(capture::pipelinesBuilt(), built);
    ASSERT_TRUE(grabUntilAFrame(*form));
    EXPECT_TRUE(isSolid(platform::loadBitmap(framePath()), Red, 4));
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The reason to keep a link: a camera that needs longer than a tick for its first frame would
// never deliver one if every frozen-picture reconnect started it over.
TEST_F(ReconnectTest, ACameraSlowToStartDeliversDespiteAReconnectEveryTick) {
    auto window = connectTo(liveSource("red", " ! identity sleep-time=1500000"));
    ASSERT_TRUE(window);
    const quint64 built = capture::pipelinesBuilt();
    QImage frame = grabFrame(*window);
    for (const QDeadlineTimer deadline(FrameWaitMs); frame.isNull() && !deadline.hasExpired();) {
        reconnect(window);
        frame = grabFrame(*window);
    }
    EXPECT_TRUE(isSolid(frame, Red, 4));
    EXPECT_EQ(capture::pipelinesBuilt(), built);
}

struct StoppedCase {
    const char* name;
    const char* source;
    friend void PrintTo(const StoppedCase& c, std::ostream* os) { *os << c.name; }
};

class StoppedLinkTest : public ReconnectTest, public testing::WithParamInterface<StoppedCase> {};

TEST_P(StoppedLinkTest, IsMadeAnew) {
    // Only the link's own state decides here, not the grace time.
    capture::setReconnectGraceMs(600000);
    auto window = connectTo(QString::fromLatin1(GetParam().source));
    ASSERT_TRUE(window);
    ASSERT_FALSE(firstFrame(*window).isNull());
    const int open = capture::pipelinesOpen();

    window->driverDisconnect();
    // Closed at once if it had already stopped, else parked until it has.
    EXPECT_TRUE(QTest::qWaitFor([] { return capture::parkedLink() != ParkedLink::Delivering; },
                                FrameWaitMs));
    const quint64 built = capture::pipelinesBuilt();

    // Made anew once the back-off's first step, a second, has passed.
    clock_.advance(1);
    auto fresh = freshWindow();
    ASSERT_TRUE(fresh->driverConnect(0));
    EXPECT_EQ(capture::pipelinesBuilt(), built + 1);
    EXPECT_EQ(capture::pipelinesOpen(), open);
    EXPECT_EQ(capture::parkedLink(), ParkedLink::None);
    EXPECT_TRUE(isSolid(firstFrame(*fresh), Red, 4));
}

// Each delivers its first frames, then stops: at its end, with an error, or with no further
// frame for half a minute.
INSTANTIATE_TEST_SUITE_P(
    ALinkThatStoppedDelivering, StoppedLinkTest,
    testing::Values(
        StoppedCase{"Ended", "gst:videotestsrc is-live=true pattern=red num-buffers=5 "
                             "! video/x-raw,format=RGB,width=32,height=24,framerate=10/1"},
        StoppedCase{"Failed", "gst:videotestsrc is-live=true pattern=red "
                              "! video/x-raw,format=RGB,width=32,height=24,framerate=10/1 "
                              "! identity error-after=5"},
        StoppedCase{"Stalled", "gst:videotestsrc is-live=true pattern=red "
                               "! video/x-raw,format=RGB,width=32,height=24,framerate=10/1 "
                               "! videorate drop-only=true ! video/x-raw,framerate=1/30"}),
    testsupport::RowName());

TEST_F(ReconnectTest, AParkedLinkNobodyTakesBackIsClosedAfterTheGraceTime) {
    capture::setReconnectGraceMs(50);
    auto window = connectTo(liveSource("red"));
    ASSERT_TRUE(window);
    ASSERT_FALSE(firstFrame(*window).isNull());
    const int open = capture::pipelinesOpen();

    window->driverDisconnect();
    ASSERT_EQ(capture::parkedLink(), ParkedLink::Delivering);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return capture::parkedLink() == ParkedLink::None; }, FrameWaitMs));
    EXPECT_EQ(capture::pipelinesOpen(), open - 1);

    const quint64 built = capture::pipelinesBuilt();
    auto fresh = freshWindow();
    fresh->driverConnect(0);
    EXPECT_EQ(capture::pipelinesBuilt(), built + 1);
    EXPECT_TRUE(isSolid(firstFrame(*fresh), Red, 4));
}

TEST_F(ReconnectTest, TheApplicationsEndClosesAParkedLink) {
    auto window = connectTo(liveSource("red"));
    ASSERT_TRUE(window);
    const int open = capture::pipelinesOpen();
    window->driverDisconnect();
    ASSERT_EQ(capture::parkedLink(), ParkedLink::Delivering);

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(capture::parkedLink(), ParkedLink::None);
    EXPECT_EQ(capture::pipelinesOpen(), open - 1);
}

TEST_F(ReconnectTest, AnotherDriverIsOpenedAnew) {
    auto window = connectTo(liveSource("red"));
    ASSERT_TRUE(window);
    const int open = capture::pipelinesOpen();
    window->driverDisconnect();
    ASSERT_EQ(capture::parkedLink(), ParkedLink::Delivering);

    capture::setDriverSource(liveSource("blue"));
    EXPECT_EQ(capture::parkedLink(), ParkedLink::None);
    EXPECT_EQ(capture::pipelinesOpen(), open - 1);

    const quint64 built = capture::pipelinesBuilt();
    auto fresh = freshWindow();
    fresh->driverConnect(0);
    EXPECT_EQ(capture::pipelinesBuilt(), built + 1);
    EXPECT_TRUE(isSolid(firstFrame(*fresh), Blue, 4));
}

// A link feeds the tap it was opened for: taken back by a window with that tap, it goes on
// feeding it; a window with another tap (or none) gets a link of its own.
TEST_F(ReconnectTest, AParkedLinkIsTakenBackOnlyWithItsTap) {
    const auto tap = std::make_shared<capture::BlockTap>();
    capture::TapLayout layout;
    layout.points = {QPoint(3, 3)};
    tap->setLayout(layout);
    auto window = connectTo(liveSource("red"), tap);
    ASSERT_TRUE(window);
    ASSERT_FALSE(firstFrame(*window).isNull());
    const quint64 built = capture::pipelinesBuilt();

    window->driverDisconnect();
    window = capture::CaptureWindow::create(QStringLiteral("trein"), tap);
    ASSERT_TRUE(window->driverConnect(0));
    EXPECT_EQ(capture::pipelinesBuilt(), built);
    (void)tap->take();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tap->take().isEmpty(); }, FrameWaitMs));

    for (const std::shared_ptr<capture::BlockTap>& other :
         {std::make_shared<capture::BlockTap>(), std::shared_ptr<capture::BlockTap>()}) {
        SCOPED_TRACE(other ? "another tap" : "no tap");
        const quint64 before = capture::pipelinesBuilt();
        window->driverDisconnect();
        ASSERT_EQ(capture::parkedLink(), ParkedLink::Delivering);
        window = capture::CaptureWindow::create(QStringLiteral("trein"), other);
        ASSERT_TRUE(window->driverConnect(0));
        EXPECT_EQ(capture::pipelinesBuilt(), before + 1);
        EXPECT_TRUE(isSolid(firstFrame(*window), Red, 4));
    }
}

TEST_F(ReconnectTest, OnlyTheLatestDisconnectedLinkIsKept) {
    capture::setDriverSource(liveSource("red"));
    auto first = freshWindow();
    auto second = freshWindow();
    ASSERT_TRUE(first->driverConnect(0));
    ASSERT_TRUE(second->driverConnect(0));
    const int open = capture::pipelinesOpen();
    const quint64 built = capture::pipelinesBuilt();

    first->driverDisconnect();
    second->driverDisconnect();
    EXPECT_EQ(capture::pipelinesOpen(), open - 1);
    EXPECT_EQ(capture::parkedLink(), ParkedLink::Delivering);

    auto fresh = freshWindow();
    fresh->driverConnect(0);
    EXPECT_EQ(capture::pipelinesBuilt(), built);
    EXPECT_EQ(capture::parkedLink(), ParkedLink::None);
    EXPECT_TRUE(isSolid(firstFrame(*fresh), Red, 4));
}

// Replays go on from their place after a reconnect by themselves; a kept pipeline would only
// hold a file open.
enum class Replay { Folder, Video, Demo };

class ReplayTest : public ReconnectTest, public testing::WithParamInterface<Replay> {
protected:
    QString source() {
        switch (GetParam()) {
        case Replay::Folder: {
            const QString folder = dataPath(QStringLiteral("frames"));
            EXPECT_TRUE(QDir().mkpath(folder));
            EXPECT_TRUE(solidPicture(8, 8, testsupport::bgr(9, 9, 9)).save(folder + "/0001.png"));
            return folder;
        }
        case Replay::Video: {
            const QString video = dataPath(QStringLiteral("replay.avi"));
            EXPECT_TRUE(writeColourVideo(video, {QColor(230, 30, 30), QColor(30, 200, 40)}));
            return video;
        }
        case Replay::Demo:
            break;
        }
        return QStringLiteral("demo");
    }
};

TEST_P(ReplayTest, IsNeverKept) {
    const QString replay = source();
    const int open = capture::pipelinesOpen();
    auto window = connectTo(replay);
    ASSERT_TRUE(window);
    ASSERT_FALSE(firstFrame(*window).isNull());
    window->driverDisconnect();
    EXPECT_EQ(capture::parkedLink(), ParkedLink::None);
    EXPECT_EQ(capture::pipelinesOpen(), open);
}

std::string replayName(const testing::TestParamInfo<Replay>& info) {
    const char* const names[] = {"Folder", "Video", "Demo"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Replays, ReplayTest,
                         testing::Values(Replay::Folder, Replay::Video, Replay::Demo), replayName);

} // namespace
