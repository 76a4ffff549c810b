#pragma once
// A JPEG frame (a camera's MJPEG mode, an MJPEG stream or file) to 24-bit blue-green-red rows,
// with libjpeg-turbo straight into the picture. Only the frames grabbed are decoded.
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>

namespace capture {

class JpegToBgr {
public:
    // Decodes into picture, reusing it when it has the size and nobody else holds it. box, when
    // not empty, is the size the frame will be fitted into: the decoder then works at the
    // smallest fraction of full size (1/2, 1/4, 1/8, ...) that still covers it, which is much
    // cheaper than decoding in full and scaling down.
    // False for data that isn't a JPEG, a frame larger than a camera sends (FrameBounds.h) or
    // coded arithmetically as no camera does (both refused before anything is allocated), and a
    // frame cut short or damaged: decoding stops at the first sign of it, so a part of a picture
    // is never taken for a whole one. Let through are stray bytes between the frame's markers,
    // which some cameras send, and a missing end marker after the last row: neither changes a
    // pixel. A progressive frame gets a bounded number of scans. Nothing of one frame carries
    // over to the next.
    bool decode(const uint8_t* data, size_t size, QImage& picture, QSize box = {});
};

} // namespace capture
