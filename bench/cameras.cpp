// bench_cameras KIND: a camera on 127.0.0.1 for the memory soak, until it is killed. Prints its
// address on the first line of stdout. KIND is
//   mjpeg          Motion JPEG over HTTP, 320 x 180, 25 frames a second, each unlike the last
//   mjpeg-damaged  the same with every fifth frame cut short
//   rtsp           H.264 over RTSP, 320 x 180, 25 frames a second, from GStreamer's RTSP server
// GStreamer's RTSP server before Qt, whose "signals" keyword would break GIO's headers.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include "capture/MjpegHttpServer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <glib-unix.h>
#include <vector>

namespace {

// Runs until SIGTERM or SIGINT.
void runUntilKilled() {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    for (int signal : {SIGTERM, SIGINT})
        g_unix_signal_add(
            signal,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return gboolean(G_SOURCE_REMOVE);
            },
            loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

// Frames that differ as a real scene's sensor noise makes them: a gradient with a moving band
// and a changing speckle. 37 of them, sent in turn: a number that no whole number of seconds
// at 25 a second goes into, so the grabs a second apart never meet the same frame, which the
// program would rightly take for a frozen camera.
std::vector<QByteArray> noisyFrames(bool damaged) {
    std::vector<QByteArray> frames;
    quint32 seed = 12345;
    for (int i = 0; i < 37; ++i) {
        QImage picture(320, 180, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28);
                const int band = (x + i * 8) % 320 < 24 ? 60 : 0;
                picture.setPixel(x, y,
                                 qRgb((x * 255 / 320 + noise) & 255, (y + band + noise) & 255,
                                      (120 + noise) & 255));
            }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 80);
        if (damaged && i % 5 == 4)
            bytes.truncate(bytes.size() * 6 / 10);
        frames.push_back(bytes);
    }
    return frames;
}

int serveRtsp() {
    gst_init(nullptr, nullptr);
    GstRTSPServer* server = gst_rtsp_server_new();
    g_object_set(server, "address", "127.0.0.1", "service", "0", nullptr);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(
        factory, "( videotestsrc is-live=true pattern=ball ! "
                 "video/x-raw,width=320,height=180,framerate=25/1 ! "
                 "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! "
                 "rtph264pay name=pay0 pt=96 )");
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, "/cam", factory);
    g_object_unref(mounts);
    if (gst_rtsp_server_attach(server, nullptr) == 0) {
        std::fprintf(stderr, "bench_cameras: the RTSP server could not start\n");
        return 1;
    }
    std::printf("rtsp://127.0.0.1:%d/cam\n", gst_rtsp_server_get_bound_port(server));
    std::fflush(stdout);
    runUntilKilled();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s mjpeg|mjpeg-damaged|rtsp\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "rtsp") == 0)
        return serveRtsp();
    const bool damaged = std::strcmp(argv[1], "mjpeg-damaged") == 0;
    if (!damaged && std::strcmp(argv[1], "mjpeg") != 0) {
        std::fprintf(stderr, "bench_cameras: no camera kind %s\n", argv[1]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    capturetest::MjpegHttpServer camera(noisyFrames(damaged), 25);
    if (camera.url().isEmpty()) {
        std::fprintf(stderr, "bench_cameras: the HTTP server could not start\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(camera.url()));
    std::fflush(stdout);
    runUntilKilled();
    return 0;
}
