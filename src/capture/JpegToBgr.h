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
    JpegToBgr();
    ~JpegToBgr();
    JpegToBgr(const JpegToBgr&) = delete;
    JpegToBgr& operator=(const JpegToBgr&) = delete;

    // Decodes into picture, reusing it when it has the size and nobody else holds it. box, when
    // not empty, is the size the frame will be fitted into: the decoder then works at the
    // smallest fraction of full size (1/2, 1/4, 1/8, ...) that still covers it, which is much
    // cheaper than decoding in full and scaling down. False for data that isn't a JPEG or
    // claims a picture larger than a bitmap file may hold.
    bool decode(const uint8_t* data, size_t size, QImage& picture, QSize box = {});

private:
    void* handle_;
};

} // namespace capture
