/*
 * Checks that bitmaps load with the right pixels, that bad files raise a platform::Error with a
 * clear message, and that saving writes plain 24-bit files. Pictures are turned into BMP bytes in
 * memory, damaged where a test needs it, written to a temporary folder and loaded from there. The
 * save tests go the other way and also look at the raw bytes on disk.
 */
#include "platform/BitmapFile.h"
#include "platform/Error.h"
#include "support/BmpFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testsupport::putLe32;

// A bitmap file of a picture given as (red, green, blue) triples row by row, top row first.
QByteArray makeBmp(int bits, int w, int h, const std::vector<QRgb>& pixels) {
    // The list must hold at least w * h pixels, as it is indexed without a check; pixel (x, y) is
    // at y * w + x.
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, pixels[size_t(y * w + x)]);
    return testsupport::BmpFile::of(picture, bits).bytes();
}

class BitmapFileTest : public ::testing::Test {
protected:
    // The file is closed on return, so its bytes are on disk before the caller loads it. EXPECT is
    // used because a fatal ASSERT needs a function that returns void.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The message loadBitmap raises, or nothing when it loads.
    std::optional<QString> loadError(const QString& path) {
        // An empty optional means the file loaded, which keeps that apart from an error with an
        // empty message. Exceptions of other types pass through and fail the test.
        try {
            platform::loadBitmap(path);
            return std::nullopt;
        } catch (const platform::Error& e) {
            return e.message();
        }
    }
    QTemporaryDir dir;
};

// Nine colours for a 3 x 3 picture. Pure red and blue and uneven triples such as (12, 34, 56)
// would show swapped channels, and different rows would show a picture upside down.
const std::vector<QRgb> sample{qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
                               qRgb(12, 34, 56),  qRgb(255, 255, 0), qRgb(0, 0, 0),
                               qRgb(200, 128, 127), qRgb(1, 2, 3),   qRgb(255, 255, 255)};

TEST_F(BitmapFileTest, EightTwentyFourAndThirtyTwoBitFilesGiveTheSamePixels) {
    for (int bits : {8, 24, 32}) {
        SCOPED_TRACE(bits);
        const QImage img = platform::loadBitmap(write("f.bmp", makeBmp(bits, 3, 3, sample)));
        ASSERT_EQ(img.size(), QSize(3, 3));
        // The mask drops the alpha byte, so only red, green and blue are compared.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF, sample[size_t(y * 3 + x)] & 0xFFFFFF)
                    << x << "," << y;
    }
}

TEST_F(BitmapFileTest, BadFilesRaiseClearErrors) {
    const QByteArray good = makeBmp(24, 40, 30, std::vector<QRgb>(1200, qRgb(9, 9, 9)));
    // Width and height are little-endian 32-bit numbers at offsets 18 and 22 of a BMP file.
    // Changing them leaves the pixel data at its 40 x 30 size.
    QByteArray huge = good;
    putLe32(huge, 18, 100000);
    putLe32(huge, 22, 100000);
    // Just 40000 pixels in total, so this case shows that a single long side is refused too, and
    // with the message about size rather than the one about damage.
    QByteArray wide = good;
    putLe32(wide, 18, 40000);
    putLe32(wide, 22, 1);
    QByteArray negativeWidth = good;
    putLe32(negativeWidth, 18, uint32_t(-5));

    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected; // the whole message, or a part of it after '~'
    };
    const std::vector<Case> cases{
        {"not BM", QByteArray("XY") + good.mid(2), "Bitmap image is not valid"},
        {"one byte", "B", "Bitmap image is not valid"},
        {"text file", "hello world, not a picture", "Bitmap image is not valid"},
        {"cut in half", good.left(good.size() / 2), "~is damaged"},
        {"header only", good.left(30), "~is damaged"},
        {"last row missing a byte", good.left(good.size() - 1), "~is damaged"},
        {"claims 100000 x 100000", huge, "~claims 100000 × 100000 pixels"},
        {"claims 40000 wide", wide, "~claims 40000 × 1 pixels"},
        {"negative width", negativeWidth, "Bitmap image is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = loadError(write("bad.bmp", c.bytes));
        // Fatal, because the checks below dereference the optional.
        ASSERT_TRUE(error.has_value());
        if (c.expected.startsWith('~'))
            EXPECT_TRUE(error->contains(c.expected.mid(1))) << error->toStdString();
        else
            EXPECT_EQ(*error, c.expected);
    }
}

TEST_F(BitmapFileTest, MissingFileNamesTheRealPath) {
    const QString path = dir.filePath("train.bmp");
    EXPECT_EQ(loadError(path), QString("Cannot open file %1").arg(path));
}

TEST_F(BitmapFileTest, ZeroByteFileIsAnEmptyPicture) {
    // No error is raised here: an empty file gives a null image, unlike the one-byte file above.
    const QImage img = platform::loadBitmap(write("empty.bmp", {}));
    EXPECT_TRUE(img.isNull());
}

TEST_F(BitmapFileTest, SavedFrameReadsBackPixelForPixelAtOddWidths) {
    // Rows of 3, 6, 9 and 15 bytes need 1, 2, 3 and 1 bytes of padding to reach a multiple of
    // four; 320 pixels make 960 bytes and need none.
    for (int w : {1, 2, 3, 5, 320}) {
        SCOPED_TRACE(w);
        QImage picture(w, 7, QImage::Format_RGB32);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < w; ++x)
                picture.setPixel(x, y, qRgb(x * 7 % 256, y * 31 % 256, (x + y) * 13 % 256));
        const QString path = dir.filePath("frame.bmp");
        ASSERT_TRUE(platform::saveBitmap24(picture, path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.at(28), 24);                                 // bits per pixel
        // For a width of 5, a row is (15 + 3) / 4 * 4 = 16 bytes, so the file has 54 + 16 * 7 =
        // 166.
        EXPECT_EQ(bytes.size(), 54 + ((w * 3 + 3) / 4) * 4 * 7); // uncompressed, padded rows
        const QImage back = platform::loadBitmap(path);
        // Converted first, since images of different formats do not compare equal.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
    }
}

TEST_F(BitmapFileTest, FailedSaveLeavesTheOldFile) {
    const QString path = dir.filePath("frame.bmp");
    ASSERT_TRUE(platform::saveBitmap24(QImage(4, 4, QImage::Format_RGB32), path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The picture's pixels were never set, so the file is compared with its own earlier bytes and
    // not with known colours.
    const QByteArray before = f.readAll();
    f.close();
    // A null image has to be refused without emptying the file already at that path.
    EXPECT_FALSE(platform::saveBitmap24(QImage(), path));
    EXPECT_FALSE(platform::saveBitmap24(QImage(4, 4, QImage::Format_RGB32),
                                        dir.filePath("no-such-dir/frame.bmp")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace
