// Our YUY2 conversion against the colour formulas worked out in floating point, and against
// GStreamer's converter, which it stands in for.
#include "capture/Yuy2ToBgr.h"

#include <algorithm>
#include <cmath>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using capture::Yuy2ToBgr;

namespace {

// A YUY2 row stores two pixels in four bytes, in the order Y, U, Y, V, so both pixels of a pair
// share one U and one V. The stride counts bytes from one row to the next and may exceed what the
// pixels need.
struct Yuy2Frame {
    int width, height, stride;
    std::vector<uint8_t> bytes;
};

// Random bytes, rows padded past their pairs with more random bytes.
Yuy2Frame randomFrame(int width, int height, unsigned seed) {
    // An odd width still takes a whole last pair: width 3 needs 8 bytes, and the padding makes the
    // stride 20. Because the padding is random too, a converter that lets bytes past the pairs
    // into its result gives itself away.
    const int stride = (width + 1) / 2 * 4 + 12;
    Yuy2Frame frame{width, height, stride, std::vector<uint8_t>(size_t(stride) * height)};
    // The standard fixes the sequence of mt19937 for a given seed, so a failing frame can be made
    // again from its seed.
    std::mt19937 random(seed);
    for (uint8_t& byte : frame.bytes)
        byte = uint8_t(random());
    return frame;
}

// kr and kb are the shares of red and blue in luma; green has the rest. The offsets are the byte
// values that mean zero, and the ranges are the byte spans stretched to 255: with 16 and 219, byte
// 16 becomes 0 and byte 235 becomes 255. cosited puts a pair's chroma sample on its even pixel
// instead of midway between the two.
struct Colour {
    double kr, kb;
    int lumaOffset, lumaRange, chromaOffset, chromaRange;
    bool cosited;
};

// The textbook conversion, pixel by pixel in doubles.
std::vector<uint8_t> reference(const Yuy2Frame& f, const Colour& c, int dstStride) {
    // Padding at the end of each row stays 0 here, so a comparison has to stop after 3 * width
    // bytes.
    std::vector<uint8_t> out(size_t(dstStride) * f.height, 0);
    const int pairs = (f.width + 1) / 2;
    const double kg = 1 - c.kr - c.kb;
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* row = f.bytes.data() + size_t(y) * f.stride;
        // Byte 1 of a pair is U and byte 3 is V. The result is signed and on luma's scale: with
        // offset 128 and range 224, byte 240 gives 112 * 255 / 224 = 127.5.
        auto chroma = [&](int pair, int byte) {
            // The first pixel can ask for pair -1 and the last for one pair too many. The edge
            // pair stands in for both, so at width 1 each lookup lands on pair 0.
            pair = std::clamp(pair, 0, pairs - 1);
            return (row[4 * pair + byte] - c.chromaOffset) * 255.0 / c.chromaRange;
        };
        for (int x = 0; x < f.width; ++x) {
            const int pair = x / 2;
            // With the sample midway in its pair, the even pixel lies nearer the previous pair and
            // the odd one nearer the next.
            const int neighbour = x % 2 == 0 ? pair - 1 : pair + 1;
            double u, v;
            if (c.cosited && x % 2 == 0) {
                u = chroma(pair, 1);
                v = chroma(pair, 3);
            } else if (c.cosited) {
                // The odd pixel is halfway between two cosited samples, so it takes their plain
                // mean.
                u = (chroma(pair, 1) + chroma(pair + 1, 1)) / 2;
                v = (chroma(pair, 3) + chroma(pair + 1, 3)) / 2;
            } else {
                // The pixel is half a pixel from its own pair's sample and one and a half from the
                // neighbour's, hence weights of 3/4 and 1/4.
                u = (3 * chroma(pair, 1) + chroma(neighbour, 1)) / 4;
                v = (3 * chroma(pair, 3) + chroma(neighbour, 3)) / 4;
            }
            // Luma outside the nominal range is kept as it is, below 0 or above 255, until the
            // final clamp.
            const double luma = (row[2 * x] - c.lumaOffset) * 255.0 / c.lumaRange;
            const double red = luma + 2 * (1 - c.kr) * v;
            const double blue = luma + 2 * (1 - c.kb) * u;
            // This solves luma = kr * red + kg * green + kb * blue for green. It needs red and
            // blue before clamping; clamped values would shift green in strongly coloured pixels.
            const double green = (luma - c.kr * red - c.kb * blue) / kg;
            const double bgr[3] = {blue, green, red};
            for (int channel = 0; channel < 3; ++channel)
                out[size_t(y) * dstStride + 3 * x + channel] =
                    uint8_t(std::clamp(std::lrint(bgr[channel]), 0L, 255L));
        }
    }
    return out;
}

// Fill for the output before conversion. A pixel can come out as this value too, so it tells
// something just for bytes outside the pixels.
constexpr uint8_t Untouched = 0xA5;

// Runs the converter into a prefilled buffer, so that bytes it leaves alone can be recognised.
// dstStride must be at least 3 * f.width.
std::vector<uint8_t> converted(const Yuy2ToBgr& converter, const Yuy2Frame& f, int dstStride) {
    std::vector<uint8_t> out(size_t(dstStride) * f.height, Untouched);
    converter.convert(f.bytes.data(), f.stride, out.data(), dstStride, f.width, f.height);
    return out;
}

// Together the five sets cover limited and full range, each with midway and with cosited chroma.
const Colour bt601Limited{0.299, 0.114, 16, 219, 128, 224, false};
const Colour bt709Cosited{0.2126, 0.0722, 16, 219, 128, 224, true};
const Colour bt601Full{0.299, 0.114, 0, 255, 128, 255, false};
const Colour bt2020Cosited{0.2627, 0.0593, 16, 219, 128, 224, true};
const Colour smpte240Full{0.212, 0.087, 0, 255, 128, 255, true};

} // namespace

// Every width from a single pixel up, so rows that are all edge, rows with one vector block and
// rows with a ragged end all come out; each byte within one step of the formula, and nothing
// written past a row's pixels.
TEST(Yuy2ToBgrTest, EveryPixelFollowsTheColourFormula) {
    const Colour colours[] = {bt601Limited, bt709Cosited, bt601Full, bt2020Cosited, smpte240Full};
    // The seed rises with every frame, so each of the 90 combinations of colour set and width gets
    // its own bytes, the same ones on every run.
    unsigned seed = 1;
    for (const Colour& colour : colours) {
        const Yuy2ToBgr converter(colour.kr, colour.kb, colour.lumaOffset, colour.lumaRange,
                                  colour.chromaOffset, colour.chromaRange, colour.cosited);
        for (int width : {1, 2, 3, 17, 18, 19, 20, 21, 34, 35, 36, 37, 50, 51, 52, 53, 97, 640}) {
            SCOPED_TRACE("kr " + std::to_string(colour.kr) + " cosited " +
                         std::to_string(colour.cosited) + " width " + std::to_string(width));
            // Three rows, so that a wrong step from one row to the next shows up as well.
            const Yuy2Frame frame = randomFrame(width, 3, seed++);
            // The five spare bytes per row are there to catch writes that run past the last pixel.
            const int dstStride = 3 * width + 5;
            const std::vector<uint8_t> ours = converted(converter, frame, dstStride);
            const std::vector<uint8_t> expected = reference(frame, colour, dstStride);
            int worst = 0;
            for (int y = 0; y < frame.height; ++y) {
                for (int i = 0; i < dstStride; ++i) {
                    const size_t at = size_t(y) * dstStride + i;
                    if (i < 3 * width)
                        worst = std::max(worst, std::abs(ours[at] - expected[at]));
                    else
                        ASSERT_EQ(ours[at], Untouched) << "row " << y << " byte " << i;
                }
            }
            EXPECT_LE(worst, 1);
        }
    }
}

// Pure colours land where they should: black, white and the primaries at full strength.
TEST(Yuy2ToBgrTest, KnownColoursComeOutWithinAStep) {
    // The expected values are in output order: blue, green, red. Out-of-range input counts too:
    // for Y, U and V all 0, luma is -18.6 and both chroma values are -145.7, which makes red
    // -222.9 and blue -276.8, both clamped to 0, and green 135.6, rounded to 136.
    struct Case {
        uint8_t y, u, v;
        int blue, green, red;
    } const cases[] = {
        {16, 128, 128, 0, 0, 0},  {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
        {81, 90, 240, 0, 0, 255}, {145, 54, 34, 0, 255, 0},       {41, 240, 110, 255, 0, 0},
        {0, 0, 0, 0, 136, 0},     {255, 255, 255, 255, 125, 255},
    };
    const Yuy2ToBgr converter(0.299, 0.114, 16, 219, 128, 224, false);
    for (const Case& c : cases) {
        SCOPED_TRACE("Y " + std::to_string(c.y) + " U " + std::to_string(c.u) + " V " +
                     std::to_string(c.v));
        // Wide enough for the vector code; one colour throughout.
        Yuy2Frame frame{64, 1, 128, std::vector<uint8_t>(128)};
        // With the same chroma in all 32 pairs, blending with a neighbour changes nothing, so the
        // expected colour holds for every pixel whatever the siting.
        for (int pair = 0; pair < 32; ++pair) {
            frame.bytes[4 * pair] = frame.bytes[4 * pair + 2] = c.y;
            frame.bytes[4 * pair + 1] = c.u;
            frame.bytes[4 * pair + 3] = c.v;
        }
        const std::vector<uint8_t> out = converted(converter, frame, 192);
        for (int x = 0; x < 64; ++x) {
            ASSERT_NEAR(out[3 * x], c.blue, 1) << "pixel " << x;
            ASSERT_NEAR(out[3 * x + 1], c.green, 1) << "pixel " << x;
            ASSERT_NEAR(out[3 * x + 2], c.red, 1) << "pixel " << x;
        }
    }
}

namespace {

// Parses a caps string into a video info. A failure is recorded with EXPECT, since ASSERT can't be
// used in a function that returns a value. The parsed caps belong to the caller and are released
// here.
GstVideoInfo infoFor(const char* caps) {
    GstVideoInfo info;
    GstCaps* parsed = gst_caps_from_string(caps);
    EXPECT_TRUE(parsed && gst_video_info_from_caps(&info, parsed)) << caps;
    if (parsed)
        gst_caps_unref(parsed);
    return info;
}

// Converts the frame with GStreamer's own converter and returns its BGR bytes in GStreamer's
// default layout, where rows are rounded up to a multiple of four bytes.
std::vector<uint8_t> gstreamerConverted(const GstVideoInfo& in, Yuy2Frame& frame) {
    GstVideoInfo out;
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGR, frame.width, frame.height);
    std::vector<uint8_t> bgr(GST_VIDEO_INFO_SIZE(&out));
    // A copy, because the stream's info has GStreamer's default stride while randomFrame pads its
    // rows further. Without the real stride every row after the first would be read from the wrong
    // place.
    GstVideoInfo source = in;
    GST_VIDEO_INFO_PLANE_STRIDE(&source, 0) = frame.stride;
    GST_VIDEO_INFO_SIZE(&source) = frame.bytes.size();
    // Dithering would add differences that have nothing to do with the colour arithmetic. The
    // converter takes ownership of this structure, so it isn't freed here.
    GstStructure* config =
        gst_structure_new("GstVideoConverter", GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
                          GST_TYPE_VIDEO_DITHER_METHOD, GST_VIDEO_DITHER_NONE, nullptr);
    GstVideoConverter* converter = gst_video_converter_new(&source, &out, config);
    // Both buffers wrap the vectors' memory without copying it and have no release function, so
    // the vectors must outlive them. The converter's output therefore lands directly in bgr.
    GstBuffer* inBuffer =
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), frame.bytes.data(), frame.bytes.size(), 0,
                                    frame.bytes.size(), nullptr, nullptr);
    GstBuffer* outBuffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), bgr.data(), bgr.size(), 0,
                                                       bgr.size(), nullptr, nullptr);
    GstVideoFrame inFrame, outFrame;
    EXPECT_TRUE(gst_video_frame_map(&inFrame, &source, inBuffer, GST_MAP_READ));
    EXPECT_TRUE(gst_video_frame_map(&outFrame, &out, outBuffer, GST_MAP_WRITE));
    gst_video_converter_frame(converter, &inFrame, &outFrame);
    // The frames are unmapped before their buffers are given up, and both before bgr is returned.
    gst_video_frame_unmap(&outFrame);
    gst_video_frame_unmap(&inFrame);
    gst_buffer_unref(outBuffer);
    gst_buffer_unref(inBuffer);
    gst_video_converter_free(converter);
    return bgr;
}

} // namespace

// The stream's own description picks matrix, range and chroma siting as GStreamer reads them.
// GStreamer's eight-bit matrix rounds a little darker (about 1.7 steps on average), so the
// bound is loose, but a wrong matrix, siting or channel order is far outside it.
TEST(Yuy2ToBgrTest, AgreesWithGStreamersConverterOnTheStreamsDescription) {
    gst_init(nullptr, nullptr);
    // If even a plain stream is refused, there is nothing of ours to compare, so the test is
    // skipped instead of failed.
    if (!Yuy2ToBgr::forStream(infoFor("video/x-raw,format=YUY2,width=64,height=48")))
        GTEST_SKIP() << "this processor converts through GStreamer";
    // The first two name no colorimetry, so GStreamer picks it by height: BT.601 for 240 lines,
    // BT.709 for 720. The odd widths end in a half-used pair.
    const char* streams[] = {
        "video/x-raw,format=YUY2,width=320,height=240",
        "video/x-raw,format=YUY2,width=1280,height=720",
        "video/x-raw,format=YUY2,width=101,height=9,colorimetry=bt709,chroma-site=jpeg",
        "video/x-raw,format=YUY2,width=100,height=9,colorimetry=bt601,chroma-site=mpeg2",
        // Full range; the site unknown, as GStreamer leaves it beside an explicit colorimetry.
        "video/x-raw,format=YUY2,width=99,height=9,colorimetry=1:4:0:0",
        "video/x-raw,format=YUY2,width=97,height=9,colorimetry=2:3:5:1,chroma-site=cosited",
        "video/x-raw,format=YUY2,width=98,height=9,colorimetry=bt2020",
    };
    unsigned seed = 100;
    for (const char* caps : streams) {
        SCOPED_TRACE(caps);
        const GstVideoInfo info = infoFor(caps);
        const auto converter = Yuy2ToBgr::forStream(info);
        ASSERT_TRUE(converter);
        Yuy2Frame frame =
            randomFrame(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), seed++);
        // The same rounding as GStreamer's BGR rows, so that one index addresses the same byte in
        // both results: width 101 needs 303 bytes and gets 304.
        const int dstStride = (3 * frame.width + 3) / 4 * 4;
        const std::vector<uint8_t> ours = converted(*converter, frame, dstStride);
        const std::vector<uint8_t> theirs = gstreamerConverted(info, frame);
        double total = 0;
        int worst = 0;
        // Stops at the last pixel, as the padding holds the fill value in our buffer and not in
        // GStreamer's.
        for (int y = 0; y < frame.height; ++y)
            for (int i = 0; i < 3 * frame.width; ++i) {
                const int d =
                    std::abs(ours[size_t(y) * dstStride + i] - theirs[size_t(y) * dstStride + i]);
                total += d;
                worst = std::max(worst, d);
            }
        // The mean catches a small shift spread over the picture, such as 3 steps everywhere,
        // which the limit of 8 on a single byte would let through.
        EXPECT_LE(total / (3.0 * frame.width * frame.height), 2.5);
        EXPECT_LE(worst, 8);
    }
}

// Anything else is left to GStreamer.
TEST(Yuy2ToBgrTest, OnlyProgressiveYuy2WithAColourMatrixIsTaken) {
    gst_init(nullptr, nullptr);
    if (!Yuy2ToBgr::forStream(infoFor("video/x-raw,format=YUY2,width=64,height=48")))
        GTEST_SKIP() << "this processor converts through GStreamer";
    // UYVY and YVYU carry the same kind of samples in another byte order. Read as YUY2 they would
    // swap luma with chroma, or U with V, so they must be refused.
    struct Case {
        const char* caps;
        bool taken;
    } const cases[] = {
        {"video/x-raw,format=YUY2,width=63,height=47", true},
        // A camera that names its colours but not its chroma siting.
        {"video/x-raw,format=YUY2,width=64,height=48,colorimetry=2:4:5:1", true},
        {"video/x-raw,format=I420,width=64,height=48", false},
        {"video/x-raw,format=UYVY,width=64,height=48", false},
        {"video/x-raw,format=YVYU,width=64,height=48", false},
        {"video/x-raw,format=BGR,width=64,height=48", false},
        {"video/x-raw,format=YUY2,width=64,height=48,interlace-mode=interleaved", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        EXPECT_EQ(Yuy2ToBgr::forStream(infoFor(c.caps)).has_value(), c.taken);
    }
    // The same description was accepted at the top of the test, so the missing matrix alone
    // accounts for the refusal.
    GstVideoInfo noMatrix = infoFor("video/x-raw,format=YUY2,width=64,height=48");
    noMatrix.colorimetry.matrix = GST_VIDEO_COLOR_MATRIX_UNKNOWN;
    EXPECT_FALSE(Yuy2ToBgr::forStream(noMatrix));
}
