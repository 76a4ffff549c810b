// Writes the clip the watch benchmarks play: 1280 x 720 at 30 frames a second, a scene in which
// every part of the picture changes a little from frame to frame, so the program watches as it
// does all day: block 1 scores above 0 (no reconnect) and far below the threshold (no train).
//   bench_clip mjpeg|h264 SECONDS FILE
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <string>

namespace {

constexpr int Width = 1280, Height = 720, Rate = 30;

constexpr double Pi = 3.14159265358979;

// How far the scene has swayed in frame t, in pixels across and down: a little to and fro, as
// leaves, heat shimmer or a camera on a pole do, never on and on one way (which steady
// detection would rightly take for something passing).
double swayX(int t) {
    return 1.5 * std::sin(2 * Pi * t / 60);
}
double swayY(int t) {
    return std::sin(2 * Pi * t / 90);
}

// Luma of the scene at (x, y) in frame t: a faint pattern swaying a little every frame. It
// repeats every 25 pixels, so a frame wider than the window's picture area, which is painted
// over the reference patches, shows there what block 1 shows (both lie a whole number of periods
// apart), but for the top 20 rows, a few steps brighter by an amount that changes slowly. So
// block 1 scores a few percent whatever the frame's size.
double luma(int x, int y, int t) {
    const double lift = y < 20 ? 4 + 2 * std::sin(2 * Pi * t / 210) : 0;
    return 90 + 20 * std::sin(2 * Pi * (x - swayX(t)) / 25) +
           12 * std::sin(2 * Pi * (y + swayY(t)) / 25) + lift;
}

GstBuffer* frame(int t) {
    const gsize lumaSize = gsize(Width) * Height, chromaSize = lumaSize / 4;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, lumaSize + 2 * chromaSize, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            map.data[gsize(y) * Width + x] = guint8(std::lround(luma(x, y, t)));
    guint8* u = map.data + lumaSize;
    guint8* v = u + chromaSize;
    for (int y = 0; y < Height / 2; ++y)
        for (int x = 0; x < Width / 2; ++x) {
            const double wave = std::sin(2 * Pi * (2 * x - swayX(t)) / 25);
            u[y * (Width / 2) + x] = guint8(std::lround(118 + 6 * wave));
            v[y * (Width / 2) + x] = guint8(std::lround(134 - 6 * wave));
        }
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(t, GST_SECOND, Rate);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, Rate);
    return buffer;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "mjpeg") != 0 && std::strcmp(argv[1], "h264") != 0)) {
        std::fprintf(stderr, "usage: bench_clip mjpeg|h264 SECONDS FILE\n");
        return 2;
    }
    gst_init(nullptr, nullptr);
    const bool mjpeg = std::strcmp(argv[1], "mjpeg") == 0;
    // As cameras encode: JPEG at a webcam's quality, or H.264 without B-frames and a key frame
    // every two seconds, at an IP camera's bit rate.
    const std::string encoder = mjpeg ? "jpegenc quality=85 ! avimux"
                                      : "x264enc speed-preset=veryfast bframes=0 key-int-max=60 "
                                        "bitrate=3000 ! video/x-h264,profile=main ! mp4mux";
    const std::string description =
        "appsrc name=src format=time caps=video/x-raw,format=I420,width=" + std::to_string(Width) +
        ",height=" + std::to_string(Height) + ",framerate=" + std::to_string(Rate) +
        "/1,colorimetry=bt709 ! " + encoder + " ! filesink name=out";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) {
        std::fprintf(stderr, "bench_clip: %s\n", error->message);
        return 1;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(out, "location", argv[3], nullptr);
    gst_object_unref(out);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    // appsrc blocks when its queue is full, so memory stays small however long the clip.
    g_object_set(src, "block", TRUE, "max-bytes", guint64(8 << 20), nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const int frames = std::atoi(argv[2]) * Rate;
    for (int t = 0; t < frames; ++t)
        if (gst_app_src_push_buffer(GST_APP_SRC(src), frame(t)) != GST_FLOW_OK)
            break;
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!done) {
        std::fprintf(stderr, "bench_clip: the clip was not written\n");
        return 1;
    }
    return 0;
}
