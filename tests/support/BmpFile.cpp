/*
 * Lays out bitmap files in memory, field by field in little-endian order. A picture goes through
 * of(), which fills in the struct; a test may then change fields before bytes() joins headers,
 * colour table and pixels. bytes() checks nothing, so contradictory fields are written just as
 * they stand. The putLe functions patch the finished bytes instead.
 */
#include "support/BmpFile.h"

#include <algorithm>

namespace testsupport {
namespace {

QByteArray le16(uint16_t v) {
    // The casts keep the low 8 bits of each shift: 0x1234 becomes 34 12.
    const char bytes[] = {char(v), char(v >> 8)};
    return QByteArray(bytes, 2);
}

QByteArray le32(uint32_t v) {
    const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

constexpr uint32_t HeadersSize = 14 + 40;

} // namespace

QByteArray BmpFile::bytes() const {
    QByteArray table;
    // The mask clears the alpha of QRgb, which would otherwise land in the entry's fourth byte.
    for (const QRgb colour : colourTable)
        table += le32(colour & 0xFFFFFFu); // blue, green, red, 0
    const uint32_t size = HeadersSize + uint32_t(table.size() + pixels.size());
    // The offset counts from the start of the file: 54 without a colour table, 62 with two
    // colours.
    QByteArray file = "BM" + le32(size) + le32(0) +
                      le32(pixelOffset.value_or(HeadersSize + uint32_t(table.size())));
    // A negative height passes through the cast as two's complement, so -2 is stored as FE FF FF
    // FF.
    file += le32(40) + le32(uint32_t(width)) + le32(uint32_t(height)) + le16(1) + le16(bits);
    file += le32(compression) + le32(imageSize) + le32(uint32_t(pixelsPerMetre)) +
            le32(uint32_t(pixelsPerMetre)) +
            le32(coloursUsed.value_or(uint32_t(colourTable.size()))) + le32(0);
    return file + table + pixels;
}

BmpFile BmpFile::of(const QImage& picture, int bits, bool topDown) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    BmpFile file;
    file.width = rgb.width();
    file.height = topDown ? -rgb.height() : rgb.height();
    file.bits = uint16_t(bits);
    // The table is complete before any row is written, so each lookup below finds its colour. An
    // index is one byte, which limits the picture to 256 colours.
    if (bits == 8)
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb p = rgb.pixel(x, y) & 0xFFFFFFu;
                if (std::find(file.colourTable.begin(), file.colourTable.end(), p) ==
                    file.colourTable.end())
                    file.colourTable.push_back(p);
            }
    // Rounds the row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, so 3 words or 12
    // bytes, of which 9 hold pixels.
    const int stride = (rgb.width() * bits + 31) / 32 * 4;
    for (int row = 0; row < rgb.height(); ++row) {
        // Bottom-up, the first stored row is the picture's lowest line.
        const int y = topDown ? row : rgb.height() - 1 - row;
        // The zeros remain as row padding and, at 32 bits, as each pixel's fourth byte.
        QByteArray line(stride, '\0');
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y) & 0xFFFFFFu;
            if (bits == 8) {
                line[x] = char(std::find(file.colourTable.begin(), file.colourTable.end(), p) -
                               file.colourTable.begin());
            } else {
                const int at = x * bits / 8;
                line[at] = char(qBlue(p));
                line[at + 1] = char(qGreen(p));
                line[at + 2] = char(qRed(p));
            }
        }
        file.pixels += line;
    }
    file.imageSize = uint32_t(file.pixels.size());
    return file;
}

// Overwrites in place without growing the array, so the whole field must already lie within it.
void putLe16(QByteArray& bytes, qsizetype at, uint16_t value) {
    bytes[at] = char(value);
    bytes[at + 1] = char(value >> 8);
}

void putLe32(QByteArray& bytes, qsizetype at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

} // namespace testsupport
