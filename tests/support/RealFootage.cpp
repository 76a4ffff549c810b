/*
 * Turns a table of clips into scenes, which are lists of frame numbers and hold no pictures.
 * passage and control lay stretches of a clip end to end, and scenes collects the results. decode
 * gives the pictures in the clip's own numbering, so one decoded clip can serve each scene made
 * from it.
 */
#include "support/RealFootage.h"

#include <QDir>
#include <QFileInfo>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace footage {

QString folder() {
    const QString path = QStringLiteral(SPOORWACHT_SOURCE_DIR "/../shared/footage");
    // Only day.mp4 is looked for, so a folder found says nothing of the other clips.
    return QFileInfo(path + QStringLiteral("/day.mp4")).isFile() ? QDir(path).absolutePath()
                                                                 : QString();
}

const QVector<Clip>& clips() {
    // The values follow the order of Clip's fields, so a field added in between shifts those after
    // it.
    static const QVector<Clip> all = {
        {QStringLiteral("day"), 0, 25, 26, 155, 156, 182, {262, 215}, {20, 215}, false, 28, 152},
        // Its headlight lights the rails from frame 39, its front is on block 1 at 44; after
        // its tail left block 2 (148) the picture shows the exposure settling until 157.
        {QStringLiteral("night"), 0, 38, 39, 157, 158, 206, {20, 190}, {262, 190}, true, 44, 148},
        // Its front comes into the picture at 42.
        {QStringLiteral("rain"), 0, 36, 37, 186, 187, 196, {20, 215}, {262, 215}, true, 43, 184},
        // In view from the first frame: its five empty frames serve before and after.
        {QStringLiteral("snow"), 84, 88, 0, 83, 84, 88, {20, 200}, {262, 200}, true, 0, 82},
    };
    return all;
}

const Clip& clip(const QString& name) {
    for (const Clip& c : clips())
        if (c.name == name)
            return c;
    // An unknown name gives the first clip, day. The reference points into the static table and
    // stays valid.
    return clips().front();
}

QVector<QImage> decode(const QString& name) {
    QVector<QImage> frames;
    const QString dir = folder();
    if (dir.isEmpty())
        return frames;
    gst_init(nullptr, nullptr);
    // The RGB caps match Format_RGB888 below, and sync=false hands frames over as fast as they
    // decode instead of at playback speed.
    const QByteArray description =
        QStringLiteral("filesrc location=\"%1/%2.mp4\" ! decodebin ! videoconvert ! "
                       "video/x-raw,format=RGB ! appsink name=out sync=false")
            .arg(dir, name)
            .toUtf8();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    // A parse error can still come with a partly built pipeline, so both are released.
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return frames;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // The pull waits for a frame and gives null at the end of the stream, which ends the loop.
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        int width = 0, height = 0;
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Rows may be padded, so the stride comes from the buffer's size and not from width *
            // 3; the max avoids a division by zero when no height was read.
            const int stride = int(map.size) / std::max(height, 1);
            // The QImage only wraps the mapped memory, so it is copied before the unmap.
            frames << QImage(map.data, width, height, stride, QImage::Format_RGB888).copy();
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    // The pipeline must be stopped before its last reference goes; the sink has a reference of its
    // own from the lookup by name.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return frames;
}

QString speedName(Speed speed) {
    switch (speed) {
    case Speed::Half:
        return QStringLiteral("slow");
    case Speed::Real:
        return QStringLiteral("real");
    case Speed::Double:
        return QStringLiteral("double");
    }
    return {};
}

namespace {

// A stretch of frames played back and forth for count frames.
void backAndForth(QVector<int>& out, int from, int to, int count) {
    int at = from, step = 1;
    for (int i = 0; i < count; ++i) {
        out << at;
        // A stretch of one frame just repeats; a step would leave the range.
        if (from == to)
            continue;
        // Turns before stepping past an end, so an end frame isn't doubled: 0 to 3 for 8 frames
        // gives 0 1 2 3 2 1 0 1.
        if (at + step > to || at + step < from)
            step = -step;
        at += step;
    }
}

} // namespace

Scene passage(const Clip& clip, Speed speed, bool swapped) {
    Scene scene;
    scene.clip = clip.name;
    // Swapping leaves the frame list as it is; only the name and this flag carry it.
    scene.swapped = swapped;
    scene.name = clip.name + QLatin1Char(' ') + speedName(speed) +
                 (swapped ? QStringLiteral(" swapped") : QString());
    const int empty = EmptySeconds * ClipFramesPerSecond;
    backAndForth(scene.frames, clip.emptyFrom, clip.emptyTo, empty);
    scene.trainFrom = int(scene.frames.size());
    for (int f = clip.trainFrom; f <= clip.trainTo; ++f) {
        // Double speed drops every second frame and half speed shows each twice: day's 130 train
        // frames become 65 or 260.
        if (speed == Speed::Double && (f - clip.trainFrom) % 2 == 1)
            continue;
        scene.frames << f;
        if (speed == Speed::Half)
            scene.frames << f;
    }
    // Inclusive: with 750 empty frames first, day at real speed has its train at 750 to 879.
    scene.trainTo = int(scene.frames.size()) - 1;
    backAndForth(scene.frames, clip.afterFrom, clip.afterTo, empty);
    return scene;
}

double onBlocksS(const Scene& scene) {
    if (!scene.trainFrom)
        return 0;
    const Clip& c = clip(scene.clip);
    int frames = 0;
    // Counts scene frames, not clip frames, so speed matters: day's frames 28 to 152 give 125 / 30
    // = 4.17 s at real speed and 250 / 30 = 8.33 s at half.
    for (int i = *scene.trainFrom; i <= *scene.trainTo; ++i)
        frames += scene.frames[i] >= c.onBlocksFrom && scene.frames[i] <= c.onBlocksTo ? 1 : 0;
    return double(frames) / ClipFramesPerSecond;
}

Scene control(const Clip& clip) {
    Scene scene;
    scene.clip = clip.name;
    scene.name = clip.name + QStringLiteral(" control");
    const int half = ControlSeconds * ClipFramesPerSecond / 2;
    // Each half is 1350 frames. trainFrom and trainTo stay unset, which is how onBlocksS knows a
    // control.
    backAndForth(scene.frames, clip.emptyFrom, clip.emptyTo, half);
    backAndForth(scene.frames, clip.afterFrom, clip.afterTo, half);
    return scene;
}

QVector<Scene> scenes() {
    QVector<Scene> all;
    for (const QString& name : {QStringLiteral("night"), QStringLiteral("day"),
                                QStringLiteral("rain"), QStringLiteral("snow")}) {
        for (Speed speed : {Speed::Half, Speed::Real, Speed::Double})
            all << passage(clip(name), speed);
        if (name == QLatin1String("day") || name == QLatin1String("rain"))
            all << passage(clip(name), Speed::Real, true);
    }
    all << control(clip(QStringLiteral("day"))) << control(clip(QStringLiteral("rain")));
    return all;
}

} // namespace footage
