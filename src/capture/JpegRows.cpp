#include "capture/JpegRows.h"

#include "capture/JpegDecoder.h"

#include <algorithm>

namespace capture {
namespace {

using namespace jpeg;

// Decodes lines up to y, throwing them away.
void readUpTo(Decoder& d, JDIMENSION y, std::vector<uint8_t>& scratch) {
    JSAMPROW target = scratch.data();
    while (d.info.output_scanline < y)
        jpeg_read_scanlines(&d.info, &target, 1);
}

// Goes on to line y. libjpeg-turbo's skipping is exact only over whole rows of MCUs from the
// start of one: a skip that starts or ends inside such a row gives wrong lines after it (up to
// the whole range of a byte, in 4:2:0 frames decoded at a scale). Those parts are decoded.
void goTo(Decoder& d, JDIMENSION y, std::vector<uint8_t>& scratch) {
    const JDIMENSION mcuRow = JDIMENSION(d.info.max_v_samp_factor * d.info.min_DCT_scaled_size);
    const JDIMENSION boundary = (d.info.output_scanline + mcuRow - 1) / mcuRow * mcuRow;
    if (y < boundary + mcuRow) {
        readUpTo(d, y, scratch);
        return;
    }
    readUpTo(d, boundary, scratch);
    jpeg_skip_scanlines(&d.info, (y - boundary) / mcuRow * mcuRow);
    readUpTo(d, y, scratch);
}

// The rows wanted, in order, each read whole; whole rows of MCUs above and between them are
// skipped (only entropy-decoded), and nothing below the last one is decoded at all.
bool readRows(Decoder& d, unsigned eighths, const std::vector<int>& rows,
              std::map<int, std::vector<uint8_t>>& out, int& width, std::vector<uint8_t>& scratch) {
    if (setjmp(d.abort))
        return false;
    d.info.scale_num = eighths;
    d.info.scale_denom = 8;
    d.info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d.info);
    width = int(d.info.output_width);
    scratch.resize(size_t(width) * 3);
    for (int y : rows) {
        if (y < int(d.info.output_scanline) || y >= int(d.info.output_height))
            continue;
        goTo(d, JDIMENSION(y), scratch);
        std::vector<uint8_t>& line = out[y];
        line.resize(size_t(width) * 3);
        JSAMPROW target = line.data();
        jpeg_read_scanlines(&d.info, &target, 1);
    }
    return true;
}

} // namespace

bool JpegRows::open(const uint8_t* data, size_t size) {
    data_ = nullptr;
    size_ = 0;
    full_ = QSize();
    rows_.clear();
    Decoder d;
    if (!create(d))
        return false;
    const bool fit = readFrameHeader(d, data, size);
    const QSize full(int(d.info.image_width), int(d.info.image_height));
    destroy(d);
    if (!fit)
        return false;
    data_ = data;
    size_ = size;
    full_ = full;
    return true;
}

QSize JpegRows::decodedSize(QSize box) const {
    const unsigned eighths = decodedEighths(full_.width(), full_.height(), box);
    return {scaled(full_.width(), eighths), scaled(full_.height(), eighths)};
}

bool JpegRows::decode(QSize box, const std::vector<int>& rows) {
    rows_.clear();
    if (!data_)
        return false;
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    Decoder d;
    if (!create(d))
        return false;
    const unsigned eighths = decodedEighths(full_.width(), full_.height(), box);
    const bool read = readFrameHeader(d, data_, size_) &&
                      readRows(d, eighths, sorted, rows_, width_, scratch_);
    destroy(d);
    if (!read)
        rows_.clear();
    return read;
}

const uint8_t* JpegRows::row(int y) const {
    const auto it = rows_.find(y);
    return it == rows_.end() ? nullptr : it->second.data();
}

} // namespace capture
