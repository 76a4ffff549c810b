// Driver 0 over a GStreamer pipeline: a camera, a pipeline description, a video file or URI.
#include "capture/FrameSource.h"
#include "capture/Yuy2ToBgr.h"

#include <QDeadlineTimer>
#include <atomic>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace capture {
namespace {

// How long a grab waits for a frame (and for a replay to get going) before it gives up.
constexpr qint64 GrabWaitMs = 400;
constexpr const char* SinkName = "spoorwacht-frames";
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

// The sink keeps only the newest raw frame; nothing is converted until a grab asks for it.
void configureSink(GstElement* sink) {
    GstCaps* raw = gst_caps_new_empty_simple("video/x-raw");
    // sync stays on until the pipeline turns out to be live: a file must play in real time,
    // not race to its end.
    g_object_set(sink, "caps", raw, "drop", TRUE, "max-buffers", guint(1), "sync", TRUE,
                 "enable-last-sample", FALSE, "emit-signals", FALSE, nullptr);
    gst_caps_unref(raw);
}

GstElement* makeSink() {
    GstElement* sink = gst_element_factory_make("appsink", SinkName);
    if (sink)
        configureSink(sink);
    return sink;
}

bool isVideo(GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    bool video = false;
    if (caps && gst_caps_get_size(caps) > 0)
        video = g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
    if (caps)
        gst_caps_unref(caps);
    return video;
}

// A decoder's pad: the first video stream goes to the sink, anything else (sound) to a
// fakesink, so an unlinked stream can't stall the rest.
void onPadAdded(GstElement* decoder, GstPad* pad, gpointer sinkElement) {
    GstPad* sinkPad = gst_element_get_static_pad(GST_ELEMENT(sinkElement), "sink");
    const bool linked = gst_pad_is_linked(sinkPad);
    if (!linked && isVideo(pad)) {
        gst_pad_link(pad, sinkPad);
    } else if (GstObject* parent = gst_element_get_parent(decoder)) {
        GstElement* drain = gst_element_factory_make("fakesink", nullptr);
        if (drain) {
            g_object_set(drain, "sync", TRUE, "async", FALSE, nullptr);
            gst_bin_add(GST_BIN(parent), drain);
            gst_element_sync_state_with_parent(drain);
            GstPad* drainPad = gst_element_get_static_pad(drain, "sink");
            gst_pad_link(pad, drainPad);
            gst_object_unref(drainPad);
        }
        gst_object_unref(parent);
    }
    gst_object_unref(sinkPad);
}

class GstSource final : public FrameSource {
public:
    // Takes the pipeline; sink is an element inside it.
    GstSource(GstElement* pipeline, GstElement* sink, std::shared_ptr<ReplayPlace> place);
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

    // One converter for the stream's format, made afresh when the caps change: our own for the
    // usual camera format, GStreamer's for the rest.
    GstCaps* caps_ = nullptr;
    GstVideoInfo inInfo_{};
    GstVideoInfo outInfo_{};
    std::optional<Yuy2ToBgr> direct_;
    GstVideoConverter* converter_ = nullptr;
    // The picture the converter writes into, taken again once nobody else holds it: a fresh
    // one for every grab costs a page fault for each 4 KiB of it, more than the conversion.
    QImage picture_;
};

GstSource::GstSource(GstElement* pipeline, GstElement* sink, std::shared_ptr<ReplayPlace> place)
    : pipeline_(pipeline), sink_(GST_APP_SINK(gst_object_ref(sink))), place_(std::move(place)),
      replay_(place_ != nullptr) {
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Nobody pops the bus, so nothing is queued on it: only failure and end are noted.
    gst_bus_set_sync_handler(bus, &GstSource::onMessage, this, nullptr);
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
    gst_object_unref(bus);
    forgetFormat();
    gst_object_unref(sink_);
    gst_object_unref(pipeline_);
    --openCount;
}

void GstSource::forgetFormat() {
    direct_.reset();
    if (converter_)
        gst_video_converter_free(converter_);
    converter_ = nullptr;
    if (caps_)
        gst_caps_unref(caps_);
    caps_ = nullptr;
}

GstBusSyncReply GstSource::onMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* source = static_cast<GstSource*>(self);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        source->failed_ = true;
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        source->ended_ = true;
    return GST_BUS_DROP;
}

// On the streaming thread, for every frame, kept or dropped: only note the moment.
GstPadProbeReturn GstSource::onBuffer(GstPad*, GstPadProbeInfo*, gpointer self) {
    static_cast<GstSource*>(self)->lastFrameUs_.store(g_get_monotonic_time(),
                                                      std::memory_order_relaxed);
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
        return false;
    }
    const bool converted = convert(sample, frame);
    gst_sample_unref(sample);
    return converted;
}

bool GstSource::convert(GstSample* sample, QImage& frame) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer)
        return false;
    if (!caps_ || !gst_caps_is_equal(caps, caps_)) {
        forgetFormat();
        if (!gst_video_info_from_caps(&inInfo_, caps))
            return false;
        // Same size, rate and interlacing; only the pixel format changes. Blue first, as a
        // bitmap file stores it, so a save copies rows as they are.
        gst_video_info_set_interlaced_format(
            &outInfo_, GST_VIDEO_FORMAT_BGR, GST_VIDEO_INFO_INTERLACE_MODE(&inInfo_),
            GST_VIDEO_INFO_WIDTH(&inInfo_), GST_VIDEO_INFO_HEIGHT(&inInfo_));
        GST_VIDEO_INFO_FPS_N(&outInfo_) = GST_VIDEO_INFO_FPS_N(&inInfo_);
        GST_VIDEO_INFO_FPS_D(&outInfo_) = GST_VIDEO_INFO_FPS_D(&inInfo_);
        GST_VIDEO_INFO_PAR_N(&outInfo_) = GST_VIDEO_INFO_PAR_N(&inInfo_);
        GST_VIDEO_INFO_PAR_D(&outInfo_) = GST_VIDEO_INFO_PAR_D(&inInfo_);
        direct_ = Yuy2ToBgr::forStream(inInfo_);
        if (!direct_) {
            GstStructure* config =
                gst_structure_new("GstVideoConverter", GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
                                  GST_TYPE_VIDEO_DITHER_METHOD, GST_VIDEO_DITHER_NONE, nullptr);
            converter_ = gst_video_converter_new(&inInfo_, &outInfo_, config);
            if (!converter_)
                return false;
        }
        caps_ = gst_caps_ref(caps);
    }

    const int width = GST_VIDEO_INFO_WIDTH(&outInfo_), height = GST_VIDEO_INFO_HEIGHT(&outInfo_);
    if (picture_.width() != width || picture_.height() != height || !picture_.isDetached())
        picture_ = QImage(width, height, QImage::Format_BGR888);
    QImage& image = picture_;
    // Both lay out 24-bit rows padded to four bytes, so the converter writes into the picture.
    if (image.isNull() || image.bytesPerLine() != GST_VIDEO_INFO_PLANE_STRIDE(&outInfo_, 0))
        return false;

    GstVideoFrame in;
    if (!gst_video_frame_map(&in, &inInfo_, buffer, GST_MAP_READ))
        return false;
    if (direct_) {
        direct_->convert(static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&in, 0)),
                         GST_VIDEO_FRAME_PLANE_STRIDE(&in, 0), image.bits(),
                         int(image.bytesPerLine()), width, height);
        gst_video_frame_unmap(&in);
        frame = image;
        return true;
    }
    const gsize size = gsize(image.sizeInBytes());
    GstBuffer* target = gst_buffer_new_wrapped_full(GstMemoryFlags(0), image.bits(), size, 0, size,
                                                    nullptr, nullptr);
    GstVideoFrame out;
    const bool mapped = gst_video_frame_map(&out, &outInfo_, target, GST_MAP_WRITE);
    if (mapped) {
        gst_video_converter_frame(converter_, &in, &out);
        gst_video_frame_unmap(&out);
    }
    gst_video_frame_unmap(&in);
    gst_buffer_unref(target);
    if (!mapped)
        return false;
    frame = image;
    return true;
}

std::unique_ptr<FrameSource> started(GstElement* pipeline, GstElement* sink,
                                     std::shared_ptr<ReplayPlace> place = nullptr) {
    auto source = std::make_unique<GstSource>(pipeline, sink, std::move(place));
    if (!source->start())
        return nullptr;
    return source;
}

// source ! decodebin ! sink: raw video passes as it is, anything compressed is decoded.
std::unique_ptr<FrameSource> decodedSource(GstElement* source) {
    GstElement* pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    GstElement* sink = makeSink();
    if (!decoder || !sink) {
        for (GstElement* e : {source, decoder, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(pipeline);
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(pipeline), source, decoder, sink, nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(onPadAdded), sink);
    if (!gst_element_link(source, decoder)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    return started(pipeline, sink);
}

GstElement* firstCamera() {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GstElement* element = nullptr;
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        if (devices)
            element = gst_device_create_element(GST_DEVICE(devices->data), nullptr);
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

std::unique_ptr<FrameSource> openDeviceSource(const QString& devicePath) {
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
    return decodedSource(source);
}

std::unique_ptr<FrameSource> openPipelineSource(const QString& description) {
    const QByteArray text =
        (description + QStringLiteral(" ! appsink name=") + QLatin1String(SinkName)).toUtf8();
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
    auto source = started(pipeline, sink);
    gst_object_unref(sink);
    return source;
}

std::unique_ptr<FrameSource> openUriSource(const QString& uri) {
    std::shared_ptr<ReplayPlace> place = replayPlace();
    if (place->ended)
        return nullptr;
    GstElement* pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    GstElement* decoder = gst_element_factory_make("uridecodebin", nullptr);
    GstElement* sink = makeSink();
    if (!decoder || !sink) {
        for (GstElement* e : {decoder, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(pipeline);
        return nullptr;
    }
    g_object_set(decoder, "uri", uri.toUtf8().constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), decoder, sink, nullptr);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(onPadAdded), sink);
    // A replay's clock starts at its first connect.
    if (!place->positionNs) {
        place->positionNs = 0;
        place->atMs = clockMs();
    }
    return started(pipeline, sink, std::move(place));
}

} // namespace capture
