#pragma once
// Bitmap files built byte by byte for the tests, without the reader or writer under test.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

// A Windows bitmap file: the 14-byte file header, the 40-byte info header, a colour table and
// the pixel data as stored. A field left as it is holds what a well-made file holds there.
struct BmpFile {
    int32_t width = 0;
    int32_t height = 0; // negative: the rows are stored top-down
    uint16_t bits = 24;
    uint32_t compression = 0; // 1: RLE8, 2: RLE4
    std::vector<QRgb> colourTable{};
    QByteArray pixels{};                   // as stored: rows padded to 4 bytes, or runs
    std::optional<uint32_t> pixelOffset{}; // default: right after the colour table
    std::optional<uint32_t> coloursUsed{}; // default: the colour table's length
    uint32_t imageSize = 0;
    int32_t pixelsPerMetre = 2835;

    QByteArray bytes() const;

    // A picture at 8 bits (a colour table of its colours in the order met), 24 or 32 bits;
    // bottom-up as usual, or top-down. At 24 bits bottom-up this is the file the program saves.
    static BmpFile of(const QImage& picture, int bits = 24, bool topDown = false);
};

// Writes a little-endian field into a file built before, to damage or vary it.
void putLe16(QByteArray& bytes, qsizetype at, uint16_t value);
void putLe32(QByteArray& bytes, qsizetype at, uint32_t value);

} // namespace testsupport
