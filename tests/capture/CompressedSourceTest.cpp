// Compressed cameras: Motion JPEG stays compressed until the grab, H.264 is decoded by
// GStreamer (in hardware when it can), and a missing decoder is named.
#include "CaptureTestSupport.h"
#include "MjpegHttpServer.h"

#include "capture/FrameSource.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QTest>
#include <atomic>
#include <gst/gst.h>

using namespace capturetest;

namespace {

const std::vector<QColor> colours = {QColor(230, 30, 30), QColor(30, 200, 40), QColor(40, 40, 220)};

class CompressedSourceTest : public CaptureTest {
protected:
    QString h264Video() {
        const QString path = dataPath(QStringLiteral("passing trains.mp4"));
        EXPECT_TRUE(writeVideo(path, colours, QSize(96, 64), H264Mp4));
        return path;
    }
    ElementsMade made_;
};

// The sink holds each frame as the camera compressed it; only the grab decodes, so the 29 of
// every 30 frames that nobody grabs cost no decoding at all.
TEST_F(CompressedSourceTest, MotionJpegIsDecodedOnlyAtTheGrab) {
    const QString path = dataPath(QStringLiteral("mjpeg.avi"));
    ASSERT_TRUE(writeVideo(path, colours, QSize(96, 64), MotionJpegAvi));
    made_.clear();
    setClock(0);
    auto window = connectTo(path);
    ASSERT_TRUE(window);
    const QImage frame = firstFrame(*window);
    EXPECT_EQ(frame.size(), QSize(96, 64));
    EXPECT_TRUE(isSolid(frame, colours[0], 10));
    EXPECT_TRUE(made_.names().contains(QStringLiteral("avidemux")));
    EXPECT_EQ(made_.decoders(), QStringList())
        << made_.names().join(QLatin1Char(' ')).toStdString();
}

// An IP camera's Motion JPEG over HTTP, from a server on this machine.
TEST_F(CompressedSourceTest, MotionJpegOverHttpIsGrabbedWithoutADecoder) {
    QImage green(80, 60, QImage::Format_RGB32);
    green.fill(QColor(30, 200, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(green.save(&buffer, "JPEG", 90));
    MjpegHttpServer camera(jpeg);
    ASSERT_FALSE(camera.url().isEmpty());

    auto window = connectTo(camera.url());
    ASSERT_TRUE(window);
    const QImage frame = firstFrame(*window);
    EXPECT_EQ(frame.size(), QSize(80, 60));
    EXPECT_TRUE(isSolid(frame, QColor(30, 200, 40), 10));
    EXPECT_GE(camera.clientsServed(), 1);
    EXPECT_TRUE(made_.names().contains(QStringLiteral("multipartdemux")));
    EXPECT_EQ(made_.decoders(), QStringList())
        << made_.names().join(QLatin1Char(' ')).toStdString();
}

// H.264 must be decoded frame by frame; GStreamer does it, and the grab converts one of them.
TEST_F(CompressedSourceTest, H264IsDecodedByGStreamer) {
    const QString path = h264Video();
    made_.clear();
    auto window = connectTo(path);
    ASSERT_TRUE(window);
    const QImage frame = firstFrame(*window);
    EXPECT_EQ(frame.size(), QSize(96, 64));
    EXPECT_TRUE(isSolid(frame, colours[0], 12));
    EXPECT_EQ(made_.decoders().size(), 1) << made_.names().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(capture::missingPlugin().isEmpty());
    // The decoder gives 4:2:0, a format the grab converts itself: GStreamer's converter lets
    // the frames pass untouched.
    const std::vector<GstElement*> converters = made_.madeBy("videoconvert");
    ASSERT_EQ(converters.size(), 1u);
    EXPECT_TRUE(passesThrough(converters[0]));
    for (GstElement* converter : converters)
        gst_object_unref(converter);
}

// A 10-bit stream decodes to a format the grab doesn't convert: GStreamer's converter turns it
// into one it does, so every stream GStreamer decodes gives a picture.
TEST_F(CompressedSourceTest, ATenBitH264StreamGivesAPicture) {
    const QString path = dataPath(QStringLiteral("ten bit.mp4"));
    ASSERT_TRUE(writeVideo(path, colours, QSize(96, 64),
                           "video/x-raw,format=I420_10LE ! x264enc ! mp4mux"));
    made_.clear();
    auto window = connectTo(path);
    ASSERT_TRUE(window);
    const QImage frame = firstFrame(*window);
    EXPECT_EQ(frame.size(), QSize(96, 64));
    EXPECT_TRUE(isSolid(frame, colours[0], 12));
    const std::vector<GstElement*> converters = made_.madeBy("videoconvert");
    ASSERT_EQ(converters.size(), 1u);
    EXPECT_FALSE(passesThrough(converters[0]));
    for (GstElement* converter : converters)
        gst_object_unref(converter);
}

// A frame as a hostile or broken network camera may send it: cut short, or a few hundred bytes
// that claim 8192 x 8192 pixels. Neither is ever taken for a picture: every grab fails, the
// frame file stays as it was, and the camera's state says why.
TEST_F(CompressedSourceTest, ACameraSendingDamagedFramesGivesNoPicture) {
    const auto jpegOf = [](QSize size) {
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, "JPEG", 90));
        return bytes;
    };
    QByteArray huge = jpegOf(QSize(16, 16));
    const qsizetype sof = huge.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    huge.replace(sof + 5, 4, QByteArray("\x20\x00\x20\x00", 4)); // 8192 x 8192
    const QByteArray cut = jpegOf(QSize(1280, 720));
    struct Case {
        const char* name;
        QByteArray frame;
    } const cases[] = {
        {"CutAtSixtyPercent", cut.left(cut.size() * 6 / 10)},
        {"ClaimingEightThousandSquared", huge},
    };
    const QString refused = QStringLiteral("the camera sent a frame that could not be used");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MjpegHttpServer camera(c.frame);
        ASSERT_FALSE(camera.url().isEmpty());
        writeFile("train.bmp", "an earlier frame");
        auto window = connectTo(camera.url());
        ASSERT_TRUE(window);
        // Each grab waits its bounded time for a frame; the frames come, and are refused.
        bool grabbed = false;
        for (const QDeadlineTimer deadline(FrameWaitMs);
             !grabbed && capture::linkProblem() != refused && !deadline.hasExpired();)
            grabbed = !grabFrame(*window).isNull();
        EXPECT_FALSE(grabbed) << "a damaged frame was taken as a picture";
        EXPECT_EQ(capture::linkProblem(), refused);
        EXPECT_FALSE(window->grabFrame());
        EXPECT_EQ(readFile("train.bmp"), "an earlier frame");
        EXPECT_GE(camera.clientsServed(), 1);
    }
    EXPECT_TRUE(boxes_.boxes.empty());
}

// Without an H.264 decoder there is no picture, and GStreamer's own words name what is missing,
// for the program to show. The next driver starts with a clean slate.
TEST_F(CompressedSourceTest, AMissingDecoderIsNamed) {
    const QString path = h264Video();
    H264Decoders decoders;
    ASSERT_TRUE(decoders.any());
    decoders.hide();

    auto window = connectTo(path);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->grabFrame());
    EXPECT_TRUE(QTest::qWaitFor([] { return !capture::missingPlugin().isEmpty(); }, FrameWaitMs));
    EXPECT_TRUE(capture::missingPlugin().contains(QStringLiteral("H.264")))
        << capture::missingPlugin().toStdString();
    EXPECT_TRUE(boxes_.boxes.empty());

    capture::setDriverSource(testPattern("red", "RGB", 16, 16));
    EXPECT_TRUE(capture::missingPlugin().isEmpty());
}

} // namespace

// A hardware decoder as a plugin would register one where a device can run it: here a bin around
// the software decoder, ranked low, as some plugins rank theirs.
namespace {

struct TestHardwareDecoder {
    GstBin parent;
};
struct TestHardwareDecoderClass {
    GstBinClass parent_class;
};
std::atomic<int> hardwareDecodersMade{0};

G_DEFINE_TYPE(TestHardwareDecoder, test_hardware_decoder, GST_TYPE_BIN)

GstStaticPadTemplate hardwareSink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(
        "video/x-h264, alignment=(string)au, stream-format=(string){ avc, byte-stream }"));
GstStaticPadTemplate hardwareSource =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));

void test_hardware_decoder_class_init(TestHardwareDecoderClass* klass) {
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Test hardware H.264 decoder",
                                          "Codec/Decoder/Video/Hardware",
                                          "Stands in for a VA-API or V4L2 decoder", "spoorwacht");
    gst_element_class_add_static_pad_template(element, &hardwareSink);
    gst_element_class_add_static_pad_template(element, &hardwareSource);
}

void test_hardware_decoder_init(TestHardwareDecoder* self) {
    ++hardwareDecodersMade;
    GstElement* inner = gst_element_factory_make("avdec_h264", nullptr);
    if (!inner)
        return;
    gst_bin_add(GST_BIN(self), inner);
    for (auto [name, tmpl] : {std::pair{"sink", &hardwareSink}, {"src", &hardwareSource}}) {
        GstPad* target = gst_element_get_static_pad(inner, name);
        gst_element_add_pad(
            GST_ELEMENT(self),
            gst_ghost_pad_new_from_template(name, target, gst_static_pad_template_get(tmpl)));
        gst_object_unref(target);
    }
}

} // namespace

TEST_F(CompressedSourceTest, AHardwareDecoderIsTakenBeforeTheSoftwareOne) {
    const QString path = h264Video();
    GstElementFactory* software = gst_element_factory_find("avdec_h264");
    if (!software)
        GTEST_SKIP() << "no software H.264 decoder to wrap";
    static const bool registered = gst_element_register(
        nullptr, "spoorwachttesthwh264dec", GST_RANK_MARGINAL, test_hardware_decoder_get_type());
    ASSERT_TRUE(registered);
    GstPluginFeature* hardware =
        GST_PLUGIN_FEATURE(gst_element_factory_find("spoorwachttesthwh264dec"));
    gst_plugin_feature_set_rank(hardware, GST_RANK_MARGINAL);

    capture::preferHardwareDecoders();
    EXPECT_GT(gst_plugin_feature_get_rank(hardware),
              gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(software)));

    const int before = hardwareDecodersMade;
    auto window = connectTo(path);
    ASSERT_TRUE(window);
    EXPECT_TRUE(isSolid(firstFrame(*window), colours[0], 12));
    EXPECT_GT(hardwareDecodersMade - before, 0);
    EXPECT_TRUE(made_.names().contains(QStringLiteral("spoorwachttesthwh264dec")));

    // Out of the way of the other tests.
    window.reset();
    capture::setDriverSource(QString());
    gst_plugin_feature_set_rank(hardware, GST_RANK_NONE);
    gst_object_unref(hardware);
    gst_object_unref(software);
}
