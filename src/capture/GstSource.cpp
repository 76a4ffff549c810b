// Driver 0 over a GStreamer pipeline: a camera, a pipeline description, a video file or URI.
#include "capture/BufferTap.h"
#include "capture/CaptureWindow.h"
#include "capture/FrameBounds.h"
#include "capture/FrameSource.h"
#include "capture/JpegToBgr.h"
#include "capture/RawToBgr.h"

#include <QDeadlineTimer>
#include <atomic>
#include <cstring>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>

namespace capture {
namespace {

// How long a grab waits for a frame (and for a replay to get going) before it gives up. A build
// with the address sanitizer runs several times slower, pipelines start slower with it, and
// whether its tests see a first frame would otherwise depend on the machine's load.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 GrabWaitMs = 2000;
#else
constexpr qint64 GrabWaitMs = 400;
#endif
constexpr const char* SinkName = "spoorwacht-frames";
constexpr const char* ModeName = "spoorwacht-mode";
// Set on the sink of a recording read as fast as it decodes.
constexpr const char* OwnPaceKey = "spoorwacht-own-pace";
// A link that has delivered is stalled when its newest frame is older than this.
constexpr gint64 StallUs = 2 * G_USEC_PER_SEC;
// Before its first frame a link gets this long: a USB camera or a network stream may need
// seconds after opening, and a reconnect every second must not keep starting it over.
constexpr gint64 StartUpUs = 10 * G_USEC_PER_SEC;

quint64 builtCount = 0;
int openCount = 0;

GstClockTime remaining(const QDeadlineTimer& deadline) {
    return GstClockTime(std::max<qint64>(deadline.remainingTime(), 0)) * GST_MSECOND;
}

// The sink keeps only the newest frame as it comes: raw, or a camera's JPEG still compressed.
// Nothing is converted or decoded until a grab asks for it.
void configureSink(GstElement* sink) {
    GstCaps* caps = gst_caps_from_string(
        (QByteArray("video/x-raw, format=(string)") + RawToBgr::formats() + "; image/jpeg")
            .constData());
    // sync stays on until the pipeline turns out to be live: a file must play in real time,
    // not race to its end.
    g_object_set(sink, "caps", caps, "drop", TRUE, "max-buffers", guint(1), "sync", TRUE,
                 "enable-last-sample", FALSE, "emit-signals", FALSE, nullptr);
    gst_caps_unref(caps);
}

GstElement* makeSink() {
    GstElement* sink = gst_element_factory_make("appsink", SinkName);
    if (sink)
        configureSink(sink);
    return sink;
}

bool named(GstCaps* caps, const char* prefix) {
    return caps && gst_caps_get_size(caps) > 0 &&
           g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), prefix);
}

// Where decoding stops: JPEG frames stay compressed until a grab takes one, and sound and
// subtitles are never decoded at all, they only go to a fakesink.
gboolean onAutoplugContinue(GstElement*, GstPad*, GstCaps* caps, gpointer) {
    for (const char* kept : {"image/jpeg", "audio/", "text/", "subpicture/", "subtitle/"})
        if (named(caps, kept))
            return FALSE;
    return TRUE;
}

GstCaps* padCaps(GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    return caps ? caps : gst_pad_query_caps(pad, nullptr);
}

// A decoder's pad: the first video stream goes to the sink, straight when it is JPEG, through
// a converter otherwise, which passes the formats the sink takes untouched and turns any other
// into one of them. Anything else (sound) goes to a fakesink, so an unlinked stream can't
// stall the rest.
void onPadAdded(GstElement* decoder, GstPad* pad, gpointer sinkElement) {
    auto* sink = GST_ELEMENT(sinkElement);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    GstObject* parent = gst_element_get_parent(decoder);
    GstCaps* caps = padCaps(pad);
    const bool video = named(caps, "video/") || named(caps, "image/jpeg");
    if (parent && !gst_pad_is_linked(sinkPad) && video) {
        if (named(caps, "image/jpeg")) {
            gst_pad_link(pad, sinkPad);
        } else if (GstElement* convert = gst_element_factory_make("videoconvert", nullptr)) {
            gst_bin_add(GST_BIN(parent), convert);
            gst_element_link(convert, sink);
            gst_element_sync_state_with_parent(convert);
            GstPad* convertPad = gst_element_get_static_pad(convert, "sink");
            gst_pad_link(pad, convertPad);
            gst_object_unref(convertPad);
        }
    } else if (parent) {
        GstElement* drain = gst_element_factory_make("fakesink", nullptr);
        if (drain) {
            // Played in real time, unless the recording is read at its own pace: a drain that
            // waits for the clock holds the demuxer, and the video with it, to real time.
            const bool ownPace = g_object_get_data(G_OBJECT(sink), OwnPaceKey) != nullptr;
            g_object_set(drain, "sync", ownPace ? FALSE : TRUE, "async", FALSE, nullptr);
            gst_bin_add(GST_BIN(parent), drain);
            gst_element_sync_state_with_parent(drain);
            GstPad* drainPad = gst_element_get_static_pad(drain, "sink");
            gst_pad_link(pad, drainPad);
            gst_object_unref(drainPad);
        }
    }
    if (caps)
        gst_caps_unref(caps);
    if (parent)
        gst_object_unref(parent);
    gst_object_unref(sinkPad);
}

bool madeBy(GstElement* element, const char* factory) {
    GstElementFactory* made = gst_element_get_factory(element);
    return made && std::strcmp(GST_OBJECT_NAME(made), factory) == 0;
}

// Up to this many pixels a frame, one core decodes a camera's stream in real time, and one
// thread costs less in all than several that wait for each other.
constexpr qint64 SingleThreadPixels = 1920 * 1080;

// Before a software decoder opens its codec, which reads its thread count then: one thread
// for HD and smaller, as many as the decoder likes above that.
GstPadProbeReturn onDecoderCaps(GstPad*, GstPadProbeInfo* info, gpointer decoder) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    int width = 0, height = 0;
    const GstStructure* stream = gst_caps_get_structure(caps, 0);
    if (gst_structure_get_int(stream, "width", &width) &&
        gst_structure_get_int(stream, "height", &height))
        g_object_set(decoder, "max-threads", qint64(width) * height <= SingleThreadPixels ? 1 : 0,
                     nullptr);
    return GST_PAD_PROBE_OK;
}

// Elements that decodebin adds, set up before they start.
void onDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
    // An MJPEG stream over HTTP is one stream of JPEGs: said so, decodebin shows it at once
    // instead of waiting forever for the demuxer to find all its streams.
    if (madeBy(element, "multipartdemux"))
        g_object_set(element, "single-stream", TRUE, nullptr);
    // libav's video decoders, which decode every frame of H.264 and H.265.
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_str_has_prefix(GST_OBJECT_NAME(factory), "avdec_") &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) {
        if (GstPad* pad = gst_element_get_static_pad(element, "sink")) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onDecoderCaps, element,
                              nullptr);
            gst_object_unref(pad);
        }
    }
}

GstElement* makeDecoder(const char* factory, GstElement* sink) {
    GstElement* decoder = gst_element_factory_make(factory, nullptr);
    if (decoder) {
        g_signal_connect(decoder, "autoplug-continue", G_CALLBACK(onAutoplugContinue), nullptr);
        g_signal_connect(decoder, "pad-added", G_CALLBACK(onPadAdded), sink);
    }
    return decoder;
}

// The modes of pad's source at the chosen frame size, or null when it has none: a camera
// that can deliver that size is asked for it, rather than scaling every frame down.
GstCaps* modesOfChosenSize(GstCaps* offered) {
    const QSize size = frameSize();
    if (size.isEmpty() || !offered || gst_caps_is_any(offered))
        return nullptr;
    GstCaps* modes = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(offered); ++i) {
        const GstStructure* mode = gst_caps_get_structure(offered, i);
        GstStructure* sized = gst_structure_copy(mode);
        gst_structure_set(sized, "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                          size.height(), nullptr);
        if (gst_structure_can_intersect(mode, sized))
            gst_caps_append_structure(modes, sized);
        else
            gst_structure_free(sized);
    }
    if (gst_caps_is_empty(modes)) {
        gst_caps_unref(modes);
        return nullptr;
    }
    return modes;
}

class GstSource final : public FrameSource {
public:
    // Takes the pipeline; sink is an element inside it.
    GstSource(GstElement* pipeline, GstElement* sink, std::shared_ptr<BlockTap> tap,
              std::shared_ptr<ReplayPlace> place);
    ~GstSource() override;

    // Starts the pipeline without waiting for it. False when it fails at once.
    bool start();
    bool grab(QImage& frame) override;
    bool keepsAcrossReconnect() const override { return !replay_; }
    bool delivering() const override;
    void reclaim() override { forgetFormat(); }

private:
    bool resume(const QDeadlineTimer& deadline);
    bool convert(GstSample* sample, QImage& frame);
    bool convertRaw(GstBuffer* buffer, QImage& frame);
    void forgetFormat();
    static GstBusSyncReply onMessage(GstBus* bus, GstMessage* message, gpointer self);
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);

    GstElement* pipeline_;
    GstAppSink* sink_;
    // Where a replay stands; null for a camera or a pipeline, which don't keep a place.
    std::shared_ptr<ReplayPlace> place_;
    bool replay_;
    bool resumePending_ = false;
    std::atomic<bool> failed_{false};
    std::atomic<bool> ended_{false};
    // Monotonic microseconds: when the pipeline was started, when the sink last got a frame.
    gint64 startedUs_ = 0;
    std::atomic<gint64> lastFrameUs_{0};

    // The stream's format, read afresh when the caps change: a raw format's conversion, or
    // JPEG.
    GstCaps* caps_ = nullptr;
    GstVideoInfo info_{};
    std::optional<RawToBgr> raw_;
    JpegToBgr jpeg_;
    // The picture frames are converted into, taken again once nobody else holds it: a fresh
    // one for every grab costs a page fault for each 4 KiB of it, more than the conversion.
    QImage picture_;
    // A few pixels of every frame for the block tap, on the streaming thread.
    BufferTap bufferTap_;
};

GstSource::GstSource(GstElement* pipeline, GstElement* sink, std::shared_ptr<BlockTap> tap,
                     std::shared_ptr<ReplayPlace> place)
    : FrameSource(std::move(tap)), pipeline_(pipeline), sink_(GST_APP_SINK(gst_object_ref(sink))),
      place_(std::move(place)), replay_(place_ != nullptr) {
    g_signal_connect(pipeline_, "deep-element-added", G_CALLBACK(onDeepElementAdded), nullptr);
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Nobody pops the bus, so nothing is queued on it: only failure and end are noted. What
    // came before the handler (a camera asked for its modes) is read the same way.
    gst_bus_set_sync_handler(bus, &GstSource::onMessage, this, nullptr);
    while (GstMessage* early = gst_bus_pop(bus))
        onMessage(bus, early, this);
    gst_object_unref(bus);
    GstPad* pad = gst_element_get_static_pad(GST_ELEMENT(sink_), "sink");
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      &GstSource::onBuffer, this, nullptr);
    gst_object_unref(pad);
    ++builtCount;
    ++openCount;
}

GstSource::~GstSource() {
    if (replay_) {
        ReplayPlace& place = *place_;
        gint64 position = 0;
        if (ended_)
            place.ended = true;
        else if (!resumePending_ && !failed_ &&
                 gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position)) {
            place.positionNs = position;
            place.atMs = clockMs();
        }
        // Not yet resumed: the place it had still tells where it is now.
    }
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    // Whatever an element still posts from here on is freed at once.
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
    forgetFormat();
    gst_object_unref(sink_);
    gst_object_unref(pipeline_);
    --openCount;
}

void GstSource::forgetFormat() {
    raw_.reset();
    if (caps_)
        gst_caps_unref(caps_);
    caps_ = nullptr;
}

GstBusSyncReply GstSource::onMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* source = static_cast<GstSource*>(self);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        source->failed_ = true;
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        if (error) {
            noteLinkProblem(QString::fromUtf8(error->message), ProblemSaidBy::GStreamer);
            g_error_free(error);
        }
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        source->ended_ = true;
        noteLinkProblem(QStringLiteral("the stream ended"), ProblemSaidBy::GStreamer);
    } else if (gst_is_missing_plugin_message(message)) {
        // Named as GStreamer's own installer would name it: "H.264 (Main Profile) decoder".
        gchar* description = gst_missing_plugin_message_get_description(message);
        noteMissingPlugin(QString::fromUtf8(description));
        g_free(description);
    }
    // A message the handler drops is the handler's to free: kept, every buffering message of
    // a network camera's queue would stay in memory for good.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// On the streaming thread, for every frame, kept or dropped: note the moment, and let the
// block tap read its few pixels when it is on.
GstPadProbeReturn GstSource::onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    auto* source = static_cast<GstSource*>(self);
    source->lastFrameUs_.store(g_get_monotonic_time(), std::memory_order_relaxed);
    BlockTap* tap = source->tap();
    if (tap && (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER))
        source->bufferTap_.offer(*tap, pad, GST_PAD_PROBE_INFO_BUFFER(info));
    return GST_PAD_PROBE_OK;
}

bool GstSource::delivering() const {
    // The sink knows of the end a frame's time before the bus says so; a reconnect in between
    // must not take back a pipeline that has ended.
    if (failed_ || ended_ || gst_app_sink_is_eos(sink_))
        return false;
    const gint64 now = g_get_monotonic_time();
    const gint64 last = lastFrameUs_.load(std::memory_order_relaxed);
    if (last == 0)
        return now - startedUs_ < StartUpUs;
    return now - last < StallUs;
}

bool GstSource::start() {
    startedUs_ = g_get_monotonic_time();
    // A replay waits, prerolled, for its first grab to put it where it should be by now.
    GstStateChangeReturn result =
        gst_element_set_state(pipeline_, replay_ ? GST_STATE_PAUSED : GST_STATE_PLAYING);
    if (result == GST_STATE_CHANGE_FAILURE)
        return false;
    if (result == GST_STATE_CHANGE_NO_PREROLL) {
        // Live: its picture goes on by itself and a frame is wanted as soon as it arrives.
        g_object_set(sink_, "sync", FALSE, nullptr);
        if (replay_) {
            replay_ = false;
            if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
                return false;
        }
        return true;
    }
    resumePending_ = replay_;
    return true;
}

bool GstSource::resume(const QDeadlineTimer& deadline) {
    const GstStateChangeReturn state =
        gst_element_get_state(pipeline_, nullptr, nullptr, remaining(deadline));
    if (state == GST_STATE_CHANGE_FAILURE) {
        failed_ = true;
        return false;
    }
    if (state == GST_STATE_CHANGE_ASYNC)
        return false; // still prerolling; a later grab looks again
    resumePending_ = false;

    const ReplayPlace& place = *place_;
    const qint64 elapsedMs = std::max<qint64>(clockMs() - place.atMs, 0);
    const gint64 target = place.positionNs.value_or(0) + elapsedMs * gint64(GST_MSECOND);
    gint64 duration = 0;
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) && duration > 0 &&
        target >= duration) {
        ended_ = true;
        return false;
    }
    if (target > 0)
        gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), target);
    return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool GstSource::grab(QImage& frame) {
    if (failed_ || ended_)
        return false;
    const QDeadlineTimer deadline(GrabWaitMs);
    if (resumePending_ && !resume(deadline))
        return false;
    GstSample* sample = gst_app_sink_try_pull_sample(sink_, remaining(deadline));
    if (!sample) {
        if (replay_ && gst_app_sink_is_eos(sink_))
            ended_ = true;
        else if (!delivering())
            noteLinkProblem(QStringLiteral("no frames came"), ProblemSaidBy::Source);
        return false;
    }
    // A frame that can't be used (a damaged JPEG) is skipped for the next one, within the wait:
    // only a camera whose frames all fail gives no picture.
    while (sample) {
        const bool converted = convert(sample, frame);
        gst_sample_unref(sample);
        if (converted)
            return true;
        noteLinkProblem(QStringLiteral("the camera sent a frame that could not be used"),
                        ProblemSaidBy::Source);
        sample = gst_app_sink_try_pull_sample(sink_, remaining(deadline));
    }
    return false;
}

bool GstSource::convert(GstSample* sample, QImage& frame) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer)
        return false;
    if (!caps_ || !gst_caps_is_equal(caps, caps_)) {
        forgetFormat();
        if (!named(caps, "image/jpeg")) {
            if (!gst_video_info_from_caps(&info_, caps) ||
                !withinFrameBounds(GST_VIDEO_INFO_WIDTH(&info_), GST_VIDEO_INFO_HEIGHT(&info_)))
                return false;
            raw_ = RawToBgr::forStream(info_);
            if (!raw_)
                return false;
        }
        caps_ = gst_caps_ref(caps);
    }
    if (raw_)
        return convertRaw(buffer, frame);

    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return false;
    const bool decoded = jpeg_.decode(map.data, map.size, picture_, frameSize());
    gst_buffer_unmap(buffer, &map);
    if (decoded)
        frame = picture_;
    return decoded;
}

bool GstSource::convertRaw(GstBuffer* buffer, QImage& frame) {
    const int width = GST_VIDEO_INFO_WIDTH(&info_), height = GST_VIDEO_INFO_HEIGHT(&info_);
    if (picture_.width() != width || picture_.height() != height || !picture_.isDetached())
        picture_ = QImage(width, height, QImage::Format_BGR888);
    if (picture_.isNull())
        return false;
    GstVideoFrame in;
    if (!gst_video_frame_map(&in, &info_, buffer, GST_MAP_READ))
        return false;
    raw_->convert(in, picture_);
    gst_video_frame_unmap(&in);
    frame = picture_;
    return true;
}

std::unique_ptr<FrameSource> started(GstElement* pipeline, GstElement* sink,
                                     std::shared_ptr<BlockTap> tap,
                                     std::shared_ptr<ReplayPlace> place = nullptr) {
    auto source = std::make_unique<GstSource>(pipeline, sink, std::move(tap), std::move(place));
    if (!source->start())
        return nullptr;
    return source;
}

// source ! decodebin ! sink: raw video passes as it is, anything compressed but JPEG is
// decoded. With a frame size chosen, a camera that offers that size is asked for it.
std::unique_ptr<FrameSource> decodedSource(GstElement* source, std::shared_ptr<BlockTap> tap) {
    GstElement* pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    GstElement* sink = makeSink();
    GstElement* decoder = sink ? makeDecoder("decodebin", sink) : nullptr;
    if (!decoder || !sink) {
        for (GstElement* e : {source, decoder, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(pipeline);
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(pipeline), source, decoder, sink, nullptr);
    GstElement* upstream = source;
    GstCaps* modes = nullptr;
    if (!frameSize().isEmpty() &&
        gst_element_set_state(source, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        GstPad* pad = gst_element_get_static_pad(source, "src");
        GstCaps* offered = pad ? gst_pad_query_caps(pad, nullptr) : nullptr;
        modes = modesOfChosenSize(offered);
        if (offered)
            gst_caps_unref(offered);
        if (pad)
            gst_object_unref(pad);
    }
    if (modes) {
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        g_object_set(filter, "caps", modes, nullptr);
        gst_caps_unref(modes);
        gst_bin_add(GST_BIN(pipeline), filter);
        gst_element_link(source, filter);
        upstream = filter;
    }
    if (!gst_element_link(upstream, decoder)) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        return nullptr;
    }
    return started(pipeline, sink, std::move(tap));
}

GstElement* firstCamera() {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GstElement* element = nullptr;
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        if (devices) {
            element = gst_device_create_element(GST_DEVICE(devices->data), nullptr);
            gchar* name = gst_device_get_display_name(GST_DEVICE(devices->data));
            noteFirstCameraName(QString::fromUtf8(name));
            g_free(name);
        }
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return element;
}

} // namespace

quint64 pipelinesBuilt() {
    return builtCount;
}
int pipelinesOpen() {
    return openCount;
}

std::unique_ptr<FrameSource> openDeviceSource(const QString& devicePath,
                                              const std::shared_ptr<BlockTap>& tap) {
    GstElement* source = nullptr;
    if (devicePath.isEmpty()) {
        source = firstCamera();
    } else {
        source = gst_element_factory_make("v4l2src", nullptr);
        if (source)
            g_object_set(source, "device", devicePath.toUtf8().constData(), nullptr);
    }
    if (!source)
        return nullptr;
    return decodedSource(source, tap);
}

std::unique_ptr<FrameSource> openPipelineSource(const QString& description,
                                                const std::shared_ptr<BlockTap>& tap) {
    // The description yields raw video; a converter passes the formats the sink takes and turns
    // any other into one of them. The capsfilter asks for the chosen frame size where the
    // description's last element offers it.
    const QByteArray text =
        (description + QStringLiteral(" ! capsfilter name=") + QLatin1String(ModeName) +
         QStringLiteral(" ! videoconvert ! appsink name=") + QLatin1String(SinkName))
            .toUtf8();
    GError* error = nullptr;
    GstElement* pipeline =
        gst_parse_launch_full(text.constData(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
    if (error)
        g_error_free(error);
    if (!pipeline)
        return nullptr;
    gst_object_ref_sink(pipeline);
    GstElement* sink =
        GST_IS_BIN(pipeline) ? gst_bin_get_by_name(GST_BIN(pipeline), SinkName) : nullptr;
    if (!sink || !GST_IS_APP_SINK(sink)) {
        if (sink)
            gst_object_unref(sink);
        gst_object_unref(pipeline);
        return nullptr;
    }
    configureSink(sink);
    if (!frameSize().isEmpty() &&
        gst_element_set_state(pipeline, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        GstElement* filter = gst_bin_get_by_name(GST_BIN(pipeline), ModeName);
        GstPad* pad = gst_element_get_static_pad(filter, "sink");
        GstCaps* offered = gst_pad_peer_query_caps(pad, nullptr);
        if (GstCaps* modes = modesOfChosenSize(offered)) {
            g_object_set(filter, "caps", modes, nullptr);
            gst_caps_unref(modes);
        }
        if (offered)
            gst_caps_unref(offered);
        gst_object_unref(pad);
        gst_object_unref(filter);
    }
    auto source = started(pipeline, sink, tap);
    gst_object_unref(sink);
    return source;
}

std::unique_ptr<FrameSource> openUriSource(const QString& uri,
                                           const std::shared_ptr<BlockTap>& tap) {
    std::shared_ptr<ReplayPlace> place = replayPlace();
    if (place->ended)
        return nullptr;
    GstElement* pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    GstElement* sink = makeSink();
    GstElement* decoder = sink ? makeDecoder("uridecodebin", sink) : nullptr;
    if (!decoder || !sink) {
        for (GstElement* e : {decoder, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(pipeline);
        return nullptr;
    }
    g_object_set(decoder, "uri", uri.toUtf8().constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), decoder, sink, nullptr);
    // A replay's clock starts at its first connect.
    if (!place->positionNs) {
        place->positionNs = 0;
        place->atMs = clockMs();
    }
    return started(pipeline, sink, tap, std::move(place));
}

GstElement* recordingPipeline(const QString& uri, GstElement** sink, GstElement** decoder) {
    GstElement* pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    GstElement* appsink = makeSink();
    GstElement* decodebin = appsink ? makeDecoder("uridecodebin", appsink) : nullptr;
    if (!decodebin || !appsink) {
        for (GstElement* e : {decodebin, appsink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(pipeline);
        return nullptr;
    }
    // Every frame, as fast as it decodes: a few queued, and the decoder waits for the reader.
    g_object_set(appsink, "drop", FALSE, "max-buffers", guint(4), "sync", FALSE, nullptr);
    g_object_set_data(G_OBJECT(appsink), OwnPaceKey, GINT_TO_POINTER(1));
    g_object_set(decodebin, "uri", uri.toUtf8().constData(), nullptr);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onDeepElementAdded), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), decodebin, appsink, nullptr);
    *sink = appsink;
    *decoder = decodebin;
    return pipeline;
}

} // namespace capture
