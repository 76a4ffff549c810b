/*
 * Locates the folder of clips and turns one clip into a list of images. A GStreamer pipeline reads
 * the file, decodes it and converts it to RGB, and its sink hands the samples over one at a time.
 * Each usable sample becomes a QImage that owns its pixels, so the clip outlives the pipeline. If
 * the pipeline can't be built, the clip comes back without frames.
 */
#include "stitch/FootageFrames.h"

#include <QDir>
#include <QFileInfo>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace stitchtest {

QString footageDir() {
    const QString dir = QStringLiteral(SPOORWACHT_SOURCE_DIR "/../shared/footage");
    // day.mp4 stands for the whole folder: without it the result is empty, even if the directory
    // exists.
    return QFileInfo(dir + QStringLiteral("/day.mp4")).exists() ? QDir(dir).absolutePath()
                                                                : QString();
}

Clip decode(const QString& file) {
    gst_init(nullptr, nullptr);
    Clip clip;
    // sync=false hands frames out as fast as they are decoded instead of at the clip's own pace.
    const QByteArray description =
        "filesrc name=src ! decodebin ! videoconvert ! video/x-raw,format=RGB ! "
        "appsink name=sink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    // The parser can report an error and still return a pipeline, so both are released here.
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return clip;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    // Set as a property, the path needs no quoting for the pipeline parser, whatever spaces it
    // holds.
    g_object_set(src, "location", file.toLocal8Bit().constData(), nullptr);
    gst_object_unref(src);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Blocks until a frame or the end; a clip that can't play ends at once with none.
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstCaps* caps = gst_sample_get_caps(sample);
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        int width = 0, height = 0, num = 0, den = 1;
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        // A stream without a fixed rate may say 0/1; the clip then keeps its default rate.
        if (gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0)
            clip.framesPerSecond = double(num) / den;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (width > 0 && height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // GStreamer pads RGB rows to 4 bytes: 322 pixels take 966 bytes and a stride of 968.
            const int stride = GST_ROUND_UP_4(width * 3);
            // A buffer too small for its stated size is passed over. The copy is needed because
            // the QImage around map.data only borrows memory that the unmap takes back.
            if (map.size >= gsize(stride) * gsize(height))
                clip.frames
                    << QImage(map.data, width, height, stride, QImage::Format_RGB888).copy();
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    // A pipeline must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return clip;
}

} // namespace stitchtest
