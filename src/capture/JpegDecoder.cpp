#include "capture/JpegDecoder.h"

#include "capture/FrameBounds.h"
#include "capture/FrameFitting.h"

#include <algorithm>

namespace capture::jpeg {
namespace {

// A progressive frame goes over the whole picture once a scan: the scans are bounded so that a
// small hostile frame can't keep a decode busy for seconds. libjpeg-turbo's own bound, for a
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

bool readHeader(Decoder& d, const uint8_t* data, size_t size) {
    if (setjmp(d.abort))
        return false;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

} // namespace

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

void destroy(Decoder& d) {
    jpeg_destroy_decompress(&d.info);
}

bool readFrameHeader(Decoder& d, const uint8_t* data, size_t size) {
    d.mostScans = MostScans;
    if (!data || size == 0 || size > 0x7fffffffu || !readHeader(d, data, size))
        return false;
    const int width = int(d.info.image_width), height = int(d.info.image_height);
    // Cameras code their frames the Huffman way. Arithmetic coding reads zeros past a cut as
    // valid data without a word, so a frame cut short can't be told from a whole one; and a few
    // hundred bytes of it can stand for a whole 8K picture that takes a second to decode.
    if (!withinFrameBounds(width, height) || d.info.arith_code)
        return false;
    d.mostScans = int(std::clamp<qint64>(ScanPixels / (qint64(width) * height), 1, MostScans));
    return true;
}

int scaled(int side, unsigned eighths) {
    return int((qint64(side) * eighths + 7) / 8);
}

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

} // namespace capture::jpeg
