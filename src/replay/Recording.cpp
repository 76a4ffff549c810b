/*
 * Opens a video file or a folder of pictures and steps through it one frame at a time.
 * openRecording chooses the reader and has it read its first frame at once; pending_ marks that
 * frame, so the first next() hands it out instead of reading another. Both readers keep their
 * latest frames in a short queue, with one index for the current frame and one for the frame
 * before it. For video, GStreamer's threads report errors or a lack of video through a locked
 * string and an atomic flag, which pull polls while it waits.
 */
#include "replay/Recording.h"

#include "capture/BlockTap.h"
#include "capture/BufferTap.h"
#include "capture/CaptureWindow.h"
#include "capture/FrameSource.h"
#include "capture/JpegToBgr.h"
#include "capture/RawToBgr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <deque>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <optional>

namespace replay {
namespace {

// A recording that gives neither a frame, an end nor an error for this long has stalled.
constexpr qint64 StallMs = 60000;
constexpr GstClockTime PollNs = 50 * GST_MSECOND;

QString gstError(GstMessage* message) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        g_error_free(error);
    return text;
}

class VideoRecording final : public Recording {
public:
    // Setting the state to NULL stops the streaming threads, whose callbacks use this object's
    // mutex, string and flag. It must come before those members go, and GStreamer requires it
    // before the last reference is dropped.
    ~VideoRecording() override {
        for (GstSample* sample : kept_)
            gst_sample_unref(sample);
        if (pipeline_) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            gst_object_unref(pipeline_);
        }
    }

    bool open(const QString& uri, QString& error) {
        GstElement* decoder = nullptr;
        pipeline_ = capture::recordingPipeline(uri, &sink_, &decoder);
        if (!pipeline_) {
            error = QStringLiteral("GStreamer lacks the elements to read it");
            return false;
        }
        // Once every stream is known: none went to the sink, so there is no video.
        g_signal_connect(decoder, "no-more-pads", G_CALLBACK(&VideoRecording::onNoMorePads), this);
        // Nobody pops the bus: the first error is kept, everything else dropped as it comes.
        GstBus* bus = gst_element_get_bus(pipeline_);
        // Set before the pipeline starts, so an error raised while starting is kept too.
        gst_bus_set_sync_handler(bus, &VideoRecording::onMessage, this, nullptr);
        gst_object_unref(bus);
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            error = problem();
            if (error.isEmpty())
                error = QStringLiteral("GStreamer could not play it");
            return false;
        }
        if (!pull()) {
            error = error_.isEmpty() ? QStringLiteral("it holds no video frame") : error_;
            return false;
        }
        pending_ = true;
        return true;
    }

    bool next() override {
        if (pending_) {
            pending_ = false;
            return true;
        }
        return pull();
    }

    qint64 ms() const override { return ms_; }

    void tap(capture::BlockTap& tap, qint64 ms) override {
        if (GstSample* sample = kept_.empty() ? nullptr : kept_[current_])
            tap_.offer(tap, gst_sample_get_caps(sample), gst_sample_get_buffer(sample), ms);
    }

    int kept() const override { return int(kept_.size()); }
    // before_ takes the frame shown until now, not the neighbour in the queue: with eight kept and
    // the newest current, showKept(0) makes current_ 0 and before_ 7. The time from ms() does not
    // move.
    void showKept(int index) override {
        before_ = current_;
        current_ = size_t(std::clamp(index, 0, kept() - 1));
    }

    // A sample holds either JPEG data, decoded here, or raw video, converted to BGR; a format that
    // forStream does not take gives false. Each mapping of the buffer is undone before returning,
    // also when decoding failed.
    bool picture(QImage& frame, bool before) override {
        GstSample* sample = kept_.empty() ? nullptr : kept_[before ? before_ : current_];
        GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
        GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
        if (!caps || !buffer)
            return false;
        const GstStructure* format = gst_caps_get_structure(caps, 0);
        if (gst_structure_has_name(format, "image/jpeg")) {
            GstMapInfo map;
            if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
                return false;
            const bool decoded = jpeg_.decode(map.data, map.size, frame, capture::frameSize());
            gst_buffer_unmap(buffer, &map);
            return decoded;
        }
        GstVideoInfo info;
        if (!gst_video_info_from_caps(&info, caps))
            return false;
        const std::optional<capture::RawToBgr> raw = capture::RawToBgr::forStream(info);
        if (!raw)
            return false;
        GstVideoFrame in;
        if (!gst_video_frame_map(&in, &info, buffer, GST_MAP_READ))
            return false;
        frame = QImage(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                       QImage::Format_BGR888);
        raw->convert(in, frame);
        gst_video_frame_unmap(&in);
        return true;
    }

    QString error() const override { return error_; }

private:
    // Runs on a GStreamer thread, so it just sets the atomic flag, which pull turns into an error.
    // gst_element_get_static_pad returns a reference, hence the unref.
    static void onNoMorePads(GstElement*, gpointer self) {
        auto* recording = static_cast<VideoRecording*>(self);
        GstPad* pad = gst_element_get_static_pad(recording->sink_, "sink");
        if (!gst_pad_is_linked(pad))
            recording->noVideo_ = true;
        gst_object_unref(pad);
    }

    // Called at once on whichever thread posts the message, hence the lock. pull runs on the
    // caller's thread and reads the text through problem().
    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer self) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            auto* recording = static_cast<VideoRecording*>(self);
            const QString text = gstError(message);
            const QMutexLocker lock(&recording->mutex_);
            if (recording->problem_.isEmpty())
                recording->problem_ = text;
        }
        // A dropped message is the handler's to free.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // The first error GStreamer reported, else empty.
    QString problem() {
        const QMutexLocker lock(&mutex_);
        return problem_;
    }

    // Waits for the next frame and returns false at the end or on failure; error_ stays empty at a
    // plain end. A frame is asked for before the other checks, so those ready in the sink are
    // still handed out after an error was reported. The stall time starts anew with each call.
    bool pull() {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), PollNs);
            if (sample) {
                take(sample);
                return true;
            }
            if (gst_app_sink_is_eos(GST_APP_SINK(sink_)))
                return false;
            if (const QString text = problem(); !text.isEmpty()) {
                error_ = text;
                return false;
            }
            if (noVideo_) {
                error_ = QStringLiteral("it holds no video");
                return false;
            }
            if (waited.elapsed() > StallMs) {
                error_ = QStringLiteral("no frame came for %1 seconds").arg(StallMs / 1000);
                return false;
            }
        }
    }

    // Takes over the pulled sample's reference and gives it up when the sample leaves the queue:
    // the ninth frame pushes out the first.
    void take(GstSample* sample) {
        kept_.push_back(sample);
        if (kept_.size() > size_t(Kept)) {
            gst_sample_unref(kept_.front());
            kept_.pop_front();
        }
        // Set anew each time, as pop_front shifts the positions. With a single frame kept, both
        // name that one.
        current_ = kept_.size() - 1;
        before_ = current_ > 0 ? current_ - 1 : 0;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const GstSegment* segment = gst_sample_get_segment(sample);
        GstClockTime at = buffer ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
        if (GST_CLOCK_TIME_IS_VALID(at) && segment && segment->format == GST_FORMAT_TIME) {
            // A buffer's timestamp counts within its segment and need not start at the recording's
            // start; stream time is the place in the recording. If the conversion gives none, the
            // raw timestamp stays.
            const guint64 stream = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, at);
            if (GST_CLOCK_TIME_IS_VALID(stream))
                at = stream;
        }
        // A frame without a time follows the one before at its duration, else at 30 a second.
        qint64 ms =
            GST_CLOCK_TIME_IS_VALID(at) ? qint64(at / GST_MSECOND) : ms_ + (frames_ ? 33 : 0);
        // Keeps the times from running back: a frame at 980 ms after one at 1000 also gets 1000,
        // so two frames may share a time.
        if (frames_ && ms < ms_)
            ms = ms_;
        ms_ = ms;
        ++frames_;
    }

    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
    // The latest samples, each holding a reference; the current one and the one before it.
    std::deque<GstSample*> kept_;
    size_t current_ = 0, before_ = 0;
    std::atomic<bool> noVideo_{false};
    QMutex mutex_;
    QString problem_; // under mutex_
    bool pending_ = false;
    qint64 ms_ = 0;
    quint64 frames_ = 0;
    QString error_;
    capture::BufferTap tap_;
    capture::JpegToBgr jpeg_;
};

class FolderRecording final : public Recording {
public:
    FolderRecording(QDir folder, QStringList files, int framesPerSecond)
        : folder_(std::move(folder)), files_(std::move(files)), perSecond_(framesPerSecond) {}

    // The first picture that can be read.
    bool open(QString& error) {
        if (files_.isEmpty()) {
            error = QStringLiteral("the folder holds no pictures");
            return false;
        }
        // index_ starts at -1, so this reads from the first file on and fails when all of them
        // were tried in vain.
        if (!next()) {
            error = QStringLiteral("none of its %1 pictures can be read").arg(files_.size());
            return false;
        }
        pending_ = true;
        return true;
    }

    bool next() override {
        if (pending_) {
            pending_ = false;
            return true;
        }
        // A picture that can't be read is left out; its moment passes all the same.
        while (++index_ < files_.size()) {
            QImageReader reader(folder_.filePath(files_[index_]));
            reader.setAutoTransform(false);
            QImage frame = reader.read();
            if (!frame.isNull()) {
                kept_.push_back(frame);
                if (kept_.size() > size_t(Kept))
                    kept_.pop_front();
                current_ = kept_.size() - 1;
                before_ = current_ > 0 ? current_ - 1 : 0;
                return true;
            }
        }
        return false;
    }

    // Multiplied before dividing, so the rounding does not add up: at 3 a second the pictures
    // stand at 0, 333, 666 and 1000 ms. When next() first runs out, index_ is the number of files
    // and the time is one step past the last file's.
    qint64 ms() const override { return qint64(index_) * 1000 / perSecond_; }
    void tap(capture::BlockTap& tap, qint64 ms) override {
        if (!kept_.empty())
            tap.offerImage(kept_[current_], ms);
    }
    bool picture(QImage& frame, bool before) override {
        frame = kept_.empty() ? QImage() : kept_[before ? before_ : current_];
        return !frame.isNull();
    }
    int kept() const override { return int(kept_.size()); }
    void showKept(int index) override {
        before_ = current_;
        current_ = size_t(std::clamp(index, 0, kept() - 1));
    }
    QString error() const override { return {}; }

private:
    QDir folder_;
    QStringList files_;
    int perSecond_;
    qsizetype index_ = -1;
    bool pending_ = false;
    std::deque<QImage> kept_;
    size_t current_ = 0, before_ = 0;
};

// The folder's pictures in name order, as a folder camera takes them.
QStringList picturesIn(const QDir& folder) {
    QStringList filters;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        filters << QStringLiteral("*.") + QString::fromLatin1(suffix);
    QStringList files = folder.entryList(filters, QDir::Files | QDir::Readable, QDir::NoSort);
    // Compares character by character, so img10.png comes before img2.png; numbered names need
    // leading zeros to play in order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Returns null with error set on every failure. The checks on the path come first, so GStreamer is
// started for a readable file that is not empty, but not for a folder.
std::unique_ptr<Recording> openRecording(const QString& path, int framesPerSecond, QString& error) {
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("no such file or folder");
        return nullptr;
    }
    if (info.isDir()) {
        // The rate is raised to at least 1, since ms() divides by it.
        auto folder = std::make_unique<FolderRecording>(QDir(info.absoluteFilePath()),
                                                        picturesIn(QDir(info.absoluteFilePath())),
                                                        std::max(framesPerSecond, 1));
        if (!folder->open(error))
            return nullptr;
        return folder;
    }
    if (!info.isFile() || !info.isReadable()) {
        error = QStringLiteral("it can't be read");
        return nullptr;
    }
    if (info.size() == 0) {
        error = QStringLiteral("the file is empty");
        return nullptr;
    }
    if (!gst_init_check(nullptr, nullptr, nullptr)) {
        error = QStringLiteral("GStreamer can't start");
        return nullptr;
    }
    capture::preferHardwareDecoders();
    gchar* uri =
        gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
    if (!uri) {
        error = QStringLiteral("it can't be named as a URI");
        return nullptr;
    }
    auto video = std::make_unique<VideoRecording>();
    // The URI is a new string that g_free must release. open gets its own copy as a QString, and
    // its result is held back so that the release happens on both outcomes.
    const bool opened = video->open(QString::fromUtf8(uri), error);
    g_free(uri);
    if (!opened)
        return nullptr;
    return video;
}

} // namespace replay
