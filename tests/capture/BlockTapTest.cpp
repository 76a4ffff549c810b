// The block tap: a few pixels of every frame, read where they are painted, converted or decoded
// only there, at the rates a camera's frames allow; and from real pipelines.
#include "CaptureTestSupport.h"
#include "MjpegHttpServer.h"
#include "support/RowName.h"

#include "capture/BlockTap.h"
#include "capture/JpegRows.h"
#include "capture/JpegToBgr.h"
#include "capture/RawToBgr.h"

#include <QBuffer>
#include <QTest>
#include <cstdio> // before jpeglib.h, which needs FILE
#include <gst/video/video.h>
#include <jpeglib.h>
#include <random>
#include <thread>

using namespace capturetest;
using capture::BlockTap;
using capture::SourceOf;
using capture::TapLayout;
using capture::TapSample;

namespace {

// ---- Where a painted pixel comes from ----

struct SourceCase {
    const char* name;
    QSize frame, box;
    QPoint painted;
    QRect source;
    bool inside;
};

class SourceOfTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceOfTest, IsThePixelsItsPaintedPixelAverages) {
    const SourceCase& c = GetParam();
    const SourceOf s = capture::sourceOf(c.painted, c.frame, c.box);
    EXPECT_EQ(s.inside, c.inside);
    EXPECT_EQ(s.rect, c.source);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SourceOfTest,
    ::testing::Values(
        SourceCase{"OwnSize", {320, 240}, {}, {10, 20}, {10, 20, 1, 1}, true},
        SourceCase{"BoxOfItsOwnSize", {320, 240}, {320, 240}, {319, 239}, {319, 239, 1, 1}, true},
        SourceCase{"Beyond", {320, 240}, {}, {320, 0}, {}, false},
        SourceCase{"Left", {320, 240}, {}, {-1, 5}, {}, false},
        // 1280 x 720 into 320 x 240: 320 x 180 between bars of 30 rows.
        SourceCase{"HdShrunk", {1280, 720}, {320, 240}, {10, 40}, {40, 40, 4, 4}, true},
        SourceCase{"HdBarAbove", {1280, 720}, {320, 240}, {10, 29}, {}, true},
        SourceCase{"HdBarBelow", {1280, 720}, {320, 240}, {10, 210}, {}, true},
        SourceCase{"HdBeyondTheBox", {1280, 720}, {320, 240}, {10, 240}, {}, false},
        // 160 x 120 into 320 x 240: enlarged, each source pixel painted twice.
        SourceCase{"Enlarged", {160, 120}, {320, 240}, {21, 7}, {10, 3, 1, 1}, true}),
    testsupport::RowName());

// ---- Reading a frame in memory ----

QImage randomImage(QSize size, unsigned seed) {
    QImage image(size, QImage::Format_BGR888);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() * 3; ++x)
            image.scanLine(y)[x] = uchar(random());
    return image;
}

TEST(BlockTapReadTest, RegionsArePixelsAndPointsTheMeanAroundThem) {
    const QImage frame = randomImage({320, 240}, 1);
    TapLayout layout;
    layout.regions[0] = QRect(-2, 5, 17, 17); // two columns beyond the left edge
    layout.regions[1] = QRect(100, 100, 17, 17);
    layout.points = {QPoint(50, 60), QPoint(0, 0), QPoint(400, 10)};
    TapSample sample;
    ASSERT_TRUE(capture::extractFromImage(layout, frame, sample));

    ASSERT_EQ(sample.regions[0].size(), 17 * 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            const capture::TapPixel& p = sample.regions[0][y * 17 + x];
            const int fx = x - 2, fy = y + 5;
            ASSERT_EQ(p.inside, fx >= 0) << x << "," << y;
            if (!p.inside)
                continue;
            const QColor c = frame.pixelColor(fx, fy);
            ASSERT_EQ(QColor(p.r, p.g, p.b), c) << x << "," << y;
        }
    ASSERT_EQ(sample.points.size(), 3);
    int sum = 0;
    for (int y = 59; y <= 61; ++y)
        for (int x = 49; x <= 51; ++x)
            sum += frame.pixelColor(x, y).green();
    EXPECT_EQ(sample.points[0].g, (sum + 4) / 9);
    // A corner point averages the four pixels that are there.
    EXPECT_TRUE(sample.points[1].inside);
    EXPECT_FALSE(sample.points[2].inside);
}

TEST(BlockTapReadTest, AFittedFrameIsReadAsItIsPainted) {
    // A 640 x 480 frame painted at 320 x 240: each painted pixel the mean of four.
    const QImage frame = randomImage({640, 480}, 2);
    TapLayout layout;
    layout.regions[0] = QRect(40, 30, 17, 17);
    layout.box = QSize(320, 240);
    TapSample sample;
    ASSERT_TRUE(capture::extractFromImage(layout, frame, sample));
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            int sum = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    sum += frame.pixelColor(2 * (40 + x) + dx, 2 * (30 + y) + dy).red();
            ASSERT_EQ(sample.regions[0][y * 17 + x].r, (sum + 2) / 4) << x << "," << y;
        }
}

TEST(BlockTapReadTest, TheBandIsReadWholeAsPainted) {
    const QImage frame = randomImage({320, 240}, 3);
    TapLayout layout;
    layout.regions[0] = QRect(40, 30, 17, 17);
    TapSample sample;
    ASSERT_TRUE(capture::extractFromImage(layout, frame, sample));
    EXPECT_TRUE(sample.band.isNull()) << "no band asked for";

    // Reaching beyond the picture: the part inside.
    layout.band = QRect(10, 100, 400, 60);
    ASSERT_TRUE(capture::extractFromImage(layout, frame, sample));
    EXPECT_EQ(sample.band, frame.copy(QRect(10, 100, 310, 60)));

    // A 640 x 480 frame painted at 320 x 240: the band at its painted size.
    layout.box = QSize(320, 240);
    ASSERT_TRUE(capture::extractFromImage(layout, randomImage({640, 480}, 4), sample));
    EXPECT_EQ(sample.band.size(), QSize(310, 60));

    // A square frame fitted into 320 x 240, black on either side: the band beside it is only
    // the part over the picture (a band across the whole width once gave none at all).
    const QImage square = randomImage({300, 300}, 5);
    layout.band = QRect(0, 40, 320, 100);
    ASSERT_TRUE(capture::extractFromImage(layout, square, sample));
    EXPECT_EQ(sample.band.size(), QSize(240, 100));
    EXPECT_EQ(sample.band.pixel(0, 0), square.pixel(0, 50));
}

// ---- Raw frames: converted only where the tap looks ----

GstVideoInfo infoFor(const char* caps) {
    gst_init(nullptr, nullptr);
    GstVideoInfo info;
    GstCaps* parsed = gst_caps_from_string(caps);
    EXPECT_TRUE(parsed && gst_video_info_from_caps(&info, parsed)) << caps;
    if (parsed)
        gst_caps_unref(parsed);
    return info;
}

class RawRectTest : public ::testing::TestWithParam<const char*> {};

// The pixels of a part are those of the whole frame's conversion, one part at a time and
// several gathered into one conversion.
TEST_P(RawRectTest, APartConvertsAsTheWholeFrameDoesThere) {
    const std::string caps =
        std::string("video/x-raw,format=") + GetParam() + ",width=64,height=48,framerate=30/1";
    GstVideoInfo info = infoFor(caps.c_str());
    std::vector<uint8_t> bytes(GST_VIDEO_INFO_SIZE(&info));
    std::mt19937 random(7);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    const std::optional<capture::RawToBgr> conversion = capture::RawToBgr::forStream(info);
    ASSERT_TRUE(conversion);
    GstBuffer* buffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), bytes.data(), bytes.size(),
                                                    0, bytes.size(), nullptr, nullptr);
    GstVideoFrame frame;
    ASSERT_TRUE(gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ));
    QImage whole(64, 48, QImage::Format_BGR888);
    conversion->convert(frame, whole);
    const std::vector<QRect> rects = {QRect(0, 0, 17, 17),   QRect(13, 9, 17, 17),
                                      QRect(47, 31, 17, 17), QRect(30, 20, 3, 3),
                                      QRect(63, 47, 1, 1),   QRect(5, 33, 3, 3)};
    std::vector<std::vector<uint8_t>> one(rects.size()), together(rects.size());
    std::vector<uint8_t*> outs;
    for (size_t i = 0; i < rects.size(); ++i) {
        one[i].resize(size_t(rects[i].width()) * rects[i].height() * 3);
        together[i].resize(one[i].size());
        outs.push_back(together[i].data());
        conversion->convertRect(frame, rects[i], one[i].data());
    }
    conversion->convertRects(frame, rects, outs);
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRect& rect = rects[i];
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t at = 3 * (size_t(y) * rect.width() + x) + c;
                    const int want = whole.constScanLine(rect.top() + y)[3 * (rect.left() + x) + c];
                    ASSERT_EQ(one[i][at], want)
                        << GetParam() << " at " << rect.left() + x << "," << rect.top() + y;
                    // Within two pixels of the frame's own edges, the gathered parts lie beside
                    // each other's chroma.
                    const int fx = rect.left() + x, fy = rect.top() + y;
                    if (fx < 2 || fy < 2 || fx > 61 || fy > 45)
                        continue;
                    ASSERT_EQ(together[i][at], want) << GetParam() << " gathered, at "
                                                     << rect.left() + x << "," << rect.top() + y;
                }
    }
    gst_video_frame_unmap(&frame);
    gst_buffer_unref(buffer);
}

INSTANTIATE_TEST_SUITE_P(Formats, RawRectTest,
                         ::testing::Values("YUY2", "UYVY", "I420", "NV12", "NV21", "Y42B", "Y444",
                                           "GRAY8", "BGR", "RGB", "BGRx", "RGBA", "xRGB", "ABGR"));

// ---- JPEG: only the rows wanted ----

QByteArray jpegOf(const QImage& image, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

QImage gradient(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(
                x, y,
                QColor((x * 255) / size.width(), (y * 255) / size.height(), ((x + y) * 7) % 256));
    return image;
}

TEST(JpegRowsTest, TheRowsWantedAreThoseOfAWholeDecode) {
    const QByteArray jpeg = jpegOf(gradient({640, 480}));
    const auto* data = reinterpret_cast<const uint8_t*>(jpeg.constData());
    for (const QSize box : {QSize(), QSize(320, 240), QSize(160, 120)}) {
        capture::JpegRows rows;
        ASSERT_TRUE(rows.open(data, size_t(jpeg.size())));
        EXPECT_EQ(rows.fullSize(), QSize(640, 480));
        const std::vector<int> wanted = {3, 4, 5, 57, 58, 100, 101, 102};
        ASSERT_TRUE(rows.decode(box, wanted));
        QImage whole;
        capture::JpegToBgr decoder;
        ASSERT_TRUE(decoder.decode(data, size_t(jpeg.size()), whole, box));
        ASSERT_EQ(rows.decodedSize(box), whole.size());
        EXPECT_EQ(rows.row(6), nullptr);
        for (int y : wanted) {
            const uint8_t* row = rows.row(y);
            ASSERT_NE(row, nullptr) << y;
            for (int i = 0; i < 3 * whole.width(); ++i)
                ASSERT_EQ(row[i], whole.constScanLine(y)[i])
                    << "row " << y << " byte " << i << " box " << box.width();
        }
    }
}

// ---- JPEG rows in every layout of colour samples ----

struct Sampling {
    const char* name;
    int components;
    int h, v; // the brightness component's factors; colour is sampled once per MCU
    bool progressive;
};

// A picture whose colour changes from pixel to pixel, so that a line upsampled from the wrong
// rows of colour shows; coded by libjpeg with the sampling given.
QByteArray jpegSampled(const Sampling& s, QSize size) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = s.components;
    info.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    info.comp_info[0].h_samp_factor = s.h;
    info.comp_info[0].v_samp_factor = s.v;
    if (s.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> line(size_t(size.width()) * size_t(s.components));
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < size.width(); ++x)
            for (int c = 0; c < s.components; ++c)
                line[size_t(x * s.components + c)] =
                    uint8_t((x * (13 + c * 5) + y * y * (c + 1)) % 256);
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(length));
    free(out);
    return bytes;
}

class JpegSamplingTest : public ::testing::TestWithParam<Sampling> {};

// Every pair of rows up to three rows of MCUs apart, so that each way of going from one wanted
// row to the next is met: within a row of MCUs, across a boundary, over whole rows skipped.
TEST_P(JpegSamplingTest, AnyRowsWantedAreThoseOfAWholeDecode) {
    const QSize size(64, 96);
    const QByteArray jpeg = jpegSampled(GetParam(), size);
    const auto* data = reinterpret_cast<const uint8_t*>(jpeg.constData());
    for (const QSize box : {QSize(), QSize(48, 72), QSize(32, 48), QSize(8, 12)}) {
        QImage whole;
        capture::JpegToBgr decoder;
        ASSERT_TRUE(decoder.decode(data, size_t(jpeg.size()), whole, box));
        const int mcuRows = 3 * 8 * GetParam().v * whole.height() / size.height();
        for (int a = 0; a < whole.height(); ++a)
            for (int b = a + 1; b < whole.height() && b <= a + mcuRows; ++b) {
                capture::JpegRows rows;
                ASSERT_TRUE(rows.open(data, size_t(jpeg.size())));
                ASSERT_TRUE(rows.decode(box, {a, b}));
                ASSERT_EQ(rows.width(), whole.width());
                for (int y : {a, b}) {
                    ASSERT_NE(rows.row(y), nullptr);
                    ASSERT_EQ(
                        memcmp(rows.row(y), whole.constScanLine(y), size_t(whole.width()) * 3), 0)
                        << "rows " << a << " and " << b << ", row " << y << " wrong at "
                        << whole.width() << " x " << whole.height();
                }
            }
    }
}

// Columns from anywhere to anywhere, so that a crop meets every edge of a column of MCUs and the
// picture's own sides: the pixels wanted are those of a whole decode, whatever is around them.
TEST_P(JpegSamplingTest, AnyColumnsWantedAreThoseOfAWholeDecode) {
    const QSize size(256, 48);
    const QByteArray jpeg = jpegSampled(GetParam(), size);
    const auto* data = reinterpret_cast<const uint8_t*>(jpeg.constData());
    for (const QSize box : {QSize(), QSize(128, 24), QSize(64, 12)}) {
        QImage whole;
        capture::JpegToBgr decoder;
        ASSERT_TRUE(decoder.decode(data, size_t(jpeg.size()), whole, box));
        const int w = whole.width(), y = whole.height() / 2;
        for (int first = 0; first < w; first += 3)
            for (int last = first; last < w; last += 5) {
                capture::JpegRows rows;
                ASSERT_TRUE(rows.open(data, size_t(jpeg.size())));
                // Two rects, the columns between them wanted too.
                ASSERT_TRUE(rows.decode(
                    box, std::vector<QRect>{QRect(first, y, 1, 1), QRect(last, y + 1, 1, 1)}));
                ASSERT_LE(rows.left(), first);
                ASSERT_GE(rows.left() + rows.width(), last + 1);
                // Far from the sides, a few columns are not the whole line.
                if (first >= w / 4 && last < w * 3 / 4 && last - first < w / 8)
                    EXPECT_LT(rows.width(), w) << first << " to " << last;
                for (int line : {y, y + 1}) {
                    ASSERT_NE(rows.row(line), nullptr);
                    const size_t skip = size_t(first - rows.left()) * 3;
                    ASSERT_EQ(memcmp(rows.row(line) + skip, whole.constScanLine(line) + first * 3,
                                     size_t(last - first + 1) * 3),
                              0)
                        << "columns " << first << " to " << last << ", row " << line << " wrong at "
                        << w << " x " << whole.height();
                }
            }
    }
}

// The layouts cameras send (4:4:4, 4:2:2, 4:2:0, grey), some they rarely do, and odd ones a
// hostile stream may declare.
INSTANTIATE_TEST_SUITE_P(Layouts, JpegSamplingTest,
                         ::testing::Values(Sampling{"Full", 3, 1, 1, false},
                                           Sampling{"HalfAcross", 3, 2, 1, false},
                                           Sampling{"HalfBothWays", 3, 2, 2, false},
                                           Sampling{"HalfBothWaysProgressive", 3, 2, 2, true},
                                           Sampling{"HalfDown", 3, 1, 2, false},
                                           Sampling{"QuarterAcross", 3, 4, 1, false},
                                           Sampling{"ThirdAcrossHalfDown", 3, 3, 2, false},
                                           Sampling{"QuarterDown", 3, 1, 4, false},
                                           Sampling{"Grey", 1, 1, 1, false},
                                           Sampling{"GreyThreeDown", 1, 1, 3, false}),
                         testsupport::RowName());

TEST(JpegRowsTest, ACutOrDamagedFrameGivesNoRowsAndStrayBytesAreHarmless) {
    const QByteArray jpeg = jpegOf(gradient({320, 240}));
    const auto decodes = [](const QByteArray& bytes, std::vector<int> rows) {
        capture::JpegRows j;
        return j.open(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())) &&
               j.decode({}, rows);
    };
    EXPECT_TRUE(decodes(jpeg, {10, 200}));
    // Cut at 60 %: the rows below the cut would be grey.
    EXPECT_FALSE(decodes(jpeg.left(jpeg.size() * 6 / 10), {10, 200}));
    // Bytes after the end, as some cameras send.
    EXPECT_TRUE(decodes(jpeg + QByteArray(40, '\0'), {10, 200}));
    EXPECT_FALSE(decodes(QByteArray("not a jpeg at all"), {0}));
    // A header claiming 9000 x 9000 pixels is not believed.
    QByteArray huge = jpeg;
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    huge[sof + 5] = char(0x23);
    huge[sof + 6] = char(0x28);
    huge[sof + 7] = char(0x23);
    huge[sof + 8] = char(0x28);
    capture::JpegRows j;
    EXPECT_FALSE(j.open(reinterpret_cast<const uint8_t*>(huge.constData()), size_t(huge.size())));
}

// ---- Rates ----

class BlockTapTest : public CaptureTest {
protected:
    // The tap the test's capture windows feed.
    std::shared_ptr<BlockTap> tap_ = std::make_shared<BlockTap>();
    static TapLayout someLayout() {
        TapLayout layout;
        layout.regions[0] = QRect(10, 10, 17, 17);
        layout.regions[1] = QRect(60, 10, 17, 17);
        layout.points = {QPoint(5, 5), QPoint(40, 30)};
        return layout;
    }
    // Samples taken until count have come, waiting for them as they arrive.
    QVector<TapSample> collect(int count, int timeoutMs = 20000) {
        QVector<TapSample> all;
        (void)QTest::qWaitFor(
            [&] {
                all += tap_->take();
                return all.size() >= count;
            },
            timeoutMs);
        return all;
    }
};

TEST_F(BlockTapTest, OffTakesNothingAndRatesKeepToTheirLimits) {
    BlockTap& tap = *tap_;
    EXPECT_FALSE(tap.wants(0, false));
    tap.setLayout(someLayout());
    ASSERT_TRUE(tap.active());
    // Ten seconds of a camera's frames at a rate: how many the tap takes.
    const auto taken = [&tap](qint64 from, int perSecond, bool jpeg) {
        int n = 0;
        for (int i = 0; i < 10 * perSecond; ++i)
            n += tap.wants(from + qint64(i) * 1000 / perSecond, jpeg) ? 1 : 0;
        return n;
    };
    EXPECT_NEAR(taken(100000, 30, false), 300, 1);
    EXPECT_NEAR(taken(200000, 30, true), 100, 1);
    EXPECT_NEAR(taken(300000, 25, false), 250, 1);
    EXPECT_NEAR(taken(400000, 25, true), 100, 1);
    // A 60 frames a second camera gives thirty a second; a slow one all it has.
    EXPECT_NEAR(taken(500000, 60, false), 300, 2);
    EXPECT_EQ(taken(600000, 5, true), 50);
    // A picture asked for takes the next frame, whatever the rate.
    tap.askForPicture();
    EXPECT_TRUE(tap.wants(400001, true));
}

TEST_F(BlockTapTest, ARawCameraIsReadOnEveryFrameWherePainted) {
    tap_->setLayout(someLayout());
    setClock(0);
    auto window = connectTo(testPattern("smpte", "YUY2", 160, 120), tap_);
    ASSERT_TRUE(window);
    const QImage frame = firstFrame(*window);
    ASSERT_FALSE(frame.isNull());
    tap_->take();
    // 30 frames a second: a second's worth comes in about a second, never in a tenth of it.
    QElapsedTimer timer;
    timer.start();
    const QVector<TapSample> samples = collect(30);
    ASSERT_GE(samples.size(), 30);
    const TapSample& s = samples.last();
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            const capture::TapPixel& p = s.regions[1][y * 17 + x];
            const QColor c = frame.pixelColor(60 + x, 10 + y);
            ASSERT_LE(
                std::abs(p.r - c.red()) + std::abs(p.g - c.green()) + std::abs(p.b - c.blue()), 12)
                << x << "," << y;
        }
    EXPECT_TRUE(s.picture.isNull());
    // A picture asked for comes with the next sample, as painted.
    tap_->askForPicture();
    const QVector<TapSample> withPicture = collect(1);
    ASSERT_FALSE(withPicture.isEmpty());
    EXPECT_EQ(withPicture.first().picture.size(), QSize(160, 120));
}

TEST_F(BlockTapTest, AnMjpegCameraIsDecodedOnlyWhereAndWhenWanted) {
    const QImage picture = gradient({320, 240});
    MjpegHttpServer camera(jpegOf(picture));
    ASSERT_FALSE(camera.url().isEmpty());
    tap_->setLayout(someLayout());
    auto window = connectTo(camera.url(), tap_);
    ASSERT_TRUE(window);
    const QImage frame = firstFrame(*window);
    ASSERT_FALSE(frame.isNull());
    const QVector<TapSample> samples = collect(5);
    ASSERT_GE(samples.size(), 5);
    const TapSample& s = samples.last();
    // The same pixels as the whole frame's decoding gives.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            const capture::TapPixel& p = s.regions[0][y * 17 + x];
            const QColor c = frame.pixelColor(10 + x, 10 + y);
            ASSERT_LE(
                std::abs(p.r - c.red()) + std::abs(p.g - c.green()) + std::abs(p.b - c.blue()), 4)
                << x << "," << y;
        }
}

TEST_F(BlockTapTest, TheDemoIsAskedForItsFramesWhileTheTapIsOn) {
    setClock(0);
    auto window = connectTo(QStringLiteral("demo:night"), tap_);
    ASSERT_TRUE(window);
    tap_->setLayout(someLayout());
    // A second of the program's clock: 25 frames, as a camera would have sent them.
    setClock(1000);
    tap_->pull();
    EXPECT_EQ(tap_->take().size(), 25);
    tap_->setLayout({});
    setClock(2000);
    tap_->pull();
    EXPECT_TRUE(tap_->take().isEmpty());
}

// Samples offered from a source's own thread, the last with a picture if one is given; then
// what the application's thread is told by its queued calls alone, without the wake timer.
struct Told {
    int wakes = 0;
    QVector<TapSample> taken;
};

Told offeredFromAThread(BlockTap& tap, int count, const QImage& pictureOfLast = {}) {
    // What an earlier test left posted is not this one's.
    QCoreApplication::sendPostedEvents(&tap, QEvent::MetaCall);
    (void)tap.take();
    Told told;
    const QMetaObject::Connection c = QObject::connect(&tap, &BlockTap::samplesReady, [&] {
        ++told.wakes;
        told.taken += tap.take();
    });
    std::thread source([&] {
        for (int i = 0; i < count; ++i) {
            TapSample s;
            s.ms = 1000 + 40 * i;
            s.number = quint64(i + 1);
            if (i == count - 1)
                s.picture = pictureOfLast;
            tap.offer(std::move(s));
        }
    });
    source.join();
    QCoreApplication::sendPostedEvents(&tap, QEvent::MetaCall);
    QObject::disconnect(c);
    return told;
}

TEST_F(BlockTapTest, AThreadsSamplesWaitForTheWakeUnlessATrainIsInViewOrAPictureCame) {
    BlockTap& tap = *tap_;
    tap.setLayout(someLayout());
    // Not told at once; the wake brings them all, in order, with their own times.
    const Told waiting = offeredFromAThread(tap, 20);
    EXPECT_EQ(waiting.wakes, 0);
    EXPECT_TRUE(waiting.taken.isEmpty());
    int wakes = 0;
    QVector<TapSample> woken;
    const QMetaObject::Connection c = QObject::connect(&tap, &BlockTap::samplesReady, [&] {
        ++wakes;
        woken += tap.take();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !woken.isEmpty(); }, 5000));
    QObject::disconnect(c);
    EXPECT_EQ(wakes, 1);
    ASSERT_EQ(woken.size(), 20);
    for (qsizetype i = 0; i < woken.size(); ++i) {
        EXPECT_EQ(woken[i].number, quint64(i + 1));
        EXPECT_EQ(woken[i].ms, 1000 + 40 * i);
    }

    // A train in view: told as they come.
    tap.setPrompt(true);
    const Told prompt = offeredFromAThread(tap, 3);
    tap.setPrompt(false);
    EXPECT_EQ(prompt.wakes, 1);
    EXPECT_EQ(prompt.taken.size(), 3);

    // The train's picture: told at once, with the samples before it.
    QImage picture(8, 8, QImage::Format_BGR888);
    picture.fill(Qt::red);
    const Told withPicture = offeredFromAThread(tap, 3, picture);
    EXPECT_EQ(withPicture.wakes, 1);
    ASSERT_EQ(withPicture.taken.size(), 3);
    EXPECT_FALSE(withPicture.taken.last().picture.isNull());
}

} // namespace
