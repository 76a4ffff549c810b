#include "capture/JpegToBgr.h"

#include "capture/JpegDecoder.h"

#include <algorithm>

namespace capture {
namespace {

using namespace jpeg;

// Decodes at eighths of full size into rows of stride bytes; false unless every row came whole.
bool decodeRows(Decoder& d, unsigned eighths, uint8_t* bits, qsizetype stride, QSize size) {
    if (setjmp(d.abort))
        return false;
    d.info.scale_num = eighths;
    d.info.scale_denom = 8;
    d.info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d.info);
    if (int(d.info.output_width) != size.width() || int(d.info.output_height) != size.height() ||
        d.info.output_components != 3)
        return false;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION count =
            std::min<JDIMENSION>(16, d.info.output_height - d.info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + qsizetype(d.info.output_scanline + i) * stride;
        jpeg_read_scanlines(&d.info, rows, count);
    }
    // Every row is in: what may follow (the end marker, or nothing) is never read, as it changes
    // no pixel.
    return true;
}

// The frame in d's decompressor, made for it.
bool decodeWith(Decoder& d, const uint8_t* data, size_t size, QImage& picture, QSize box) {
    if (!readFrameHeader(d, data, size))
        return false;
    const int width = int(d.info.image_width), height = int(d.info.image_height);
    const unsigned eighths = decodedEighths(width, height, box);
    const QSize target(scaled(width, eighths), scaled(height, eighths));
    if (picture.size() != target || picture.format() != QImage::Format_BGR888 ||
        !picture.isDetached())
        picture = QImage(target, QImage::Format_BGR888);
    if (picture.isNull())
        return false;
    return decodeRows(d, eighths, picture.bits(), picture.bytesPerLine(), target);
}

} // namespace

bool JpegToBgr::decode(const uint8_t* data, size_t size, QImage& picture, QSize box) {
    Decoder d;
    if (!create(d))
        return false;
    const bool decoded = decodeWith(d, data, size, picture, box);
    destroy(d);
    return decoded;
}

} // namespace capture
