// A camera's JPEG frames: any bytes must be refused or give a whole picture, never a crash, a
// huge allocation or a part of a picture. A frame is refused or taken alike at every scale;
// one taken is within the camera frame bound, and every one of its pixels was written by the
// decoder: decoded over a picture filled with black and one filled with white, it comes out
// the same. The rows alone that the block tap reads are those rows of the whole picture.
#include "capture/FrameBounds.h"
#include "capture/JpegRows.h"
#include "capture/JpegToBgr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Decoding in full costs the frame's whole size, and a picture of that size; it is done where
// that is small enough that no input can run past the time-out.
constexpr qint64 FullDecodePixels = 4 * 1024 * 1024;

bool within(const QImage& picture) {
    return !picture.isNull() && picture.format() == QImage::Format_BGR888 &&
           capture::withinFrameBounds(picture.width(), picture.height());
}

// Decoded again over a picture of the same size in one colour: taken again, every pixel the same.
void sameOver(capture::JpegToBgr& decoder, const uint8_t* data, size_t size, const QImage& first,
              QSize box, uchar fill) {
    QImage over(first.size(), QImage::Format_BGR888);
    over.fill(QColor(fill, fill, fill));
    if (!decoder.decode(data, size, over, box) || over.size() != first.size())
        abort();
    for (int y = 0; y < first.height(); ++y)
        if (memcmp(over.constScanLine(y), first.constScanLine(y), size_t(first.width()) * 3))
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One decoder for every input, as a camera link keeps one for all its frames: no frame may
    // decode otherwise for the one before it.
    static capture::JpegToBgr decoder;
    const QSize box(320, 240);
    QImage scaled;
    const bool taken = decoder.decode(data, size, scaled, box);
    if (taken) {
        // An eighth of the frame at the least, and never more than the box needs.
        if (!within(scaled))
            abort();
        sameOver(decoder, data, size, scaled, box, 0);
        sameOver(decoder, data, size, scaled, box, 255);
        // A frame taken whole gives its rows alone as well, the same bytes.
        capture::JpegRows rows;
        // Rows that start, end and skip anywhere in a row of MCUs: two picked by the input.
        const int h = scaled.height();
        const std::vector<int> wanted = {0, int(size % unsigned(h)),
                                         int(size * 7 / 3 % unsigned(h)), h / 2, h - 1};
        if (!rows.open(data, size) || rows.decodedSize(box) != scaled.size() ||
            !rows.decode(box, wanted))
            abort();
        for (int y : wanted)
            if (!rows.row(y) ||
                memcmp(rows.row(y), scaled.constScanLine(y), size_t(scaled.width()) * 3))
                abort();
    }
    // The whole frame is at most eight times the scaled one each way. A frame refused before
    // anything was allocated leaves no picture, and is refused as cheaply in full.
    if (qint64(scaled.width()) * scaled.height() * 64 > FullDecodePixels)
        return 0;
    QImage full;
    const bool takenInFull = decoder.decode(data, size, full);
    if (takenInFull != taken)
        abort();
    if (takenInFull) {
        if (!within(full) || full.width() < scaled.width() || full.height() < scaled.height())
            abort();
        sameOver(decoder, data, size, full, {}, 0);
        sameOver(decoder, data, size, full, {}, 255);
    }
    return 0;
}
