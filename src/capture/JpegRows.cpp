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

// Only columns first to last of each line: libjpeg-turbo's cropping starts at a column of
// MCUs, and its smooth upsampling of colour treats the crop's sides as the picture's, so a
// column of MCUs more is kept on each side than asked for.
void crop(Decoder& d, int first, int last, int& left, int& width) {
    const int full = int(d.info.output_width);
    const int mcu = d.info.max_h_samp_factor * d.info.min_DCT_scaled_size;
    first = std::clamp(first - mcu, 0, full - 1);
    last = std::clamp(last + mcu, first, full - 1);
    if (first == 0 && last == full - 1)
        return;
    JDIMENSION offset = JDIMENSION(first), columns = JDIMENSION(last - first + 1);
    jpeg_crop_scanline(&d.info, &offset, &columns);
    left = int(offset);
    width = int(d.info.output_width);
}

// The rows wanted, in order, each read whole; whole rows of MCUs above and between them are
// skipped (only entropy-decoded), and nothing below the last one is decoded at all.
bool readRows(Decoder& d, unsigned eighths, const std::vector<int>& rows, int first, int last,
              std::map<int, std::vector<uint8_t>>& out, int& left, int& width,
              std::vector<uint8_t>& scratch) {
    if (setjmp(d.abort))
        return false;
    d.info.scale_num = eighths;
    d.info.scale_denom = 8;
    d.info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d.info);
    left = 0;
    width = int(d.info.output_width);
    if (first <= last)
        crop(d, first, last, left, width);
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
    return decode(box, rows, 0, -1);
}

bool JpegRows::decode(QSize box, const std::vector<QRect>& rects) {
    std::vector<int> rows;
    QRect columns;
    for (const QRect& r : rects) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            rows.push_back(y);
        columns = columns.united(r);
    }
    return columns.isEmpty() ? decode(box, rows)
                             : decode(box, rows, columns.left(), columns.right());
}

bool JpegRows::decode(QSize box, const std::vector<int>& rows, int first, int last) {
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
                      readRows(d, eighths, sorted, first, last, rows_, left_, width_, scratch_);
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
