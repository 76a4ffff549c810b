#include "capture/JpegToBgr.h"

#include "capture/FrameBounds.h"
#include "capture/FrameFitting.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

// After <cstdio>: jpeglib.h uses FILE and size_t without declaring them.
#include <jerror.h>
#include <jpeglib.h>

namespace capture {

namespace {

// libjpeg reports an error by a jump back to where the work began; only plain data lives
// between that point and the library's frames, so nothing is skipped that needed cleaning up.
struct Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf abort{};
    int mostScans = 0;
};

// A progressive frame goes over the whole picture once a scan: the scans are bounded so that a
// small hostile frame can't keep the grab busy for seconds. libjpeg-turbo's own bound, for a
// picture small enough, else as many as 32 scans of the largest frame take.
constexpr int MostScans = 500;
constexpr qint64 ScanPixels = 32 * MaxFramePixels;

Decoder& decoderOf(j_common_ptr info) {
    return *static_cast<Decoder*>(info->client_data);
}

[[noreturn]] void stop(j_common_ptr info) {
    std::longjmp(decoderOf(info).abort, 1);
}

// Warnings mean damage (data cut short, a bad code, a marker where data belongs), with two
// exceptions: stray bytes before a marker, and the end of the data itself where the decoder
// reads ahead of what it needs (a frame without its end marker). A frame that did need the
// missing data says so with "premature end of data segment".
void onMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    const int code = info->err->msg_code;
    if (code != JWRN_EXTRANEOUS_DATA && code != JWRN_JPEG_EOF)
        stop(info);
}

// Nothing goes to stderr.
void quiet(j_common_ptr) {}

void onProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > decoderOf(info).mostScans)
        stop(info);
}

bool create(Decoder& d) {
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = stop;
    d.errors.emit_message = onMessage;
    d.errors.output_message = quiet;
    d.info.client_data = &d;
    if (setjmp(d.abort))
        return false;
    jpeg_create_decompress(&d.info);
    d.progress.progress_monitor = onProgress;
    d.info.progress = &d.progress;
    return true;
}

bool readHeader(Decoder& d, const uint8_t* data, size_t size) {
    if (setjmp(d.abort))
        return false;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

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

// ceil(side * eighths / 8), as libjpeg-turbo scales.
int scaled(int side, unsigned eighths) {
    return int((qint64(side) * eighths + 7) / 8);
}

// The smallest of libjpeg-turbo's scales whose picture still covers what fits into box.
unsigned decodedEighths(int width, int height, QSize box) {
    unsigned best = 8;
    if (box.isEmpty())
        return best;
    const QSize wanted = fittedSize(QSize(width, height), box);
    for (unsigned eighths = 1; eighths < best; ++eighths)
        if (scaled(width, eighths) >= wanted.width() && scaled(height, eighths) >= wanted.height())
            best = eighths;
    return best;
}

// The frame in d's decompressor, made for it.
bool decodeWith(Decoder& d, const uint8_t* data, size_t size, QImage& picture, QSize box) {
    d.mostScans = MostScans;
    if (!readHeader(d, data, size))
        return false;
    const int width = int(d.info.image_width), height = int(d.info.image_height);
    // Cameras code their frames the Huffman way. Arithmetic coding reads zeros past a cut as
    // valid data without a word, so a frame cut short can't be told from a whole one; and a few
    // hundred bytes of it can stand for a whole 8K picture that takes a second to decode.
    if (!withinFrameBounds(width, height) || d.info.arith_code)
        return false;
    d.mostScans = int(std::clamp<qint64>(ScanPixels / (qint64(width) * height), 1, MostScans));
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
    if (!data || size == 0 || size > 0x7fffffffu)
        return false;
    // A decompressor of its own for every frame: one kept would hand a frame that lacks its
    // Huffman tables (as a camera's frames do) whatever tables the frame before defined, where
    // the standard ones belong.
    Decoder d;
    if (!create(d))
        return false;
    const bool decoded = decodeWith(d, data, size, picture, box);
    jpeg_destroy_decompress(&d.info);
    return decoded;
}

} // namespace capture
