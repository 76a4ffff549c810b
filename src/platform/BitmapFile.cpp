#include "platform/BitmapFile.h"

#include "platform/Canvas.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
#include <vector>
#endif

namespace platform {
namespace {

constexpr qint64 FileHeaderSize = 14;
constexpr qint64 MaxInfoSize = 1024;
// The variant we write: a 40-byte info header, no colour table, pixels right after.
constexpr qint64 OurInfoSize = 40;
constexpr qint64 OurPixelOffset = FileHeaderSize + OurInfoSize;
// Rows pass through a buffer of about this size, small enough to stay in the cache.
constexpr qint64 ChunkBytes = 64 * 1024;

uint32_t le32(const uchar* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uchar* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void put32(uchar* p, uint32_t v) {
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}

Error notValid() {
    return Error(QStringLiteral("Bitmap image is not valid"));
}
Error damaged(const QString& path) {
    return Error(
        QStringLiteral("Bitmap file %1 is damaged: it is shorter than its header says").arg(path));
}

struct Layout {
    qint64 width = 0;
    qint64 height = 0;
    qint64 stride = 0;
    // 24 bits a pixel, uncompressed, bottom-up, in our header: read by our own reader.
    bool ours = false;
    // RLE4 or RLE8: the runs need not cover every pixel.
    bool runLength = false;
};

// Where Qt's reader stands after the headers and the colour table. It takes the pixels from
// there when the file's pixel offset points further back, into the headers.
qint64 colourTableEnd(const uchar* d, uint32_t infoSize, int bitCount) {
    const qint64 tableStart = FileHeaderSize + (infoSize >= 108 ? 40 : infoSize);
    if (bitCount > 8)
        return tableStart;
    const uint32_t used = infoSize >= 40 ? le32(d + 46) : 0;
    const qint64 colours = used ? std::min<qint64>(used, 256) : qint64(1) << bitCount;
    return tableStart + colours * (infoSize == 12 ? 3 : 4);
}

// Checks the headers against the file's length before anything is decoded: Qt's reader would
// accept a short file and make up the missing rows. d holds the file's first bytes, all of them
// or at least FileHeaderSize + MaxInfoSize.
Layout checkHeaders(const uchar* d, qint64 size, const QString& path) {
    if (size < 2 || d[0] != 'B' || d[1] != 'M')
        throw notValid();
    if (size < 18)
        throw damaged(path);
    const uint32_t offBits = le32(d + 10);
    const uint32_t infoSize = le32(d + 14);
    if (infoSize < 12 || infoSize > MaxInfoSize)
        throw notValid();
    if (size < FileHeaderSize + qint64(infoSize))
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
    const bool bottomUp = height > 0;
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0)
        throw notValid();
    if (width > MaxBitmapSide || height > MaxBitmapSide || width * height > MaxBitmapPixels)
        // One pass fills every field, so a "%2" in the path stays as it is.
        throw Error(QStringLiteral("Bitmap file %1 claims %2 × %3 pixels, more than this program "
                                   "accepts")
                        .arg(path, QString::number(width), QString::number(height)));
    if (offBits > size)
        throw damaged(path);
    Layout layout{width, height};
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed) {
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
            bitCount != 32)
            throw notValid();
        layout.stride = ((width * bitCount + 31) / 32) * 4;
        const qint64 pixels = std::max<qint64>(offBits, colourTableEnd(d, infoSize, bitCount));
        if (pixels + layout.stride * height > size)
            throw damaged(path);
    }
    layout.runLength = compression == 1 || compression == 2;
    layout.ours = infoSize == OurInfoSize && bottomUp && le16(d + 26) == 1 && bitCount == 24 &&
                  compression == 0 && offBits == OurPixelOffset && le32(d + 46) == 0;
    return layout;
}

// A bitmap file opened and its headers checked. Everything but our own variant is decoded by
// Qt's reader, from the whole file.
struct CheckedFile {
    QFile file;
    Layout layout;
    QByteArray head; // the first bytes, or all of them when the file isn't ours
    bool empty = false;

    explicit CheckedFile(const QString& path) : file(path) {
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw fileOpenError(path);
        // A pipe has no size to check against: read it all.
        const qint64 size = file.isSequential() ? -1 : file.size();
        head = size < 0 ? file.readAll() : file.read(std::min(size, FileHeaderSize + MaxInfoSize));
        if (head.isEmpty()) {
            empty = true;
            return;
        }
        const qint64 length = size < 0 ? head.size() : size;
        layout = checkHeaders(reinterpret_cast<const uchar*>(head.constData()), length, path);
        if (!layout.ours && size >= 0)
            head += file.readAll();
    }

    QImage decodeWithQt() const {
        // Pixels that runs skip or never reach Qt leaves as the memory held them; handed a
        // cleared picture of the right kind, it fills in that one instead.
        QImage picture;
        if (layout.runLength) {
            picture = QImage(int(layout.width), int(layout.height), QImage::Format_Indexed8);
            picture.fill(0);
        }
        QBuffer buffer;
        buffer.setData(head);
        buffer.open(QIODevice::ReadOnly);
        if (!QImageReader(&buffer, "BMP").read(&picture))
            throw notValid();
        return picture;
    }

    // Reads rows of our variant, the picture's rows top to bottom - first, and hands them on a
    // chunk at a time: sink(top, count, topmost row, distance to the next row below).
    template <typename Sink> void readRows(int top, int count, const QString& path, Sink&& sink) {
        const qint64 stride = layout.stride;
        const qint64 perChunk = std::clamp<qint64>(ChunkBytes / stride, 1, std::max(count, 1));
        const auto chunk = std::make_unique_for_overwrite<uchar[]>(size_t(perChunk * stride));
        // Picture row y is file row height - 1 - y: the rows wanted end where they start.
        const qint64 firstFileRow = layout.height - (top + count);
        if (!file.seek(OurPixelOffset + firstFileRow * stride))
            throw damaged(path);
        for (qint64 row = firstFileRow; row < firstFileRow + count; row += perChunk) {
            const qint64 rows = std::min(perChunk, firstFileRow + count - row);
            const qint64 bytes = rows * stride;
            if (file.read(reinterpret_cast<char*>(chunk.get()), bytes) != bytes)
                throw damaged(path);
            sink(int(layout.height - row - rows), int(rows), chunk.get() + (rows - 1) * stride,
                 -stride);
        }
    }
};

// The bitmap row of one picture row: blue, green, red, then zeros up to the stride.
void packRow(const QImage& picture, int y, uchar* out, qint64 stride) {
    const int w = picture.width();
    const uchar* src = picture.constScanLine(y);
    switch (picture.format()) {
    case QImage::Format_BGR888:
        std::memcpy(out, src, size_t(w) * 3);
        break;
    case QImage::Format_RGB888:
        for (int x = 0; x < w; ++x) {
            out[3 * x] = src[3 * x + 2];
            out[3 * x + 1] = src[3 * x + 1];
            out[3 * x + 2] = src[3 * x];
        }
        break;
    default: { // Format_RGB32
        const auto* p = reinterpret_cast<const QRgb*>(src);
        for (int x = 0; x < w; ++x) {
            out[3 * x] = uchar(qBlue(p[x]));
            out[3 * x + 1] = uchar(qGreen(p[x]));
            out[3 * x + 2] = uchar(qRed(p[x]));
        }
    }
    }
    std::memset(out + 3 * qint64(w), 0, size_t(stride - 3 * qint64(w)));
}

// Writes a file beside its target and renames it over the target, so a reader finds the old
// file or the new one, never part of one. Unlike QSaveFile it doesn't force the data onto the
// disk before the rename: the frame file is replaced every second, and waiting for the disk
// each time made a tick several times slower (and wears a memory card).
class FileReplacement {
public:
    explicit FileReplacement(const QString& path) {
        // Through symbolic links to the file they name, as QSaveFile does.
        QFileInfo existing(path);
        target_ = path;
        int depth = 128;
        while (--depth && existing.isSymLink())
            existing.setFile(existing.symLinkTarget());
        if (depth > 0)
            target_ = existing.filePath();
        if (existing.isDir() || (existing.exists() && !existing.isWritable()))
            return;
        // A fresh name beside the target; another try only when the name was taken.
        for (int attempt = 0; attempt < 16; ++attempt) {
            temp_.setFileName(target_ + QLatin1Char('.') +
                              QString::number(QRandomGenerator::global()->generate(), 36));
            created_ =
                temp_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
            if (created_ || !temp_.exists())
                break;
        }
        if (created_ && existing.exists())
            temp_.setPermissions(existing.permissions());
    }

    ~FileReplacement() {
        if (created_ && !committed_)
            temp_.remove();
    }

    bool isOpen() const { return created_ && temp_.isOpen(); }

    // Room for the whole file at once: ext4 otherwise flushes a file that replaces another
    // while the rename waits. Only a hint; writing works without it.
    void reserve(qint64 size) {
#ifdef Q_OS_LINUX
        if (isOpen())
            (void)posix_fallocate(temp_.handle(), 0, size);
#else
        Q_UNUSED(size);
#endif
    }

    bool write(const uchar* data, qint64 size) {
        return temp_.write(reinterpret_cast<const char*>(data), size) == size;
    }

#ifdef Q_OS_UNIX
    // Writes the pieces in order, straight from where they lie, in as few calls as the system
    // takes. The file is unbuffered, so this follows what write() wrote.
    bool writePieces(std::vector<iovec>& pieces) {
        size_t next = 0;
        while (next < pieces.size()) {
            const int count = int(std::min<size_t>(pieces.size() - next, IOV_MAX));
            const ssize_t written = ::writev(temp_.handle(), pieces.data() + next, count);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            // Past what went out, which may end inside a piece.
            size_t left = size_t(written);
            while (next < pieces.size() && left >= pieces[next].iov_len)
                left -= pieces[next++].iov_len;
            if (left > 0) {
                pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + left;
                pieces[next].iov_len -= left;
            }
        }
        return true;
    }
#endif

    bool commit() {
        temp_.close();
        if (temp_.error() != QFileDevice::NoError)
            return false;
        std::error_code error;
        std::filesystem::rename(temp_.filesystemFileName(), QFile(target_).filesystemFileName(),
                                error);
        committed_ = !error;
        return committed_;
    }

private:
    QString target_;
    QFile temp_;
    bool created_ = false;
    bool committed_ = false;
};

} // namespace

QImage loadBitmap(const QString& path) {
    CheckedFile bitmap(path);
    if (bitmap.empty)
        return {};
    if (!bitmap.layout.ours)
        return bitmap.decodeWithQt();

    const int w = int(bitmap.layout.width), h = int(bitmap.layout.height);
    QImage picture(w, h, QImage::Format_RGB32);
    if (picture.isNull())
        throw notValid();
    bitmap.readRows(0, h, path, [&](int top, int count, const uchar* row, qint64 stride) {
        for (int i = 0; i < count; ++i) {
            const uchar* in = row + i * stride;
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(top + i));
            for (int x = 0; x < w; ++x)
                out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
        }
    });
    // Qt's reader takes the resolution from the header too.
    const auto* d = reinterpret_cast<const uchar*>(bitmap.head.constData());
    picture.setDotsPerMeterX(int32_t(le32(d + 38)));
    picture.setDotsPerMeterY(int32_t(le32(d + 42)));
    return picture;
}

void drawBitmapFile(const QString& path, Canvas& canvas) {
    CheckedFile bitmap(path);
    if (bitmap.empty)
        return;
    if (!bitmap.layout.ours) {
        canvas.draw(bitmap.decodeWithQt());
        return;
    }
    // Only the rows the canvas shows; they lie at the end of a bottom-up file.
    const int rows = int(std::min<qint64>(bitmap.layout.height, canvas.size().height()));
    const int width = int(bitmap.layout.width);
    bitmap.readRows(0, rows, path, [&](int top, int count, const uchar* row, qint64 stride) {
        canvas.drawBgrRows(top, count, width, row, stride);
    });
}

bool saveBitmap24(const QImage& picture, const QString& path) {
    if (picture.isNull())
        return false;
    const QImage::Format format = picture.format();
    const QImage source = format == QImage::Format_BGR888 || format == QImage::Format_RGB888 ||
                                  format == QImage::Format_RGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_BGR888);
    const int w = source.width(), h = source.height();
    const qint64 stride = ((qint64(w) * 3 + 3) / 4) * 4;
    const qint64 imageSize = stride * h;
    if (OurPixelOffset + imageSize > 0xFFFFFFFFll)
        return false;

    uchar header[OurPixelOffset] = {};
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, uint32_t(OurPixelOffset + imageSize));
    put32(header + 10, uint32_t(OurPixelOffset));
    put32(header + 14, uint32_t(OurInfoSize));
    put32(header + 18, uint32_t(w));
    put32(header + 22, uint32_t(h)); // bottom-up rows
    header[26] = 1;                  // planes
    header[28] = 24;                 // bits per pixel
    put32(header + 34, uint32_t(imageSize));
    put32(header + 38, 2835); // 72 dpi
    put32(header + 42, 2835);

    FileReplacement file(path);
    file.reserve(OurPixelOffset + imageSize);
    if (!file.isOpen() || !file.write(header, OurPixelOffset))
        return false;
#ifdef Q_OS_UNIX
    if (source.format() == QImage::Format_BGR888) {
        // Already in the file's byte order: the rows go out from the picture itself, bottom
        // row first, each followed by its padding.
        static const uchar padding[3] = {};
        const size_t rowBytes = size_t(w) * 3, padBytes = size_t(stride) - rowBytes;
        std::vector<iovec> pieces;
        pieces.reserve(size_t(h) * 2);
        for (int y = h - 1; y >= 0; --y) {
            pieces.push_back({const_cast<uchar*>(source.constScanLine(y)), rowBytes});
            if (padBytes > 0)
                pieces.push_back({const_cast<uchar*>(padding), padBytes});
        }
        return file.writePieces(pieces) && file.commit();
    }
#endif
    const qint64 perChunk = std::max<qint64>(1, ChunkBytes / stride);
    const auto chunk = std::make_unique_for_overwrite<uchar[]>(size_t(perChunk * stride));
    for (int y = h - 1; y >= 0;) {
        qint64 used = 0;
        for (; y >= 0 && used < perChunk * stride; --y, used += stride)
            packRow(source, y, chunk.get() + used, stride);
        if (!file.write(chunk.get(), used))
            return false;
    }
    return file.commit();
}

} // namespace platform
