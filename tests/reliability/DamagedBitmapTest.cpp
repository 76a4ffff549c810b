// Frame files that painted whatever the memory held: run-length data that leaves pixels out (the
// bitmap fuzzer found it), and a pixel offset pointing into the headers of a file too short for
// the rows Qt's reader then takes from the end of the colour table. Each now reads the same
// picture every time, or is called damaged.
#include "platform/BitmapFile.h"
#include "platform/Canvas.h"
#include "platform/Error.h"
#include "support/BmpFile.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using testsupport::BmpFile;

// 8 x 4 at 8 bits, RLE8: colour 0 green, colour 1 red; one run of two red pixels at the start
// of the bottom row, then the data ends with no end-of-bitmap mark.
QByteArray runsEndingEarly() {
    return BmpFile{.width = 8,
                   .height = 4,
                   .bits = 8,
                   .compression = 1,
                   .colourTable = {qRgb(0, 255, 0), qRgb(255, 0, 0)},
                   .pixels = QByteArray("\x02\x01", 2)}
        .bytes();
}

// 4 x 4 at 24 bits whose pixel offset is 0: Qt's reader takes the rows from the end of the
// headers, where 8 of their 48 bytes are missing.
QByteArray offsetIntoHeaders(int pixelBytes) {
    QByteArray pixels;
    for (int i = 0; i < pixelBytes; ++i)
        pixels += char(i + 1);
    return BmpFile{.width = 4, .height = 4, .pixels = pixels, .pixelOffset = 0}.bytes();
}

// As the fuzzer found it: RLE8, 50 x 255, its runs cover a few pixels only.
QByteArray foundByFuzzer() {
    static const unsigned char bytes[] = {
        0x42, 0x4d, 0x4c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3e, 0x00, 0x00, 0x00, 0x28,
        0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48,
        0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0xc8, 0xe6, 0x00, 0xaa,
        0x80, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x55, 0x00, 0x00, 0x00};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Leaves freed memory of about a picture's size holding `fill`, where the next allocation is
// likely to find it.
void dirtyHeap(size_t bytes, char fill) {
    for (size_t size : {bytes, bytes + 16, bytes + 64}) {
        void* p = std::malloc(size);
        std::memset(p, fill, size);
        std::free(p);
    }
}

struct Loaded {
    QImage picture;
    QImage canvas;
    QString error;
};

Loaded load(const QString& path, char dirt, size_t pictureBytes) {
    Loaded out;
    try {
        dirtyHeap(pictureBytes, dirt);
        out.picture = platform::loadBitmap(path).convertToFormat(QImage::Format_RGB32);
        platform::Canvas canvas(QSize(64, 64), QColor(1, 2, 3));
        dirtyHeap(pictureBytes, dirt);
        platform::drawBitmapFile(path, canvas);
        out.canvas = canvas.image();
    } catch (const platform::Error& e) {
        out.error = e.message();
    }
    return out;
}

struct DamagedCase {
    const char* name;
    QByteArray bytes;
    size_t pictureBytes;
    // nullopt: the file loads; else a part of the error's message.
    std::optional<const char*> error;
    // For a file that loads: colour of each pixel, row by row; empty: not checked.
    std::vector<QRgb> pixels;
};

std::vector<QRgb> runsEndingEarlyPixels() {
    std::vector<QRgb> pixels(8 * 4, qRgb(0, 255, 0));
    pixels[3 * 8] = pixels[3 * 8 + 1] = qRgb(255, 0, 0);
    return pixels;
}

class DamagedBitmapTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedBitmapTest, ReadsTheSamePictureEveryTimeOrIsCalledDamaged) {
    const DamagedCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("train.bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(c.bytes), c.bytes.size());
    file.close();

    const Loaded first = load(path, char(0x00), c.pictureBytes);
    const Loaded second = load(path, char(0xA5), c.pictureBytes);
    if (c.error) {
        EXPECT_TRUE(first.error.contains(QLatin1String(*c.error))) << first.error.toStdString();
        EXPECT_EQ(second.error, first.error);
        return;
    }
    ASSERT_EQ(first.error, QString());
    EXPECT_TRUE(second.picture == first.picture) << "memory left over shows through";
    EXPECT_TRUE(second.canvas == first.canvas);
    if (!c.pixels.empty()) {
        ASSERT_EQ(size_t(first.picture.width() * first.picture.height()), c.pixels.size());
        for (int y = 0; y < first.picture.height(); ++y)
            for (int x = 0; x < first.picture.width(); ++x)
                EXPECT_EQ(first.picture.pixel(x, y),
                          c.pixels[size_t(y * first.picture.width() + x)])
                    << "at " << x << "," << y;
    }
}

void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    FoundByFuzzing, DamagedBitmapTest,
    ::testing::Values(
        // The pixels no run reaches take colour 0, as in a fresh bitmap.
        DamagedCase{"RunsEndingEarly", runsEndingEarly(), 32, std::nullopt,
                    runsEndingEarlyPixels()},
        DamagedCase{"RunsCoveringAFewPixels", foundByFuzzer(), 52 * 255, std::nullopt, {}},
        DamagedCase{"OffsetIntoTheHeadersRowsMissing", offsetIntoHeaders(40), 64, "damaged", {}},
        // With every row there a bogus offset is no harm: the file loads as before.
        DamagedCase{
            "OffsetIntoTheHeadersRowsComplete", offsetIntoHeaders(48), 64, std::nullopt, {}}),
    testsupport::RowName());

} // namespace
