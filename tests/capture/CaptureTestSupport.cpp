#include "CaptureTestSupport.h"

#include "platform/BitmapFile.h"

#include <QFile>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

namespace capturetest {

void CaptureTest::TearDown() {
    capture::setRequiredElements({QStringLiteral("appsink")});
    capture::setDriverSource(QString());
    AppTest::TearDown();
}

std::unique_ptr<capture::CaptureWindow> CaptureTest::connectTo(const QString& source) {
    capture::setDriverSource(source);
    auto window = capture::CaptureWindow::create(QStringLiteral("trein"));
    if (window)
        window->driverConnect(0);
    return window;
}

QImage CaptureTest::grabFrame(capture::CaptureWindow& window) {
    if (!window.grabFrame() || !window.saveDib(framePath()))
        return {};
    return platform::loadBitmap(framePath());
}

void CaptureTest::setClock(qint64 ms) {
    clock_.set(QDateTime(QDate(2026, 6, 15), QTime(12, 0, 0)).addMSecs(ms));
}

QString testPattern(const char* pattern, const char* format, int width, int height) {
    return QStringLiteral("gst:videotestsrc pattern=%1 ! video/x-raw,format=%2,width=%3,height=%4")
        .arg(QLatin1String(pattern), QLatin1String(format))
        .arg(width)
        .arg(height);
}

::testing::AssertionResult writeColourVideo(const QString& path,
                                            const std::vector<QColor>& colours) {
    constexpr int W = 64, H = 48, Stride = W * 3;
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return ::testing::AssertionFailure() << "GStreamer doesn't start";
    GError* error = nullptr;
    GstElement* pipeline =
        gst_parse_launch("appsrc name=src format=time "
                         "caps=video/x-raw,format=RGB,width=64,height=48,framerate=1/1 "
                         "! videoconvert ! jpegenc ! avimux ! filesink name=out",
                         &error);
    if (error) {
        auto failure = ::testing::AssertionFailure() << error->message;
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return failure;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(out, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(out);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    for (size_t i = 0; i < colours.size(); ++i) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, Stride * H, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        for (int p = 0; p < W * H; ++p) {
            map.data[3 * p] = guint8(colours[i].red());
            map.data[3 * p + 1] = guint8(colours[i].green());
            map.data[3 * p + 2] = guint8(colours[i].blue());
        }
        gst_buffer_unmap(buffer, &map);
        GST_BUFFER_PTS(buffer) = i * GST_SECOND;
        GST_BUFFER_DURATION(buffer) = GST_SECOND;
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!done)
        return ::testing::AssertionFailure() << "the video file was not written";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isSolid(const QImage& picture, QColor expected, int tolerance) {
    if (picture.isNull())
        return ::testing::AssertionFailure() << "no picture";
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - expected.red()) > tolerance ||
                std::abs(c.green() - expected.green()) > tolerance ||
                std::abs(c.blue() - expected.blue()) > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << "," << y << ") is " << c.red() << "," << c.green()
                       << "," << c.blue() << ", expected " << expected.red() << ","
                       << expected.green() << "," << expected.blue();
        }
    return ::testing::AssertionSuccess();
}

} // namespace capturetest
