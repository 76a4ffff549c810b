// JPEG frames decoded with libjpeg-turbo straight into the picture: the pixels Qt's reader gives,
// a cheaper scale where the frame will be fitted into a smaller size, and refusals.
#include "capture/FrameFitting.h"
#include "capture/JpegToBgr.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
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

// A progressive file, which some MJPEG files hold, in all its scans.
TEST(JpegToBgrTest, AProgressiveFrameGivesThePixelsQtsReaderGives) {
    QImage picture = QImage::fromData(jpegOf(320, 240), "JPEG");
    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(picture));
    const QImage ours = decoded(progressive);
    ASSERT_EQ(ours.size(), QSize(320, 240));
    EXPECT_EQ(largestDifference(ours, QImage::fromData(progressive, "JPEG")), 0);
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

// A camera's MJPEG frames often leave out their Huffman tables, which then are the standard
// ones. Such a frame decodes the same whatever frame came before it, also one that defined tables
// of its own (an optimised JPEG).
TEST(JpegToBgrTest, AFrameWithoutHuffmanTablesDecodesAloneWhateverCameBefore) {
    const QByteArray standard = jpegOf(97, 61);
    QByteArray withoutTables = standard;
    for (qsizetype at; (at = withoutTables.indexOf("\xff\xc4")) >= 0;)
        withoutTables.remove(
            at, 2 + (uchar(withoutTables[at + 2]) << 8 | uchar(withoutTables[at + 3])));
    ASSERT_LT(withoutTables.size(), standard.size());
    const QImage expected = decoded(standard);
    ASSERT_FALSE(expected.isNull());

    QByteArray optimised;
    QBuffer buffer(&optimised);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setOptimizedWrite(true);
    ASSERT_TRUE(writer.write(QImage::fromData(jpegOf(64, 48, 5), "JPEG")));

    JpegToBgr decoder;
    QImage picture;
    ASSERT_TRUE(decoder.decode(reinterpret_cast<const uint8_t*>(optimised.constData()),
                               size_t(optimised.size()), picture));
    ASSERT_TRUE(decoder.decode(reinterpret_cast<const uint8_t*>(withoutTables.constData()),
                               size_t(withoutTables.size()), picture));
    EXPECT_TRUE(picture == expected);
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

// The frame header (SOF0) holds the height and width after the marker, length and precision.
QByteArray withSize(QByteArray jpeg, int width, int height) {
    const qsizetype sof = jpeg.indexOf("\xff\xc0");
    EXPECT_GT(sof, 0);
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xff);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xff);
    return jpeg;
}

// A frame larger than 8K is refused from its header, before the picture is touched; up to 8K
// either way up the decoder goes on (and here, with no picture data behind the header, finds
// the frame cut short). Fitted into 320 x 240, the picture it makes is an eighth of the frame.
TEST(JpegToBgrTest, AFrameLargerThan8KIsRefusedBeforeAnythingIsAllocated) {
    struct Case {
        int width, height;
        bool refusedUnseen;
    } const cases[] = {
        {8192, 8192, true},  {8193, 8, true},     {8, 8193, true},     {8192, 4321, true},
        {7680, 4320, false}, {4320, 7680, false}, {8192, 4320, false}, {4320, 8192, false},
    };
    const QByteArray small = jpegOf(16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const QByteArray header = withSize(small, c.width, c.height);
        JpegToBgr decoder;
        QImage picture(8, 8, QImage::Format_BGR888);
        EXPECT_FALSE(decoder.decode(reinterpret_cast<const uint8_t*>(header.constData()),
                                    size_t(header.size()), picture, QSize(320, 240)));
        EXPECT_EQ(picture.size(),
                  c.refusedUnseen ? QSize(8, 8) : QSize((c.width + 7) / 8, (c.height + 7) / 8));
    }
}

// An arithmetic-coded frame as the fuzzer found it: 446 bytes that claim 8192 x 4320 pixels and
// would decode, every row of them, in about a second, since arithmetic coding reads on past the
// end of its data without a word. No camera codes its frames so; such a frame is refused.
TEST(JpegToBgrTest, AnArithmeticCodedFrameIsRefused) {
    static const unsigned char bytes[] = {
        0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06,
        0x05, 0x08, 0x07, 0x07, 0x07, 0x09, 0x09, 0x08, 0x0a, 0x0c, 0x14, 0x0d, 0x0c, 0x0b, 0x0b,
        0x0c, 0x19, 0x12, 0x13, 0x0f, 0x14, 0x1d, 0x1a, 0x1f, 0x1e, 0x1d, 0x1a, 0x1c, 0x1c, 0x20,
        0x24, 0x2e, 0x27, 0x20, 0x22, 0x2c, 0x23, 0x1c, 0x1c, 0x28, 0x37, 0x29, 0x2c, 0x30, 0x31,
        0x34, 0x34, 0x34, 0x1f, 0x27, 0x39, 0x3d, 0x38, 0x32, 0x3c, 0x2e, 0x33, 0x34, 0x32, 0xff,
        0xdb, 0x00, 0x43, 0x01, 0x09, 0x09, 0x09, 0x0c, 0x0b, 0x0c, 0x18, 0x0d, 0x0d, 0x18, 0x32,
        0x21, 0x1c, 0x21, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
        0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
        0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
        0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0xff, 0xc9, 0x00, 0x11, 0x08, 0x10, 0xe0,
        0x20, 0x00, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xcc, 0x00,
        0x0a, 0x00, 0x10, 0x10, 0x05, 0x01, 0x10, 0x11, 0x05, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01,
        0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xfb, 0x3c, 0x56, 0x46, 0xce, 0xf5, 0x66,
        0xe5, 0xa1, 0x1b, 0x8e, 0x5b, 0xb1, 0xbe, 0x80, 0xd5, 0xab, 0x29, 0x06, 0xb8, 0xce, 0x3b,
        0xa4, 0x91, 0xaa, 0x96, 0xae, 0xb3, 0x07, 0xfa, 0x11, 0x51, 0x9e, 0xed, 0x05, 0xed, 0x28,
        0x07, 0x25, 0x0a, 0xaf, 0x85, 0x0d, 0x5d, 0xfd, 0x66, 0xd6, 0xf1, 0x58, 0x58, 0xbb, 0xd9,
        0x8f, 0x66, 0x55, 0x5a, 0x68, 0xd5, 0x66, 0xf2, 0xe5, 0x95, 0x7b, 0x25, 0xc5, 0xc8, 0x6a,
        0xfe, 0xb2, 0x68, 0x98, 0x91, 0x02, 0xf8, 0xfb, 0x6f, 0x93, 0xdb, 0x8c, 0x40, 0x09, 0x60,
        0x4c, 0xad, 0x35, 0xe6, 0x19, 0x76, 0xc3, 0x2d, 0x94, 0xe1, 0x1d, 0x02, 0x56, 0xc8, 0xed,
        0xf4, 0x05, 0x89, 0xd5, 0xdf, 0x9a, 0xa0, 0xd8, 0x70, 0x87, 0x2f, 0xfa, 0x88, 0x1d, 0x52,
        0x05, 0x83, 0xcf, 0xe5, 0x5b, 0xe9, 0xe9, 0x14, 0x6a, 0xfc, 0xf5, 0x7b, 0x99, 0xee, 0x48,
        0xa3, 0xef, 0xab, 0x69, 0x33, 0x27, 0xf7, 0xd4, 0x95, 0x5e, 0x0a, 0xd6, 0xc3, 0x67, 0x2b,
        0x93, 0x2b, 0xd1, 0x11, 0xcb, 0x91, 0x32, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x0f,
        0xa8, 0x86, 0x40, 0xeb, 0xd8, 0xe4, 0x7c, 0x1e, 0x7d, 0xdf, 0x33, 0xb1, 0x33, 0x05, 0x9c,
        0x4c, 0x8e, 0x47, 0x32, 0xa9, 0xf8, 0x66, 0xed, 0x1e, 0x9b, 0x63, 0xaf, 0x42, 0x01, 0xc1,
        0xec, 0xe9, 0x38, 0xea, 0xad, 0x78, 0x5f, 0x2c, 0xc5, 0x14, 0x82, 0x88, 0x1e, 0x70, 0xfb,
        0x01, 0xd7, 0x3d, 0x73, 0x5b, 0x14, 0x51, 0x55, 0x52, 0xa3, 0x3d, 0x96, 0xf9, 0x25, 0x03,
        0x7e, 0xc5, 0x4f, 0xf9, 0x39, 0x05, 0x6d, 0x94, 0xa2, 0x3a, 0x6a, 0x1f, 0x0e, 0xfd, 0xf0,
        0x15, 0xaf, 0x5b, 0x1c, 0x52, 0x73, 0xf4, 0xb3, 0x9c, 0xff, 0xd9};
    JpegToBgr decoder;
    QImage picture(8, 8, QImage::Format_BGR888);
    EXPECT_FALSE(decoder.decode(bytes, sizeof bytes, picture, QSize(320, 240)));
    EXPECT_EQ(picture.size(), QSize(8, 8)) << "refused before anything was allocated";
}

// What a network camera's stream can do to a frame. A frame cut short or damaged is never taken
// for a whole one (the rows after the damage would be grey or garbage, and could arm block 2);
// stray bytes between markers, which some cameras send, change no pixel and are let through.
TEST(JpegToBgrTest, AFrameCutShortOrDamagedIsRefusedAndStrayBytesAreNot) {
    const QByteArray whole = jpegOf(1280, 720);
    const qsizetype scan = whole.indexOf("\xff\xda");
    ASSERT_GT(scan, 0);
    const qsizetype dqt = whole.indexOf("\xff\xdb");
    ASSERT_GT(dqt, 0);
    ASSERT_TRUE(whole.endsWith("\xff\xd9"));
    const qsizetype middle = scan + (whole.size() - scan) / 2;
    QByteArray allOnes = whole;
    // Stuffed 0xff bytes: a run of one bits, which is no Huffman code at all.
    for (qsizetype i = middle; i < middle + 32; i += 2) {
        allOnes[i] = char(0xff);
        allOnes[i + 1] = 0;
    }
    QByteArray endInside = whole;
    endInside.replace(middle, 2, "\xff\xd9");

    struct Case {
        const char* name;
        QByteArray bytes;
        bool whole;
    } const cases[] = {
        {"CutAtSixtyPercent", whole.left(whole.size() * 6 / 10), false},
        {"CutAndEnded", whole.left(whole.size() * 6 / 10) + "\xff\xd9", false},
        {"CutInItsHeaders", whole.left(scan + 4), false},
        {"BitsThatAreNoCode", allOnes, false},
        {"AnEndMarkerInItsMiddle", endInside, false},
        {"StrayBytesBeforeAMarker", whole.left(dqt) + QByteArray("\0\x13\x37", 3) + whole.mid(dqt),
         true},
        // Every row is there; only the end marker is missing.
        {"WithoutItsEndMarker", whole.left(whole.size() - 2), true},
    };
    const QImage expected = decoded(whole);
    ASSERT_FALSE(expected.isNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = decoded(c.bytes);
        if (c.whole)
            EXPECT_TRUE(picture == expected);
        else
            EXPECT_TRUE(picture.isNull()) << "a damaged frame was taken as a picture";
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
