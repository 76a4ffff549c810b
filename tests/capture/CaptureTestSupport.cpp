/*
 * Helpers shared by the capture tests: they connect a window to a chosen source, grab frames
 * through the bitmap file on disk, write small video files with GStreamer, and observe or steer
 * which elements its pipelines use. A test sets the driver source first, connects, then grabs
 * until a frame arrives or a deadline passes. The record of created elements is one per process,
 * filled by a signal hook from whichever thread adds an element and guarded by a mutex. Decoder
 * ranks are also process-wide, so the object that changes them puts them back when destroyed.
 */
#include "CaptureTestSupport.h"

#include "platform/BitmapFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <deque>
#include <gst/app/gstappsrc.h>
#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

namespace capturetest {

// The capture settings are free functions that outlive the fixture, so they are reset here, before
// the base class tears down, to keep one test's source from reaching the next.
void CaptureTest::TearDown() {
    capture::setRequiredElements({QStringLiteral("appsink")});
    capture::setDriverSource(QString());
    capture::setFrameSize({});
    AppTest::TearDown();
}

std::unique_ptr<capture::CaptureWindow>
CaptureTest::connectTo(const QString& source, std::shared_ptr<capture::BlockTap> tap) {
    // The source must be set before driverConnect. That call's result isn't passed on, so a
    // non-null window doesn't prove that the link was made.
    capture::setDriverSource(source);
    auto window = capture::CaptureWindow::create(QStringLiteral("trein"), std::move(tap));
    if (window)
        window->driverConnect(0);
    return window;
}

QImage CaptureTest::grabFrame(capture::CaptureWindow& window) {
    // The short circuit matters: after a failed grab or save, the file may still hold an older
    // picture, which must not be returned as a new frame.
    if (!window.grabFrame() || !window.saveDib(framePath()))
        return {};
    return platform::loadBitmap(framePath());
}

QImage CaptureTest::firstFrame(capture::CaptureWindow& window) {
    // Each failed grab has waited its bounded time already.
    QImage frame = grabFrame(window);
    for (const QDeadlineTimer deadline(FrameWaitMs); frame.isNull() && !deadline.hasExpired();)
        frame = grabFrame(window);
    return frame;
}

::testing::AssertionResult CaptureTest::grabUntilAFrame(TForm1& form) {
    // The window is asked rather than the file, which may hold a picture from before. The window
    // is null when connecting failed.
    const auto holdsAFrame = [&form] {
        return form.captureWindow() && !form.captureWindow()->frame().isNull();
    };
    // One grab is made unconditionally, so that a frame the window already held doesn't end the
    // wait before anything was grabbed.
    form.grabframe();
    for (const QDeadlineTimer deadline(FrameWaitMs); !holdsAFrame() && !deadline.hasExpired();)
        form.grabframe();
    if (!holdsAFrame())
        return ::testing::AssertionFailure() << "no frame came within " << FrameWaitMs << " ms";
    return ::testing::AssertionSuccess();
}

void CaptureTest::setClock(qint64 ms) {
    // Times count from noon on a fixed day: setClock(1500) gives 12:00:01.500.
    clock_.set(QDateTime(QDate(2026, 6, 15), QTime(12, 0, 0)).addMSecs(ms));
}

QString testPattern(const char* pattern, const char* format, int width, int height) {
    return QStringLiteral("gst:videotestsrc pattern=%1 ! video/x-raw,format=%2,width=%3,height=%4")
        .arg(QLatin1String(pattern), QLatin1String(format))
        .arg(width)
        .arg(height);
}

::testing::AssertionResult writeVideo(const QString& path, const std::vector<QColor>& colours,
                                      QSize size, const char* encodeAndMux) {
    // Rows of GStreamer's RGB format are padded to a multiple of 4 bytes: width 5 needs 15 bytes
    // and gets 16, width 64 needs exactly 192.
    const int width = size.width(), height = size.height(), stride = (width * 3 + 3) / 4 * 4;
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return ::testing::AssertionFailure() << "GStreamer doesn't start";
    GError* error = nullptr;
    const QByteArray description =
        QStringLiteral("appsrc name=src format=time "
                       "caps=video/x-raw,format=RGB,width=%1,height=%2,framerate=1/1 "
                       "! videoconvert ! %3 ! filesink name=out")
            .arg(QString::number(width), QString::number(height), QLatin1String(encodeAndMux))
            .toUtf8();
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    // gst_parse_launch can set an error and still return a pipeline, so both are released. The
    // message is copied into the failure before the error is freed.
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
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(stride) * height, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                guint8* pixel = map.data + y * stride + 3 * x;
                pixel[0] = guint8(colours[i].red());
                pixel[1] = guint8(colours[i].green());
                pixel[2] = guint8(colours[i].blue());
            }
        gst_buffer_unmap(buffer, &map);
        // One second per frame, matching framerate=1/1 in the caps: the third colour (i = 2) is
        // shown from 2 s to 3 s.
        GST_BUFFER_PTS(buffer) = i * GST_SECOND;
        GST_BUFFER_DURATION(buffer) = GST_SECOND;
        // The push takes ownership of the buffer, so it is not unreferenced here.
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    GstBus* bus = gst_element_get_bus(pipeline);
    // End of stream reaches the bus only once the sink has handled everything, so the file is
    // complete by then. After 30 seconds without either message this returns null, which counts as
    // failure.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    // An element must be in the NULL state before its last reference is dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!done)
        return ::testing::AssertionFailure() << "the video file was not written";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult writeColourVideo(const QString& path,
                                            const std::vector<QColor>& colours) {
    return writeVideo(path, colours, QSize(64, 48), MotionJpegAvi);
}

// Remembers each decoder that accepts H.264 with its present rank, which is what putBack restores,
// so construct this while the ranks are as they should end up. The extra reference keeps a factory
// valid after the list is freed.
H264Decoders::H264Decoders() {
    gst_init(nullptr, nullptr);
    GList* all =
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    GstCaps* h264 = gst_caps_from_string("video/x-h264");
    for (GList* item = all; item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        if (gst_element_factory_can_sink_any_caps(factory, h264))
            ranks_.emplace_back(GST_PLUGIN_FEATURE(gst_object_ref(factory)),
                                gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)));
    }
    gst_caps_unref(h264);
    gst_plugin_feature_list_free(all);
}

H264Decoders::~H264Decoders() {
    // Ranks are restored while the references are still held; only then are the features released.
    putBack();
    for (auto& [feature, rank] : ranks_)
        gst_object_unref(feature);
}

void H264Decoders::putBack() {
    for (auto& [feature, rank] : ranks_)
        gst_plugin_feature_set_rank(feature, rank);
}

// Automatic plugging passes over decoders of rank NONE, though they can still be created by name.
void H264Decoders::hide() {
    for (auto& [feature, rank] : ranks_)
        gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
}

namespace {

// Guards both containers below, which grow and are cleared together so that index i means the same
// element in each.
QMutex madeLock;
QStringList made;
// Beside each name: the element, without keeping it alive.
std::deque<GWeakRef> madeElements;

// Runs for each element added to a bin; values[0] is the bin and values[1] the element. Returning
// TRUE keeps the hook installed, FALSE would remove it.
gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2)
        return TRUE;
    auto* element = GST_ELEMENT(g_value_get_object(&values[1]));
    if (GstElementFactory* factory = gst_element_get_factory(element)) {
        const QMutexLocker lock(&madeLock);
        made << QString::fromUtf8(GST_OBJECT_NAME(factory));
        // A GWeakRef must stay at its address once initialised. Appending to a deque leaves
        // existing entries in place, where a vector could move them.
        g_weak_ref_init(&madeElements.emplace_back(), element);
    }
    return TRUE;
}

} // namespace

ElementsMade::ElementsMade() {
    // The hook is installed once per process and stays. Two of these objects alive together would
    // share one record, and making or destroying either empties it.
    static const bool hooked = [] {
        gst_init(nullptr, nullptr);
        // Referencing the class makes sure its signals are registered, without which the lookup
        // below could find nothing.
        g_type_class_unref(g_type_class_ref(GST_TYPE_BIN));
        g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0,
                                   onElementAdded, nullptr, nullptr);
        return true;
    }();
    (void)hooked;
    clear();
}

QStringList ElementsMade::names() const {
    const QMutexLocker lock(&madeLock);
    return made;
}

QStringList ElementsMade::decoders() const {
    QStringList found;
    // names() returns a copy, so the lock is not held during the registry lookups. A decoder made
    // twice is listed twice.
    for (const QString& name : names()) {
        GstElementFactory* factory = gst_element_factory_find(name.toUtf8().constData());
        if (!factory)
            continue;
        // These two bins are classed as decoders too, but only choose and wrap the real ones, so
        // they are left out.
        if (gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER) &&
            name != QLatin1String("decodebin") && name != QLatin1String("uridecodebin"))
            found << name;
        gst_object_unref(factory);
    }
    return found;
}

ElementsMade::~ElementsMade() {
    clear();
}

// g_weak_ref_get gives a new strong reference, or null if the element is gone. The caller must
// therefore unreference each element returned.
std::vector<GstElement*> ElementsMade::madeBy(const char* factory) const {
    std::vector<GstElement*> found;
    const QMutexLocker lock(&madeLock);
    for (qsizetype i = 0; i < made.size(); ++i)
        if (made[i] == QLatin1String(factory))
            if (gpointer element = g_weak_ref_get(&madeElements[size_t(i)]))
                found.push_back(GST_ELEMENT(element));
    return found;
}

void ElementsMade::clear() {
    const QMutexLocker lock(&madeLock);
    made.clear();
    // Each weak reference is cleared before its memory goes, since GObject would otherwise still
    // write to it when the element dies.
    for (GWeakRef& element : madeElements)
        g_weak_ref_clear(&element);
    madeElements.clear();
}

bool passesThrough(GstElement* converter) {
    // The type check comes first, so an element that isn't a base transform gives false instead of
    // an invalid cast.
    return GST_IS_BASE_TRANSFORM(converter) &&
           gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(converter));
}

::testing::AssertionResult isSolid(const QImage& picture, QColor expected, int tolerance) {
    // Without this check a null picture would pass, having no pixels to compare.
    if (picture.isNull())
        return ::testing::AssertionFailure() << "no picture";
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The tolerance applies to each channel and is inclusive: with 255 expected and a
            // tolerance of 4, 251 passes and 250 fails.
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
