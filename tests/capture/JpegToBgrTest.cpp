// JPEG frames decoded with libjpeg-turbo straight into the picture: the pixels Qt's reader gives,
// a cheaper scale where the frame will be fitted into a smaller size, and refusals.
#include "capture/FrameFitting.h"
#include "capture/JpegToBgr.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

using capture::JpegToBgr;

namespace {

// A picture with smooth areas, edges and noise, saved as a JPEG by Qt's writer.
QByteArray jpegOf(int width, int height, unsigned seed = 1) {
    QImage picture(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgb((x * 255) / width, (y * 255) / height,
                                  (x / 8 + y / 8) % 2 ? 200 : int(random() % 64)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "JPEG", 85));
    return bytes;
}

QImage decoded(const QByteArray& jpeg, QSize box = {}) {
    JpegToBgr decoder;
    QImage picture;
    if (!decoder.decode(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()),
                        picture, box))
        return {};
    return picture;
}

int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// The pixels row by row, without the padding after each row, which nobody writes.
QByteArray pixelBytes(const QImage& picture) {
    QByteArray bytes;
    for (int y = 0; y < picture.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 3);
    return bytes;
}

} // namespace

// The same library underneath, the same settings (accurate DCT, smooth chroma): the same pixels
// as Qt's reader, which decoded these frames before, at odd and even sizes.
TEST(JpegToBgrTest, GivesThePixelsQtsReaderGives) {
    for (QSize size : {QSize(1, 1), QSize(97, 61), QSize(320, 240), QSize(1280, 720)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QByteArray jpeg = jpegOf(size.width(), size.height());
        const QImage ours = decoded(jpeg);
        ASSERT_EQ(ours.size(), size);
        EXPECT_EQ(ours.format(), QImage::Format_BGR888);
        const QImage qts = QImage::fromData(jpeg, "JPEG");
        ASSERT_EQ(qts.size(), size);
        EXPECT_EQ(largestDifference(ours, qts), 0);
    }
}

// Fitting a 1280 x 720 frame into 320 x 240 needs 320 x 180 of it: libjpeg-turbo decodes at a
// quarter of the size directly. The scale chosen is the smallest that still covers the fitted
// size both ways, so nothing is ever enlarged.
TEST(JpegToBgrTest, DecodesAtTheSmallestScaleThatCoversTheBox) {
    struct Case {
        QSize frame, box, expected;
    } const cases[] = {
        {{1280, 720}, {320, 240}, {320, 180}},   // 1/4
        {{1280, 720}, {400, 300}, {480, 270}},   // 3/8: 320 would be narrower than 400
        {{1920, 1080}, {320, 240}, {480, 270}},  // 1/4; 1/8 would be 240 wide
        {{640, 480}, {320, 240}, {320, 240}},    // 1/2
        {{320, 240}, {320, 240}, {320, 240}},    // the box's own size
        {{160, 120}, {320, 240}, {160, 120}},    // smaller than the box: never enlarged here
        {{1280, 720}, {}, {1280, 720}},          // no box: full size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.width()) + "x" + std::to_string(c.frame.height()) +
                     " into " + std::to_string(c.box.width()) + "x" +
                     std::to_string(c.box.height()));
        const QImage picture = decoded(jpegOf(c.frame.width(), c.frame.height()), c.box);
        EXPECT_EQ(picture.size(), c.expected);
        if (!c.box.isEmpty()) {
            const QSize fitted = capture::fittedSize(c.frame, c.box);
            EXPECT_GE(picture.width(), std::min(fitted.width(), c.frame.width()));
            EXPECT_GE(picture.height(), std::min(fitted.height(), c.frame.height()));
        }
    }
}

// A picture is reused while nobody else holds it, and left alone when somebody does.
TEST(JpegToBgrTest, ReusesThePictureOnlyWhenNobodyHoldsIt) {
    const QByteArray jpeg = jpegOf(64, 48);
    JpegToBgr decoder;
    QImage picture;
    const auto* data = reinterpret_cast<const uint8_t*>(jpeg.constData());
    ASSERT_TRUE(decoder.decode(data, size_t(jpeg.size()), picture));
    const uchar* first = picture.constBits();
    ASSERT_TRUE(decoder.decode(data, size_t(jpeg.size()), picture));
    EXPECT_EQ(picture.constBits(), first);

    const QImage held = picture;
    const QImage heldCopy = held.copy();
    const QByteArray other = jpegOf(64, 48, 7);
    ASSERT_TRUE(decoder.decode(reinterpret_cast<const uint8_t*>(other.constData()),
                               size_t(other.size()), picture));
    EXPECT_NE(picture.constBits(), first);
    EXPECT_EQ(held, heldCopy) << "a frame somebody holds was overwritten";
}

// Data that isn't a JPEG, and a header that claims more pixels than a bitmap file may hold,
// are refused before anything is decoded or allocated.
TEST(JpegToBgrTest, RefusesWhatIsNotAJpegOrTooLarge) {
    QByteArray huge = jpegOf(16, 16);
    // The frame header (SOF0) holds the height and width after the marker, length and precision.
    const qsizetype sof = huge.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    huge[sof + 5] = char(0xea);
    huge[sof + 6] = char(0x60); // height 60000
    huge[sof + 7] = char(0xea);
    huge[sof + 8] = char(0x60); // width 60000
    const QByteArray cases[] = {QByteArray(), QByteArray("not a picture at all"),
                                jpegOf(16, 16).left(20), huge};
    for (const QByteArray& bytes : cases) {
        JpegToBgr decoder;
        QImage picture(8, 8, QImage::Format_BGR888);
        picture.fill(Qt::green);
        EXPECT_FALSE(decoder.decode(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                    size_t(bytes.size()), picture));
        EXPECT_EQ(picture.size(), QSize(8, 8));
    }
}

// libjpeg-turbo's vector code and its plain code give the same bytes, so a colour range tuned on
// one machine holds on another: a second run of this test binary decodes the same file with the
// vector code switched off (libjpeg-turbo reads JSIMD_FORCENONE when it starts) and writes what
// it got.
TEST(JpegToBgrTest, VectorAndPlainCodeGiveTheSameBytes) {
    // The second run starts this test afresh, in a new process: the environment tells it where
    // the JPEG is and where to write.
    QTemporaryDir dir;
    if (!getenv("SPOORWACHT_JPEG_DIR"))
        setenv("SPOORWACHT_JPEG_DIR", qPrintable(dir.path()), 1);
    const QString folder = QString::fromLocal8Bit(getenv("SPOORWACHT_JPEG_DIR"));
    const QString input = folder + QStringLiteral("/frame.jpg");
    const QString output = folder + QStringLiteral("/plain.bgr");
    auto decodeFile = [&] {
        QFile in(input);
        return in.open(QIODevice::ReadOnly) ? decoded(in.readAll()) : QImage();
    };
    if (!QFile::exists(input)) {
        QFile out(input);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(jpegOf(333, 201, 3));
    }
    const QImage vector = decodeFile();
    ASSERT_FALSE(vector.isNull());

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("JSIMD_FORCENONE", "1", 1);
    EXPECT_EXIT(
        {
            QFile out(output);
            std::exit(out.open(QIODevice::WriteOnly) && out.write(pixelBytes(decodeFile())) > 0
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("JSIMD_FORCENONE");
    unsetenv("SPOORWACHT_JPEG_DIR");

    QFile in(output);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_TRUE(in.readAll() == pixelBytes(vector)) << "the plain code decoded other bytes";
}
