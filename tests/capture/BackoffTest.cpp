// Gentle reconnects: a source that fails is opened anew after 1, 2, 4, 8, 16 and then every 30
// seconds, however often the frozen-picture reconnect asks, and is taken as soon as it delivers.
#include "CaptureTestSupport.h"

#include "capture/FrameSource.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace capturetest;
using testsupport::solidPicture;

namespace {

// A port on 127.0.0.1 that nobody listens on: bound for a moment to be given one, then let go.
int closedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

class BackoffTest : public CaptureTest {
protected:
    // One scan tick on a frozen picture, a second after the last: grab, then the disconnect and
    // connect of a fresh window. Returns whether the grab gave a frame. A pipeline fails on
    // GStreamer's threads: with awaitFailure, a link made anew is given time to say so before
    // the next tick looks.
    bool tick(std::unique_ptr<capture::CaptureWindow>& window, bool awaitFailure = false) {
        clock_.advance(1);
        const bool grabbed = window->grabFrame();
        window->driverDisconnect();
        const quint64 attempts = capture::linkAttempts();
        const quint64 noted = capture::linkProblemsNoted();
        window = capture::CaptureWindow::create(QStringLiteral("trein"));
        window->driverConnect(0);
        if (awaitFailure && capture::linkAttempts() != attempts)
            (void)QTest::qWaitFor([&] { return capture::linkProblemsNoted() != noted; },
                                  FrameWaitMs);
        return grabbed;
    }
};

struct FailingCase {
    const char* name;
    // The source, given the test's data folder.
    QString (*source)(const QString& folder);
    friend void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }
};

class FailingSourceTest : public BackoffTest, public ::testing::WithParamInterface<FailingCase> {};

// Seventy ticks of a second each: the link is made at the start and anew 1, 3, 7, 15, 31 and
// 61 seconds later, whatever the source, and the reconnects in between neither hang nor open
// a box.
TEST_P(FailingSourceTest, IsOpenedAnewAtEachStepOfTheBackOff) {
    const quint64 before = capture::linkAttempts();
    auto window = connectTo(GetParam().source(dataPath(QString())));
    ASSERT_TRUE(window);
    QList<int> attemptsAt{0};
    quint64 seen = capture::linkAttempts();
    ASSERT_EQ(seen, before + 1);
    for (int second = 1; second <= 70; ++second) {
        EXPECT_FALSE(tick(window, true)) << "second " << second;
        if (capture::linkAttempts() != seen) {
            EXPECT_EQ(capture::linkAttempts(), seen + 1) << "second " << second;
            seen = capture::linkAttempts();
            attemptsAt << second;
        }
    }
    EXPECT_EQ(attemptsAt, (QList<int>{0, 1, 3, 7, 15, 31, 61}));
    EXPECT_FALSE(capture::linkProblem().isEmpty());
    EXPECT_TRUE(boxes_.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FailingSourceTest,
    ::testing::Values(
        FailingCase{"PipelineThatErrors",
                    [](const QString&) {
                        // Fails on its first frame, before passing it on.
                        return QStringLiteral(
                            "gst:videotestsrc is-live=true ! video/x-raw,"
                            "format=RGB,width=8,height=8 ! identity error-after=1");
                    }},
        FailingCase{"RtspUrlNobodyServes",
                    [](const QString&) {
                        return QStringLiteral("rtsp://127.0.0.1:%1/camera").arg(closedPort());
                    }},
        FailingCase{"MissingFolder",
                    [](const QString& folder) { return folder + QStringLiteral("/gone"); }},
        FailingCase{"MissingVideoDevice",
                    [](const QString& folder) {
                        return QStringLiteral("gst:v4l2src device=%1/video0").arg(folder);
                    }}),
    testsupport::RowName());

// A replay folder that runs dry and fills again: the pictures added are taken at the very next
// grab, not at the back-off's next step, and the steps start over.
TEST_F(BackoffTest, AFolderThatFillsAgainIsTakenAtOnce) {
    const QString folder = dataPath(QStringLiteral("frames"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(solidPicture(8, 8, testsupport::bgr(200, 0, 0)).save(folder + "/0001.png"));
    auto window = connectTo(folder);
    ASSERT_TRUE(window);
    EXPECT_TRUE(tick(window));
    for (int second = 0; second < 20; ++second)
        EXPECT_FALSE(tick(window));
    EXPECT_EQ(capture::linkProblem(), QStringLiteral("no new picture in the folder"));

    // Between two steps of the back-off (the last attempt 15 s in, the next at 31).
    ASSERT_TRUE(solidPicture(8, 8, testsupport::bgr(0, 0, 200)).save(folder + "/0002.png"));
    const quint64 attempts = capture::linkAttempts();
    clock_.advance(1);
    ASSERT_TRUE(window->grabFrame());
    EXPECT_EQ(capture::linkAttempts(), attempts);
    EXPECT_TRUE(capture::linkProblem().isEmpty());
}

// A video device that appears later is opened at the next step: v4l2src, given a path that
// doesn't exist, can't identify the device; once a file stands there (no camera here, so a
// plain file) it finds that this isn't one. Its new complaint shows the path was tried again.
TEST_F(BackoffTest, ADevicePathThatAppearsIsTriedAtTheNextStep) {
    const QString device = dataPath(QStringLiteral("video0"));
    auto window = connectTo(QStringLiteral("gst:v4l2src device=%1").arg(device));
    ASSERT_TRUE(window);
    for (int second = 0; second < 5; ++second)
        tick(window, true);
    EXPECT_TRUE(capture::linkProblem().startsWith(QStringLiteral("Cannot identify device")))
        << capture::linkProblem().toStdString();

    // Five seconds in, the next step comes at seven.
    writeFile(QStringLiteral("plain"), QByteArray(4096, '\0'));
    ASSERT_TRUE(QFile::link(dataPath(QStringLiteral("plain")), device));
    tick(window, true);
    EXPECT_TRUE(capture::linkProblem().startsWith(QStringLiteral("Cannot identify device")));
    tick(window, true);
    EXPECT_TRUE(capture::linkProblem().contains(QStringLiteral("isn't a device")))
        << capture::linkProblem().toStdString();
}

// A frame starts the steps over: after forty seconds of failures the next step would be 30 s
// away, but a link that fails after delivering a frame is made anew a second later.
TEST_F(BackoffTest, AFrameStartsTheStepsOver) {
    const QString folder = dataPath(QStringLiteral("frames"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto window = connectTo(folder);
    ASSERT_TRUE(window);
    for (int second = 0; second < 40; ++second)
        tick(window);
    ASSERT_TRUE(solidPicture(8, 8, testsupport::bgr(9, 9, 9)).save(folder + "/0001.png"));
    ASSERT_TRUE(tick(window));

    const quint64 attempts = capture::linkAttempts();
    EXPECT_FALSE(tick(window));
    EXPECT_EQ(capture::linkAttempts(), attempts + 1);
}

} // namespace
