#pragma once
// The block tap's reading of a GStreamer buffer, on the streaming thread, for every frame the
// tap wants: a raw frame converted only where the tap looks, a JPEG frame decoded only down to
// the lowest row it looks at and across the columns it looks at.
#include "capture/BlockTap.h"
#include "capture/JpegRows.h"
#include "capture/JpegToBgr.h"
#include "capture/RawToBgr.h"

#include <gst/gst.h>
#include <gst/video/video.h>
#include <optional>

namespace capture {

class BufferTap {
public:
    BufferTap() = default;
    ~BufferTap();
    BufferTap(const BufferTap&) = delete;
    BufferTap& operator=(const BufferTap&) = delete;

    // The buffer that just reached the sink through pad, read for tap.
    void offer(BlockTap& tap, GstPad* pad, GstBuffer* buffer);
    // A buffer of the stream caps describes, stamped ms: a recording read at its own pace is
    // timed by its own timestamps, not by when its frames were decoded.
    void offer(BlockTap& tap, GstCaps* caps, GstBuffer* buffer, qint64 ms);

private:
    void readFormat(GstCaps* caps);
    bool fromRaw(GstBuffer* buffer, const TapLayout& layout, bool picture, TapSample& sample);
    bool fromJpeg(GstBuffer* buffer, const TapLayout& layout, bool picture, TapSample& sample);
    // The plan for this layout and frame size, made anew when either changes.
    const TapPlan& planFor(const TapLayout& layout, QSize frameSize);

    GstCaps* caps_ = nullptr;
    GstVideoInfo info_{};
    std::optional<RawToBgr> raw_;
    bool jpeg_ = false;
    quint64 frames_ = 0;
    JpegRows rows_;
    JpegToBgr whole_;
    std::optional<TapPlan> plan_;
};

} // namespace capture
