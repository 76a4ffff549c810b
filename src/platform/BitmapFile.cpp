#include "platform/BitmapFile.h"

#include "platform/Error.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

namespace platform {
namespace {

uint32_t le32(const uchar* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uchar* p) { return uint16_t(p[0] | p[1] << 8); }

Error notValid() { return Error(QStringLiteral("Bitmap image is not valid")); }
Error damaged(const QString& path) {
    return Error(QStringLiteral("Bitmap file %1 is damaged: it is shorter than its header says")
                     .arg(path));
}

// Checks the headers against the file's length before anything is decoded: Qt's reader would
// accept a short file and make up the missing rows.
void checkHeaders(const QByteArray& bytes, const QString& path) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 2 || d[0] != 'B' || d[1] != 'M')
        throw notValid();
    if (size < 18)
        throw damaged(path);
    const uint32_t offBits = le32(d + 10);
    const uint32_t infoSize = le32(d + 14);
    if (infoSize < 12 || infoSize > 1024)
        throw notValid();
    if (size < 14 + qint64(infoSize))
        throw damaged(path);

    qint64 width, height;
    int bitCount;
    uint32_t compression = 0;
    if (infoSize == 12) {
        width = le16(d + 18);
        height = le16(d + 20);
        bitCount = le16(d + 24);
    } else {
        if (infoSize < 40)
            throw notValid();
        width = int32_t(le32(d + 18));
        height = int32_t(le32(d + 22));
        bitCount = le16(d + 28);
        compression = le32(d + 30);
    }
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0)
        throw notValid();
    if (width > MaxBitmapSide || height > MaxBitmapSide || width * height > MaxBitmapPixels)
        throw Error(QStringLiteral("Bitmap file %1 claims %2 × %3 pixels, more than this program "
                                   "accepts")
                        .arg(path)
                        .arg(width)
                        .arg(height));
    if (offBits > size)
        throw damaged(path);
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed) {
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
            bitCount != 32)
            throw notValid();
        const qint64 stride = ((width * bitCount + 31) / 32) * 4;
        if (qint64(offBits) + stride * height > size)
            throw damaged(path);
    }
}

} // namespace

QImage loadBitmap(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileOpenError(path);
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    checkHeaders(bytes, path);
    QImage picture;
    if (!picture.loadFromData(bytes, "BMP"))
        throw notValid();
    return picture;
}

bool saveBitmap24(const QImage& picture, const QString& path) {
    if (picture.isNull())
        return false;
    const QImage rgb = picture.format() == QImage::Format_RGB888
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    const int stride = ((w * 3 + 3) / 4) * 4;
    const uint32_t imageSize = uint32_t(stride) * uint32_t(h);
    const uint32_t offBits = 14 + 40;

    QByteArray out(int(offBits + imageSize), '\0');
    auto* d = reinterpret_cast<uchar*>(out.data());
    auto put32 = [](uchar* p, uint32_t v) {
        p[0] = uchar(v);
        p[1] = uchar(v >> 8);
        p[2] = uchar(v >> 16);
        p[3] = uchar(v >> 24);
    };
    d[0] = 'B';
    d[1] = 'M';
    put32(d + 2, offBits + imageSize);
    put32(d + 10, offBits);
    put32(d + 14, 40);
    put32(d + 18, uint32_t(w));
    put32(d + 22, uint32_t(h)); // bottom-up rows
    d[26] = 1;                  // planes
    d[28] = 24;                 // bits per pixel
    put32(d + 34, imageSize);
    put32(d + 38, 2835); // 72 dpi
    put32(d + 42, 2835);
    for (int y = 0; y < h; ++y) {
        const uchar* src = rgb.constScanLine(y);
        uchar* dst = d + offBits + size_t(h - 1 - y) * size_t(stride);
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(out) != out.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace platform
