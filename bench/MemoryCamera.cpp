#include "MemoryCamera.h"

#include <atomic>
#include <chrono>
#include <gst/app/gstappsrc.h>
#include <thread>

namespace bench {
namespace {

constexpr const char* NamePrefix = "memoryframes";

// The appsrc of the newest pipeline, caught as the capture library adds it to its bin.
GstElement* latest = nullptr;
std::atomic<int> built{0};
// Frames handed to an appsrc, and frames that left one for the sink.
std::atomic<long> pushed{0};
std::atomic<long> passed{0};

GstPadProbeReturn onFramePassing(GstPad*, GstPadProbeInfo*, gpointer) {
    ++passed;
    return GST_PAD_PROBE_OK;
}

gboolean onElementAdded(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 2)
        return TRUE;
    auto* element = GST_ELEMENT(g_value_get_object(&values[1]));
    if (GST_IS_APP_SRC(element) && g_str_has_prefix(GST_ELEMENT_NAME(element), NamePrefix)) {
        if (latest)
            gst_object_unref(latest);
        latest = GST_ELEMENT(gst_object_ref(element));
        ++built;
        // Frames still on their way into the last pipeline went with it.
        passed = pushed.load();
        GstPad* pad = gst_element_get_static_pad(latest, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onFramePassing, nullptr, nullptr);
        gst_object_unref(pad);
    }
    return TRUE;
}

void watchPipelines() {
    static const bool hooked = [] {
        gst_init(nullptr, nullptr);
        g_type_class_unref(g_type_class_ref(GST_TYPE_BIN));
        const guint signal = g_signal_lookup("element-added", GST_TYPE_BIN);
        g_signal_add_emission_hook(signal, 0, onElementAdded, nullptr, nullptr);
        return true;
    }();
    (void)hooked;
}

// A picture with detail everywhere, in limited-range YUY2, brighter by `lift` steps of luma.
// It repeats every 25 pixels, so a frame wide enough to be painted over the reference patches
// shows there what block 1 shows, but for the top 20 rows, which are a little brighter: the
// block-1 score stays small and above 0 at every size.
guint8 luma(int x, int y, int lift) {
    return guint8(40 + x % 25 * 4 + y % 25 * 2 + lift + (y < 20 ? 6 : 0));
}

GstBuffer* makeFrame(int width, int height, int lift) {
    const int stride = (width * 2 + 3) / 4 * 4;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(stride) * gsize(height), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int y = 0; y < height; ++y) {
        guint8* row = map.data + gsize(y) * gsize(stride);
        for (int x = 0; x + 1 < width; x += 2) {
            row[2 * x] = luma(x, y, lift);
            row[2 * x + 1] = guint8(112 + y % 25);
            row[2 * x + 2] = luma(x + 1, y, lift);
            row[2 * x + 3] = guint8(140 - y % 25);
        }
    }
    gst_buffer_unmap(buffer, &map);
    return buffer;
}

// A picture in limited-range YUY2 (BT.601), two pixels sharing their chroma.
GstBuffer* makeFrame(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width(), height = rgb.height();
    const int stride = (width * 2 + 3) / 4 * 4;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(stride) * gsize(height), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int y = 0; y < height; ++y) {
        const uchar* in = rgb.constScanLine(y);
        guint8* row = map.data + gsize(y) * gsize(stride);
        for (int x = 0; x + 1 < width; x += 2) {
            int u = 0, v = 0;
            for (int i = 0; i < 2; ++i) {
                const int r = in[3 * (x + i)], g = in[3 * (x + i) + 1], b = in[3 * (x + i) + 2];
                row[2 * (x + i)] = guint8(16 + (66 * r + 129 * g + 25 * b + 128) / 256);
                u += 128 + (-38 * r - 74 * g + 112 * b + 128) / 256;
                v += 128 + (112 * r - 94 * g - 18 * b + 128) / 256;
            }
            row[2 * x + 1] = guint8(u / 2);
            row[2 * x + 3] = guint8(v / 2);
        }
    }
    gst_buffer_unmap(buffer, &map);
    return buffer;
}

int cameras = 0;

} // namespace

MemoryCamera::MemoryCamera(const std::vector<QImage>& pictures)
    : width_(pictures.at(0).width()), height_(pictures.at(0).height()),
      name_(QStringLiteral("%1%2").arg(QLatin1String(NamePrefix)).arg(++cameras)) {
    watchPipelines();
    for (const QImage& picture : pictures)
        frames_.push_back(makeFrame(picture));
}

MemoryCamera::MemoryCamera(int width, int height)
    : width_(width), height_(height),
      name_(QStringLiteral("%1%2x%3").arg(QLatin1String(NamePrefix)).arg(width).arg(height)) {
    watchPipelines();
    frames_ = {makeFrame(width, height, 0), makeFrame(width, height, 6)};
}

MemoryCamera::~MemoryCamera() {
    for (GstBuffer* frame : frames_)
        gst_buffer_unref(frame);
}

QString MemoryCamera::source() const {
    return QStringLiteral("gst:appsrc name=%1 is-live=true format=time "
                          "caps=\"video/x-raw,format=YUY2,width=%2,height=%3,framerate=30/1\"")
        .arg(name_)
        .arg(width_)
        .arg(height_);
}

bool MemoryCamera::push() {
    // Only into a pipeline made for this camera: a frame of another size would be misread.
    if (!latest || name_ != QLatin1String(GST_ELEMENT_NAME(latest)))
        return false;
    GstBuffer* frame = gst_buffer_ref(frames_[next_++ % frames_.size()]);
    if (gst_app_src_push_buffer(GST_APP_SRC(latest), frame) != GST_FLOW_OK)
        return false;
    ++pushed;
    return true;
}

bool MemoryCamera::deliver() {
    if (!push())
        return false;
    // The probe sees the frame on its way into the sink; a grab after this finds it there or
    // waits microseconds, as it does for a camera whose frames keep coming.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (passed.load() < pushed.load())
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::yield();
    return true;
}

int connects() {
    return built;
}

} // namespace bench
