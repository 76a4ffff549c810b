/*
 * Renders numbered frames in memory and puts them on disk, either as one H.264 MP4 file or as a
 * folder of PNG pictures. The demo writers share one time rule: frame i shows the scene at i *
 * 1000 / framesPerSecond ms, so both forms of a recording match frame for frame. The video goes
 * through a GStreamer pipeline, which is fed one frame at a time, told that the stream has ended
 * and waited for before it is taken down. Failures come back as false, and what was written up to
 * then stays on disk.
 */
#include "DemoRecording.h"

#include "demo/DemoScene.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstring>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

namespace replaytest {

bool writeVideo(const QString& path, int count, int framesPerSecond, QSize out,
                const std::function<QImage(int)>& frame, int kbitsPerSecond,
                const QString& speedPreset) {
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return false;
    // As an IP camera encodes: no B-frames, a key frame every two seconds. One encoder thread:
    // with more, x264's rate control makes each run's file a little different, and a scene near
    // a detector's threshold would then give different rows from run to run.
    const QByteArray description =
        QStringLiteral("appsrc name=src format=time caps=video/x-raw,format=BGR,width=%1,"
                       "height=%2,framerate=%3/1 ! videoconvert ! video/x-raw,format=I420 ! "
                       "x264enc threads=1 speed-preset=%6 bframes=0 key-int-max=%4 %5 ! mp4mux ! "
                       "filesink name=out")
            .arg(out.width())
            .arg(out.height())
            .arg(framesPerSecond)
            .arg(2 * framesPerSecond)
            .arg(kbitsPerSecond > 0 ? QStringLiteral("bitrate=%1").arg(kbitsPerSecond) : QString())
            .arg(speedPreset)
            .toUtf8();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    // A parse can report an error and still return a pipeline, so both have to be released.
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // Set as a property, the path needs none of the quoting that the pipeline description would
    // ask for.
    g_object_set(sink, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(sink);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    // A push waits once about 8 MiB is queued, some 36 frames of 320 x 240, so a long recording
    // never piles up in memory.
    g_object_set(src, "block", TRUE, "max-bytes", guint64(8 << 20), nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    for (int i = 0; i < count; ++i) {
        QImage image = frame(i).convertToFormat(QImage::Format_BGR888);
        if (image.size() != out)
            image = image.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const gsize row = gsize(out.width()) * 3;
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, row * out.height(), nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        // Copied row by row, since QImage may pad its scan lines to a multiple of four bytes.
        for (int y = 0; y < out.height(); ++y)
            memcpy(map.data + row * y, image.constScanLine(y), row);
        gst_buffer_unmap(buffer, &map);
        // Reckoned from the index, so rounding doesn't add up: at 30 frames per second frame 1
        // falls at 33333333 ns and frame 30 at exactly one second.
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(i, GST_SECOND, framesPerSecond);
        GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, framesPerSecond);
        // The push takes over the buffer, so it isn't released here.
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    GstBus* bus = gst_element_get_bus(pipeline);
    // mp4mux completes the file's index only at the end of the stream; stopping earlier would
    // leave a file that can't be played.
    GstMessage* done = gst_bus_timed_pop_filtered(
        bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done)
        gst_message_unref(done);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

bool writeDemoVideo(const QString& path, int seconds, int framesPerSecond, QSize size,
                    int kbitsPerSecond) {
    return writeVideo(
        path, seconds * framesPerSecond, framesPerSecond,
        size.isEmpty() ? QSize(demo::Width, demo::Height) : size,
        [framesPerSecond](int i) {
            return demo::render(qint64(i) * 1000 / framesPerSecond, quint32(i));
        },
        kbitsPerSecond);
}

bool writeDemoFolder(const QString& folder, int seconds, int framesPerSecond) {
    if (!QDir().mkpath(folder))
        return false;
    const int frames = seconds * framesPerSecond;
    for (int i = 0; i < frames; ++i) {
        const qint64 ms = qint64(i) * 1000 / framesPerSecond;
        // Padding to five digits keeps name order equal to frame order, up to frame-99999.png.
        const QString name = QStringLiteral("frame-%1.png").arg(i, 5, 10, QLatin1Char('0'));
        if (!demo::render(ms, quint32(i)).save(QDir(folder).filePath(name)))
            return false;
    }
    return true;
}

} // namespace replaytest
