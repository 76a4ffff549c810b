#pragma once
// Raw camera frames to the 24-bit blue-green-red rows a bitmap file keeps, all through libyuv:
// one library for every raw format a camera sends, vector code on every processor it knows,
// and the same bytes from its vector and its portable code.
#include <QImage>
#include <QRect>
#include <gst/video/video.h>
#include <optional>
#include <vector>

struct YuvConstants;

namespace capture {

class RawToBgr {
public:
    // The raw formats handled, as a caps field value: "{ YUY2, UYVY, ... }". The pipeline asks
    // for these, so anything else is converted into one of them before it reaches the sink.
    static const char* formats();

    // The conversion for a stream, or nothing for a format not handled here. Matrix and range
    // come from the stream's colorimetry; an unknown matrix counts as BT.601, an unknown range
    // as limited, as cameras that name neither send.
    static std::optional<RawToBgr> forStream(const GstVideoInfo& info);

    // frame: mapped with the stream's info. picture: 24-bit, blue first, the frame's size; only
    // the pixels of each row are written, never the padding after them.
    void convert(const GstVideoFrame& frame, QImage& picture) const;
    // Only the pixels inside rect (which lies inside the frame), into bgr: rows of rect's
    // width, three bytes a pixel. The same bytes convert() gives there.
    void convertRect(const GstVideoFrame& frame, const QRect& rect, uint8_t* bgr) const;
    // Several rects in one conversion: their parts of the frame are gathered side by side
    // into a small frame first, so many small rects cost about what one larger one does. The
    // same bytes as convertRect(), but at the frame's own edges, where a rect's chroma may be
    // interpolated with its neighbour's in the gathered frame.
    void convertRects(const GstVideoFrame& frame, const std::vector<QRect>& rects,
                      const std::vector<uint8_t*>& bgr) const;

private:
    RawToBgr(GstVideoFormat format, const YuvConstants* matrix)
        : format_(format), matrix_(matrix) {}

    GstVideoFormat format_;
    const YuvConstants* matrix_;
};

} // namespace capture
