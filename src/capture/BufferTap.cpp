/*
 * Turns GStreamer buffers into tap samples. A buffer offered with its pad gets the pad's caps and
 * the current time, then takes the same path as one offered with both. That path refreshes the
 * cached format if the caps changed, asks the tap whether the frame is wanted, and reads it as raw
 * or JPEG; only a successful read reaches the tap. Format, plan and decoders persist between
 * buffers without a lock, so one object serves one thread at a time.
 */
#include "capture/BufferTap.h"

#include "capture/FrameFitting.h"

#include <vector>

namespace capture {
namespace {

bool isJpeg(GstCaps* caps) {
    return caps && gst_caps_get_size(caps) > 0 &&
           gst_structure_has_name(gst_caps_get_structure(caps, 0), "image/jpeg");
}

QImage fitted(QImage picture, QSize box) {
    return box.isEmpty() ? picture : fitInside(picture, box);
}

} // namespace

BufferTap::~BufferTap() {
    if (caps_)
        gst_caps_unref(caps_);
}

void BufferTap::readFormat(GstCaps* caps) {
    if (caps_)
        gst_caps_unref(caps_);
    caps_ = gst_caps_ref(caps);
    // Stays empty for a format that can't be converted; offer() then drops its frames without
    // parsing the same caps again.
    raw_.reset();
    jpeg_ = isJpeg(caps);
    if (!jpeg_ && gst_video_info_from_caps(&info_, caps))
        raw_ = RawToBgr::forStream(info_);
}

void BufferTap::offer(BlockTap& tap, GstPad* pad, GstBuffer* buffer) {
    if (!buffer || !tap.active())
        return;
    // Returns a reference of our own, or null while the pad has no caps yet.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        return;
    offer(tap, caps, buffer, monotonicMs());
    gst_caps_unref(caps);
}

void BufferTap::offer(BlockTap& tap, GstCaps* caps, GstBuffer* buffer, qint64 ms) {
    if (!buffer || !caps || !tap.active())
        return;
    // Compares contents, so a new caps object describing the same format keeps the converter.
    if (!caps_ || !gst_caps_is_equal(caps, caps_))
        readFormat(caps);
    if (!jpeg_ && !raw_)
        return;
    if (!tap.wants(ms, jpeg_))
        return;
    const TapLayout layout = tap.layout();
    TapSample sample;
    sample.ms = ms;
    // Counted before reading, so a failed read leaves a gap in the numbers.
    sample.number = ++frames_;
    const bool picture = tap.pictureWanted();
    if (jpeg_ ? fromJpeg(buffer, layout, picture, sample)
              : fromRaw(buffer, layout, picture, sample))
        tap.offer(std::move(sample));
}

const TapPlan& BufferTap::planFor(const TapLayout& layout, QSize frameSize) {
    if (!plan_ || !plan_->fits(layout, frameSize))
        plan_.emplace(layout, frameSize);
    return *plan_;
}

bool BufferTap::fromRaw(GstBuffer* buffer, const TapLayout& layout, bool picture,
                        TapSample& sample) {
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info_, buffer, GST_MAP_READ))
        return false;
    const QSize size(GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame));
    const bool read =
        planFor(layout, size)
            .read(
                [&](const std::vector<QRect>& rects, const std::vector<uint8_t*>& bgr) {
                    raw_->convertRects(frame, rects, bgr);
                    return true;
                },
                sample);
    // Must happen before the unmap, as the conversion reads the mapped planes.
    if (read && picture) {
        QImage whole(size, QImage::Format_BGR888);
        raw_->convert(frame, whole);
        sample.picture = fitted(whole, layout.box);
    }
    gst_video_frame_unmap(&frame);
    return read;
}

bool BufferTap::fromJpeg(GstBuffer* buffer, const TapLayout& layout, bool picture,
                         TapSample& sample) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return false;
    bool read = rows_.open(map.data, map.size);
    if (read) {
        // Only the rows and columns the tap looks at; the rows above and between are skipped.
        const TapPlan& plan = planFor(layout, rows_.decodedSize(layout.box));
        // The plan was made for the decoded size, so its rects already are in the decoder's
        // coordinates.
        read = rows_.decode(layout.box, plan.rects()) &&
               plan.read(eachRect([this](const QRect& rect, uint8_t* bgr) {
                             // Rows start at column left(): with left() 40, a rect at 48 skips 8
                             // pixels, or 24 bytes. QRect's right() is inclusive, hence >=.
                             const int skip = rect.left() - rows_.left();
                             if (skip < 0 || rect.right() >= rows_.left() + rows_.width())
                                 return false;
                             for (int y = 0; y < rect.height(); ++y) {
                                 const uint8_t* row = rows_.row(rect.top() + y);
                                 if (!row)
                                     return false;
                                 std::copy_n(row + 3 * size_t(skip), 3 * rect.width(),
                                             bgr + 3 * size_t(y) * rect.width());
                             }
                             return true;
                         }),
                         sample);
    }
    if (read && picture) {
        QImage whole;
        // A second decode, as rows_ holds just the plan's part; if it fails, the sample still goes
        // out without a picture.
        if (whole_.decode(map.data, map.size, whole, layout.box))
            sample.picture = fitted(whole, layout.box);
    }
    gst_buffer_unmap(buffer, &map);
    return read;
}

} // namespace capture
