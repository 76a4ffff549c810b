#include "capture/JpegRows.h"

#include "capture/FrameFitting.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
// jpeglib.h wants FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace capture {
namespace {

// No camera sends a larger frame than 8K; a header that claims more is not believed.
constexpr int MostSide = 8192;
constexpr qint64 MostPixels = qint64(8192) * 4608;

struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool damaged;
};

[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

// Warnings: a frame cut short or with damaged data is no picture. The stray bytes some cameras
// put between frames are harmless.
void onMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA)
        reinterpret_cast<Errors*>(info->err)->damaged = true;
}

int scaleFor(QSize full, QSize box) {
    if (box.isEmpty())
        return 8;
    const QSize wanted = fittedSize(full, box);
    for (int n = 1; n < 8; ++n) {
        const int w = int((qint64(full.width()) * n + 7) / 8);
        const int h = int((qint64(full.height()) * n + 7) / 8);
        if (w >= wanted.width() && h >= wanted.height())
            return n;
    }
    return 8;
}

// Kept apart from anything with a destructor: a longjmp may leave it at any point.
bool decodeRows(const uint8_t* data, size_t size, int scale, const std::vector<int>& rows,
                std::map<int, std::vector<uint8_t>>& out, int& width) {
    jpeg_decompress_struct info;
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.damaged = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = unsigned(scale);
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    for (int y : rows) {
        if (y < int(info.output_scanline) || y >= int(info.output_height))
            continue;
        if (y > int(info.output_scanline))
            jpeg_skip_scanlines(&info, JDIMENSION(y) - info.output_scanline);
        std::vector<uint8_t>& line = out[y];
        line.resize(size_t(width) * 3);
        JSAMPROW target = line.data();
        jpeg_read_scanlines(&info, &target, 1);
        if (errors.damaged)
            break;
    }
    const bool damaged = errors.damaged;
    // The rest of the frame is not wanted: no need to decode it.
    jpeg_destroy_decompress(&info);
    return !damaged;
}

} // namespace

bool JpegRows::open(const uint8_t* data, size_t size) {
    data_ = nullptr;
    size_ = 0;
    full_ = QSize();
    rows_.clear();
    if (!data || size < 4 || size > 0x7fffffffu)
        return false;
    // The size from the header alone, before anything is allocated for the picture.
    jpeg_decompress_struct info;
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.damaged = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const int w = int(info.image_width), h = int(info.image_height);
    jpeg_destroy_decompress(&info);
    if (w < 1 || h < 1 || w > MostSide || h > MostSide || qint64(w) * h > MostPixels)
        return false;
    data_ = data;
    size_ = size;
    full_ = QSize(w, h);
    return true;
}

QSize JpegRows::decodedSize(QSize box) const {
    const int n = scaleFor(full_, box);
    return {int((qint64(full_.width()) * n + 7) / 8), int((qint64(full_.height()) * n + 7) / 8)};
}

bool JpegRows::decode(QSize box, const std::vector<int>& rows) {
    rows_.clear();
    if (!data_)
        return false;
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (!decodeRows(data_, size_, scaleFor(full_, box), sorted, rows_, width_)) {
        rows_.clear();
        return false;
    }
    return true;
}

const uint8_t* JpegRows::row(int y) const {
    const auto it = rows_.find(y);
    return it == rows_.end() ? nullptr : it->second.data();
}

} // namespace capture
