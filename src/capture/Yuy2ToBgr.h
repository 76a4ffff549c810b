#pragma once
// YUY2, the raw format most USB cameras send, straight to the 24-bit blue-green-red rows a
// bitmap file keeps. GStreamer's converter takes several passes over the frame for this and was
// the larger part of a scan tick; every other format still goes through it.
#include <cstdint>
#include <gst/video/video-info.h>
#include <optional>

namespace capture {

class Yuy2ToBgr {
public:
    // The conversion for a stream, or nothing when its format or colour description isn't one
    // handled here, or the processor lacks the vector instructions that make it worth it.
    static std::optional<Yuy2ToBgr> forStream(const GstVideoInfo& info);

    // kr, kb: the colour matrix. Offsets and ranges as the stream codes luma and chroma (16 and
    // 219, 128 and 224 for the usual limited range). cosited: each chroma sample belongs to the
    // even pixel of its pair, rather than lying between the two.
    Yuy2ToBgr(double kr, double kb, int lumaOffset, int lumaRange, int chromaOffset,
              int chromaRange, bool cosited);

    // width pixels a row; a source row holds (width + 1) / 2 four-byte pairs.
    void convert(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width,
                 int height) const;

    // Fixed-point factors of the matrix, shared by the vector and the plain code so both give
    // the same bytes.
    struct Factors {
        int16_t luma, blueU, greenU, greenV, redV;
        int16_t lumaOffset, chromaOffset;
        bool cosited;
    };

private:
    Factors factors_;
};

} // namespace capture
