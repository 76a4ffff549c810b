#pragma once
// libjpeg-turbo set up for a camera's frames, shared by the whole-frame decoder (JpegToBgr) and
// the rows-only one (JpegRows): damage stops decoding, a progressive frame gets a bounded
// number of scans, nothing goes to stderr, and a frame larger than a camera sends or coded
// arithmetically (as no camera does) is refused before anything is allocated.
#include <QSize>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// After <cstdio>: jpeglib.h uses FILE and size_t without declaring them.
#include <jerror.h>
#include <jpeglib.h>

namespace capture::jpeg {

// libjpeg reports an error by a jump back to where the work began; only plain data lives
// between that point and the library's frames, so nothing is skipped that needed cleaning up.
// Every step below that may jump sets its own point: false when it jumped.
struct Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf abort{};
    int mostScans = 0;
};

// A fresh decompressor for every frame: one kept would hand a frame that lacks its Huffman
// tables (as a camera's frames do) whatever tables the frame before defined.
bool create(Decoder& d);
void destroy(Decoder& d);
// Reads the header and checks the frame against the bounds; true when it may be decoded.
bool readFrameHeader(Decoder& d, const uint8_t* data, size_t size);

// ceil(side * eighths / 8), as libjpeg-turbo scales.
int scaled(int side, unsigned eighths);
// The smallest of libjpeg-turbo's scales (in eighths) whose picture still covers what fits into
// box; 8 for an empty box.
unsigned decodedEighths(int width, int height, QSize box);

} // namespace capture::jpeg
