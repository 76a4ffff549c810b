// Bitmap files: any bytes must load as a picture of the size its header gives, or fail with the
// program's own error; nothing else (a crash, a huge allocation, another exception) may happen.
// Our own reader must agree with Qt's wherever it takes over, drawing a file straight onto a
// canvas must paint what drawing the loaded picture paints, and a small picture that loads must
// survive a save and a load unchanged.
#include "platform/BitmapFile.h"
#include "platform/Canvas.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

bool writeAll(const QString& path, const uint8_t* data, size_t size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

// Smaller than many a fuzzed picture, so that clipping is exercised too.
const QSize CanvasSize(40, 30);

// The canvas after drawing on it, or the error's message.
struct Drawn {
    QImage canvas;
    QString error;
};

template <typename Draw> Drawn drawn(Draw&& draw) {
    platform::Canvas canvas(CanvasSize, QColor(1, 2, 3));
    try {
        draw(canvas);
    } catch (const platform::Error& e) {
        return {{}, e.message()};
    }
    return {canvas.image(), {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = QDir(workDir().path()).filePath(QStringLiteral("input.bmp"));
    if (!writeAll(path, data, size))
        abort();

    const Drawn viaPicture =
        drawn([&](platform::Canvas& canvas) { canvas.draw(platform::loadBitmap(path)); });
    const Drawn viaFile =
        drawn([&](platform::Canvas& canvas) { platform::drawBitmapFile(path, canvas); });
    if (viaPicture.error != viaFile.error || viaPicture.canvas != viaFile.canvas)
        abort();

    QImage picture;
    try {
        picture = platform::loadBitmap(path);
    } catch (const platform::Error&) {
        return 0;
    }
    if (size == 0) {
        if (!picture.isNull())
            abort();
        return 0;
    }
    // Whatever loads has the header's size, within the bound.
    if (picture.isNull() || size < 26)
        abort();
    const uint32_t infoSize = le32(data + 14);
    const int64_t width = infoSize == 12 ? le16(data + 18) : int32_t(le32(data + 18));
    int64_t height = infoSize == 12 ? le16(data + 20) : int32_t(le32(data + 22));
    if (height < 0)
        height = -height;
    if (picture.width() != width || picture.height() != height ||
        int64_t(picture.width()) * picture.height() > platform::MaxBitmapPixels)
        abort();
    // Where our reader takes over from Qt's (24 bits, uncompressed), it reads the same pixels.
    QImage byQt;
    if (infoSize == 40 && le16(data + 28) == 24 && le32(data + 30) == 0 &&
        byQt.loadFromData(data, int(size), "BMP") &&
        byQt.convertToFormat(QImage::Format_RGB32) != picture.convertToFormat(QImage::Format_RGB32))
        abort();

    if (int64_t(picture.width()) * picture.height() <= 64 * 64) {
        const QString copy = QDir(workDir().path()).filePath(QStringLiteral("copy.bmp"));
        if (!platform::saveBitmap24(picture, copy))
            abort();
        const QImage again = platform::loadBitmap(copy);
        if (again.convertToFormat(QImage::Format_RGB888) !=
            picture.convertToFormat(QImage::Format_RGB888))
            abort();
    }
    return 0;
}
