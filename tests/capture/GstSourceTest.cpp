// The capture library over real GStreamer pipelines: test patterns, a video file, sources that
// can't be reached.
#include "CaptureTestSupport.h"
#include "support/RowName.h"

#include <QDeadlineTimer>
#include <QUrl>

using namespace capturetest;

namespace {

class GstSourceTest : public CaptureTest {};

struct PatternCase {
    const char* format;
    const char* pattern;
    int width, height;
    QColor expected;
};

// Raw formats the converter has to turn into RGB, and odd sizes whose rows need padding. The
// YUV rows come back within a few steps of the RGB the test source painted.
const PatternCase patternCases[] = {
    {"RGB", "red", 64, 48, QColor(255, 0, 0)},
    {"BGR", "black", 17, 9, QColor(0, 0, 0)},
    {"BGRx", "green", 64, 48, QColor(0, 255, 0)},
    {"I420", "red", 64, 48, QColor(255, 0, 0)},
    {"I420", "blue", 75, 33, QColor(0, 0, 255)},
    {"YUY2", "green", 62, 40, QColor(0, 255, 0)},
    {"NV12", "white", 320, 240, QColor(255, 255, 255)},
};

TEST_F(GstSourceTest, APipelineGrabsItsOwnPixelsAtItsOwnSize) {
    for (const PatternCase& c : patternCases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.pattern);
        auto window = connectTo(testPattern(c.pattern, c.format, c.width, c.height));
        ASSERT_TRUE(window);
        const QImage frame = firstFrame(*window);
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame.size(), QSize(c.width, c.height));
        EXPECT_TRUE(isSolid(frame, c.expected, 6));
    }
}

// The formats the grab converts itself pass GStreamer's converter untouched (it stands in the
// pipeline in passthrough, costing nothing); any other raw format a pipeline gives, ten bits
// or sixteen, is converted there into one of them and still gives a picture.
TEST_F(GstSourceTest, OnlyFormatsTheGrabLacksAreConvertedByGStreamer) {
    // The test source's white in grey is video-range luma, passed on as it is.
    const QColor Grey235(235, 235, 235);
    struct Case {
        const char* format;
        const char* pattern;
        QColor expected;
        bool converted;
    } const cases[] = {
        {"RGB", "red", QColor(255, 0, 0), false},
        {"I420", "red", QColor(255, 0, 0), false},
        {"YUY2", "green", QColor(0, 255, 0), false},
        {"NV12", "blue", QColor(0, 0, 255), false},
        {"BGRx", "red", QColor(255, 0, 0), false},
        {"GRAY8", "white", Grey235, false},
        {"I420_10LE", "red", QColor(255, 0, 0), true},
        {"Y444_10LE", "blue", QColor(0, 0, 255), true},
        {"P010_10LE", "green", QColor(0, 255, 0), true},
        {"GRAY16_LE", "white", Grey235, true},
        {"RGB16", "red", QColor(255, 0, 0), true},
    };
    ElementsMade made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        made.clear();
        auto window = connectTo(testPattern(c.pattern, c.format, 32, 24));
        ASSERT_TRUE(window);
        EXPECT_TRUE(isSolid(firstFrame(*window), c.expected, 8));
        const std::vector<GstElement*> converters = made.madeBy("videoconvert");
        ASSERT_EQ(converters.size(), 1u);
        EXPECT_EQ(passesThrough(converters[0]), !c.converted);
        for (GstElement* converter : converters)
            gst_object_unref(converter);
    }
}

TEST_F(GstSourceTest, CapsAreReadAfreshAfterAReconnect) {
    auto window = connectTo(testPattern("red", "RGB", 64, 48));
    ASSERT_TRUE(window);
    EXPECT_TRUE(isSolid(firstFrame(*window), QColor(255, 0, 0), 4));

    // Same window, the driver now delivers another format at another size.
    ASSERT_TRUE(window->driverDisconnect());
    capture::setDriverSource(testPattern("blue", "I420", 32, 24));
    ASSERT_TRUE(window->driverConnect(0));
    const QImage frame = firstFrame(*window);
    EXPECT_EQ(frame.size(), QSize(32, 24));
    EXPECT_TRUE(isSolid(frame, QColor(0, 0, 255), 4));
}

TEST_F(GstSourceTest, SavingNeedsAFrameGrabbedSinceConnecting) {
    const QByteArray before = "not touched";
    writeFile("train.bmp", before);
    auto window = connectTo(testPattern("red", "RGB", 16, 16));
    ASSERT_TRUE(window);

    EXPECT_FALSE(window->saveDib(framePath())) << "nothing grabbed yet";
    EXPECT_EQ(readFile("train.bmp"), before);

    bool grabbed = window->grabFrame();
    for (const QDeadlineTimer deadline(FrameWaitMs); !grabbed && !deadline.hasExpired();)
        grabbed = window->grabFrame();
    ASSERT_TRUE(grabbed);
    EXPECT_TRUE(window->saveDib(framePath()));
    EXPECT_NE(readFile("train.bmp"), before);

    // A reconnect empties the buffer again.
    writeFile("train.bmp", before);
    window->driverDisconnect();
    window->driverConnect(0);
    EXPECT_FALSE(window->saveDib(framePath()));
    EXPECT_EQ(readFile("train.bmp"), before);
}

TEST_F(GstSourceTest, UnreachableSourcesFailQuietlyAndLeaveTheFrameFile) {
    const QString missingVideo = dataPath(QStringLiteral("missing.avi"));
    const QString notAVideo = dataPath(QStringLiteral("notes.avi"));
    writeFile(QStringLiteral("notes.avi"), "this is not a video");
    const QString sources[] = {
        QStringLiteral("/dev/spoorwacht-no-such-camera"),
        missingVideo,
        QUrl::fromLocalFile(missingVideo).toString(),
        notAVideo,
        QStringLiteral("gst:no-such-element-anywhere"),
        // The last element doesn't yield raw video.
        QStringLiteral("gst:videotestsrc ! jpegenc"),
        // Raw video that ends at once.
        QStringLiteral("gst:videotestsrc num-buffers=0 ! video/x-raw,format=RGB"),
    };
    const QByteArray frameBytes = "an earlier frame";
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        writeFile("train.bmp", frameBytes);
        auto window = connectTo(source);
        ASSERT_TRUE(window) << "the capture window is created without any driver";
        EXPECT_FALSE(window->grabFrame());
        EXPECT_FALSE(window->saveDib(framePath()));
        EXPECT_EQ(readFile("train.bmp"), frameBytes);
        EXPECT_NO_THROW(window->driverDisconnect());
        EXPECT_NO_THROW(window->driverDisconnect());
    }
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(GstSourceTest, OnlyDriverZeroExists) {
    capture::setDriverSource(testPattern("red", "RGB", 8, 8));
    auto window = capture::CaptureWindow::create(QStringLiteral("trein"));
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->driverConnect(1));
    EXPECT_FALSE(window->grabFrame());
}

// Frame i shows colours[i] from second i to i + 1.
const std::vector<QColor> videoColours = {
    QColor(230, 30, 30),   QColor(30, 200, 40), QColor(40, 40, 220),
    QColor(240, 240, 240), QColor(15, 15, 15),  QColor(240, 220, 30),
};

struct VideoCase {
    const char* name;
    bool asUri;
};

class VideoReplayTest : public CaptureTest, public ::testing::WithParamInterface<VideoCase> {
protected:
    QString source() {
        const QString path = dataPath(QStringLiteral("passing trains.avi"));
        EXPECT_TRUE(writeColourVideo(path, videoColours));
        return GetParam().asUri ? QUrl::fromLocalFile(path).toString() : path;
    }
};

TEST_P(VideoReplayTest, PlaysOnFromWhereItWasAcrossReconnectsAndEnds) {
    setClock(0);
    auto window = connectTo(source());
    ASSERT_TRUE(window);
    EXPECT_TRUE(isSolid(firstFrame(*window), videoColours[0], 10));

    // Disconnected for three seconds, as a camera's picture it has gone on meanwhile.
    window->driverDisconnect();
    setClock(3000);
    window->driverConnect(0);
    EXPECT_TRUE(isSolid(firstFrame(*window), videoColours[3], 10));

    // A fresh window (a reconnect on a frozen picture) goes on from there, not from the start.
    window = capture::CaptureWindow::create(QStringLiteral("trein"));
    setClock(4000);
    window->driverConnect(0);
    EXPECT_TRUE(isSolid(firstFrame(*window), videoColours[4], 10));

    // Past its end every grab fails and the frame file stays as it was.
    window->driverDisconnect();
    setClock(10000);
    window->driverConnect(0);
    const QByteArray lastFrame = readFile("train.bmp");
    EXPECT_FALSE(window->grabFrame());
    EXPECT_FALSE(window->saveDib(framePath()));
    EXPECT_EQ(readFile("train.bmp"), lastFrame);

    // Setting the driver anew starts the replay from its beginning.
    capture::setDriverSource(capture::driverSource());
    window->driverConnect(0);
    EXPECT_TRUE(isSolid(firstFrame(*window), videoColours[0], 10));
}

INSTANTIATE_TEST_SUITE_P(Sources, VideoReplayTest,
                         ::testing::Values(VideoCase{"Path", false}, VideoCase{"FileUri", true}),
                         testsupport::RowName());

} // namespace
