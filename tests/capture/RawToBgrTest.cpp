// Raw frames through libyuv: the same bytes from its vector and its portable code, colours as
// the formulas give them, and agreement with GStreamer's own converter.
#include "capture/RawToBgr.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <libyuv/cpu_id.h>
#include <random>
#include <set>
#include <string>
#include <vector>

using capture::RawToBgr;

namespace {

constexpr uint8_t Untouched = 0xA5;
constexpr int Padding = 7;

GstVideoInfo infoFor(const std::string& caps) {
    gst_init(nullptr, nullptr);
    GstVideoInfo info;
    gst_video_info_init(&info);
    GstCaps* parsed = gst_caps_from_string(caps.c_str());
    EXPECT_TRUE(parsed && gst_video_info_from_caps(&info, parsed)) << caps;
    if (parsed)
        gst_caps_unref(parsed);
    return info;
}

// A frame laid out as GStreamer lays it out for the caps, filled by fill(byte index).
struct RawFrame {
    GstVideoInfo info;
    std::vector<uint8_t> bytes;
};

RawFrame randomFrame(const std::string& caps, unsigned seed) {
    RawFrame frame{infoFor(caps), {}};
    frame.bytes.resize(GST_VIDEO_INFO_SIZE(&frame.info));
    std::mt19937 random(seed);
    for (uint8_t& byte : frame.bytes)
        byte = uint8_t(random());
    return frame;
}

// The picture the conversion writes, rows padded past their pixels with a marker that must
// stay where it is.
struct Converted {
    int width, height, stride;
    std::vector<uint8_t> bytes;
    uint8_t at(int x, int y, int channel) const {
        return bytes[size_t(y) * stride + 3 * x + channel];
    }
};

Converted convert(const RawToBgr& conversion, RawFrame& frame) {
    const int width = GST_VIDEO_INFO_WIDTH(&frame.info),
              height = GST_VIDEO_INFO_HEIGHT(&frame.info);
    Converted out{width, height, 3 * width + Padding, {}};
    out.bytes.assign(size_t(out.stride) * height, Untouched);
    QImage picture(out.bytes.data(), width, height, out.stride, QImage::Format_BGR888);
    GstVideoFrame mapped;
    GstBuffer* buffer =
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), frame.bytes.data(), frame.bytes.size(), 0,
                                    frame.bytes.size(), nullptr, nullptr);
    EXPECT_TRUE(gst_video_frame_map(&mapped, &frame.info, buffer, GST_MAP_READ));
    conversion.convert(mapped, picture);
    gst_video_frame_unmap(&mapped);
    gst_buffer_unref(buffer);
    EXPECT_EQ(picture.constBits(), out.bytes.data()) << "converted somewhere else";
    return out;
}

::testing::AssertionResult paddingUntouched(const Converted& c) {
    for (int y = 0; y < c.height; ++y)
        for (int i = 3 * c.width; i < c.stride; ++i)
            if (c.bytes[size_t(y) * c.stride + i] != Untouched)
                return ::testing::AssertionFailure() << "row " << y << " written past its end";
    return ::testing::AssertionSuccess();
}

// Only libyuv's portable code while it lives.
class PortableCode {
public:
    PortableCode() { libyuv::MaskCpuFlags(1); }
    ~PortableCode() { libyuv::MaskCpuFlags(-1); }
};

std::string sized(const std::string& format, int width, int height, const std::string& more = "") {
    return "video/x-raw,format=" + format + ",width=" + std::to_string(width) +
           ",height=" + std::to_string(height) + more;
}

const char* const everyFormat[] = {"YUY2", "UYVY", "YVYU", "VYUY",  "I420", "YV12", "NV12",
                                   "NV21", "Y42B", "Y444", "GRAY8", "BGR",  "RGB",  "BGRx",
                                   "BGRA", "RGBx", "RGBA", "xRGB",  "ARGB", "xBGR", "ABGR"};

} // namespace

// A colour range tuned on one machine holds on another: libyuv's vector code (SSSE3, AVX2 here;
// NEON on ARM) and its portable code give the same bytes, for every format, at widths that
// leave every kind of ragged end to the vector loops, and odd heights for the 4:2:0 formats.
TEST(RawToBgrTest, VectorAndPortableCodeGiveTheSameBytes) {
    if (!libyuv::TestCpuFlag(libyuv::kCpuHasSSSE3) && !libyuv::TestCpuFlag(libyuv::kCpuHasNEON))
        GTEST_SKIP() << "no vector code on this processor to compare with";
    unsigned seed = 1;
    for (const char* format : everyFormat)
        for (const std::string colour : {",colorimetry=bt601", ",colorimetry=bt709",
                                         ",colorimetry=1:4:0:0", ",colorimetry=bt2020"})
            for (int width : {1, 2, 3, 15, 16, 17, 31, 33, 64, 65, 127, 641})
                for (int height : {1, 2, 5}) {
                    const std::string caps = sized(format, width, height, colour);
                    SCOPED_TRACE(caps);
                    RawFrame frame = randomFrame(caps, seed++);
                    const auto conversion = RawToBgr::forStream(frame.info);
                    ASSERT_TRUE(conversion);
                    const Converted vector = convert(*conversion, frame);
                    Converted portable;
                    {
                        const PortableCode portableOnly;
                        portable = convert(*conversion, frame);
                    }
                    ASSERT_EQ(vector.bytes, portable.bytes);
                    ASSERT_TRUE(paddingUntouched(vector));
                }
}

namespace {

struct Colorimetry {
    const char* caps;
    double kr, kb;
    bool full;
};

struct Layout {
    const char* format;
    int subX, subY; // chroma subsampling
    // Packed 4:2:2: where Y, U and V sit in each four-byte pair, as V4L2 and GStreamer's own
    // packing lay them out; -1 for planar formats, read through GStreamer's description.
    int yAt = -1, uAt = -1, vAt = -1;
};

// The textbook conversion in doubles. Chroma between samples is interpolated with the sample
// taken to lie midway between its pixels, weights 3/4 and 1/4 in each subsampled direction,
// edges repeated; the last pixel of an odd width takes its own sample alone, as libyuv does.
std::vector<double> reference(const RawFrame& frame, const Colorimetry& c, const Layout& layout) {
    const GstVideoInfo& info = frame.info;
    const int width = GST_VIDEO_INFO_WIDTH(&info), height = GST_VIDEO_INFO_HEIGHT(&info);
    GstVideoFrame mapped;
    GstBuffer* buffer =
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), const_cast<uint8_t*>(frame.bytes.data()),
                                    frame.bytes.size(), 0, frame.bytes.size(), nullptr, nullptr);
    gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ);
    auto component = [&](int comp, int x, int y) {
        if (layout.yAt >= 0) {
            const auto* row = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0)) +
                              y * GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
            return double(comp == 0 ? row[2 * x + layout.yAt]
                                    : row[4 * x + (comp == 1 ? layout.uAt : layout.vAt)]);
        }
        const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&mapped, comp));
        const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&mapped, comp);
        const int step = GST_VIDEO_FRAME_COMP_PSTRIDE(&mapped, comp);
        return double(data[y * stride + x * step]);
    };
    const int chromaWidth = (width + layout.subX - 1) / layout.subX;
    const int chromaHeight = (height + layout.subY - 1) / layout.subY;
    // Neighbouring samples and their weights for a pixel along one direction.
    auto taps = [](int pixel, int pixels, int sub, int samples, int& near, int& far,
                   double& wNear) {
        near = pixel / sub;
        if (sub == 1 || (pixel == pixels - 1 && pixels % 2 == 1)) {
            far = near;
            wNear = 1;
            return;
        }
        far = std::clamp(pixel % 2 == 0 ? near - 1 : near + 1, 0, samples - 1);
        wNear = 0.75;
    };
    auto chroma = [&](int comp, int x, int y) {
        int nx, fx, ny, fy;
        double wx, wy;
        taps(x, width, layout.subX, chromaWidth, nx, fx, wx);
        taps(y, 0, layout.subY, chromaHeight, ny, fy, wy);
        return wx * wy * component(comp, nx, ny) + (1 - wx) * wy * component(comp, fx, ny) +
               wx * (1 - wy) * component(comp, nx, fy) +
               (1 - wx) * (1 - wy) * component(comp, fx, fy);
    };
    std::vector<double> out;
    const double kg = 1 - c.kr - c.kb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double luma = c.full ? component(0, x, y) : (component(0, x, y) - 16) * 255 / 219;
            const double scale = c.full ? 255.0 / 255 : 255.0 / 224;
            const double u = (chroma(1, x, y) - 128) * scale, v = (chroma(2, x, y) - 128) * scale;
            const double red = luma + 2 * (1 - c.kr) * v;
            const double blue = luma + 2 * (1 - c.kb) * u;
            const double green = (luma - c.kr * red - c.kb * blue) / kg;
            // libyuv keeps its chroma factors in signed bytes with six fractional bits, so the
            // blue factor of limited-range BT.709 and BT.2020 (2.11 and 2.14) is held at 2.
            const double heldBlue = luma + std::min(2 * (1 - c.kb) * scale, 2.0) * (u / scale);
            for (double value : {heldBlue, green, red})
                out.push_back(std::clamp(value, 0.0, 255.0));
        }
    gst_video_frame_unmap(&mapped);
    gst_buffer_unref(buffer);
    return out;
}

} // namespace

// Matrix and range come from the caps, chroma is interpolated between its samples. libyuv works
// in fixed point (six fractional bits in its chroma factors), so a byte may stand two and a half
// steps from the exact value (2.1 seen); a wrong matrix, range, chroma place or channel order
// puts random frames tens of steps off.
TEST(RawToBgrTest, YuvFramesFollowTheColourFormulas) {
    const Colorimetry colorimetries[] = {
        {",colorimetry=bt601", 0.299, 0.114, false},
        {",colorimetry=bt709", 0.2126, 0.0722, false},
        {",colorimetry=bt2020", 0.2627, 0.0593, false},
        {",colorimetry=1:4:0:0", 0.299, 0.114, true},
        {",colorimetry=1:3:5:1", 0.2126, 0.0722, true},
        // Named neither: BT.601, limited, as webcams send.
        {"", 0.299, 0.114, false},
    };
    const Layout layouts[] = {
        {"YUY2", 2, 1, 0, 1, 3}, {"UYVY", 2, 1, 1, 0, 2}, {"YVYU", 2, 1, 0, 3, 1},
        {"VYUY", 2, 1, 1, 2, 0}, {"I420", 2, 2},          {"YV12", 2, 2},
        {"NV12", 2, 2},          {"NV21", 2, 2},          {"Y42B", 2, 1},
        {"Y444", 1, 1},
    };
    unsigned seed = 500;
    for (const Colorimetry& colorimetry : colorimetries)
        for (const Layout& layout : layouts)
            for (auto [width, height] : {std::pair{1, 1}, {6, 8}, {33, 7}, {100, 4}}) {
                const std::string caps = sized(layout.format, width, height, colorimetry.caps);
                SCOPED_TRACE(caps);
                RawFrame frame = randomFrame(caps, seed++);
                const auto conversion = RawToBgr::forStream(frame.info);
                ASSERT_TRUE(conversion);
                const Converted ours = convert(*conversion, frame);
                const std::vector<double> expected = reference(frame, colorimetry, layout);
                double worst = 0;
                for (int y = 0; y < ours.height; ++y)
                    for (int x = 0; x < ours.width; ++x)
                        for (int channel = 0; channel < 3; ++channel)
                            worst = std::max(
                                worst,
                                std::abs(ours.at(x, y, channel) -
                                         expected[(size_t(y) * ours.width + x) * 3 + channel]));
                EXPECT_LE(worst, 2.5);
            }
}

// Pure colours of limited-range BT.601 land where they should.
TEST(RawToBgrTest, KnownColoursComeOutWithinTwoSteps) {
    struct Case {
        uint8_t y, u, v;
        int blue, green, red;
    } const cases[] = {
        {16, 128, 128, 0, 0, 0},     {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
        {81, 90, 240, 0, 0, 255},    {145, 54, 34, 0, 255, 0},       {41, 240, 110, 255, 0, 0},
        {210, 16, 146, 0, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Y " + std::to_string(c.y) + " U " + std::to_string(c.u) + " V " +
                     std::to_string(c.v));
        RawFrame frame = randomFrame(sized("YUY2", 64, 2, ",colorimetry=bt601"), 0);
        for (size_t i = 0; i < frame.bytes.size(); i += 4) {
            frame.bytes[i] = frame.bytes[i + 2] = c.y;
            frame.bytes[i + 1] = c.u;
            frame.bytes[i + 3] = c.v;
        }
        const Converted out = convert(*RawToBgr::forStream(frame.info), frame);
        for (int x = 0; x < out.width; ++x) {
            ASSERT_NEAR(out.at(x, 1, 0), c.blue, 2) << "pixel " << x;
            ASSERT_NEAR(out.at(x, 1, 1), c.green, 2) << "pixel " << x;
            ASSERT_NEAR(out.at(x, 1, 2), c.red, 2) << "pixel " << x;
        }
    }
}

// Formats that only order their bytes differently are copied exactly; grey is its luma.
TEST(RawToBgrTest, RgbFormatsAndGreyAreCopiedExactly) {
    struct Case {
        const char* format;
        int bytesPerPixel, red, green, blue;
    } const cases[] = {
        {"BGR", 3, 2, 1, 0},  {"RGB", 3, 0, 1, 2},  {"BGRx", 4, 2, 1, 0},  {"BGRA", 4, 2, 1, 0},
        {"RGBx", 4, 0, 1, 2}, {"RGBA", 4, 0, 1, 2}, {"xRGB", 4, 1, 2, 3},  {"ARGB", 4, 1, 2, 3},
        {"xBGR", 4, 3, 2, 1}, {"ABGR", 4, 3, 2, 1}, {"GRAY8", 1, 0, 0, 0},
    };
    unsigned seed = 900;
    for (const Case& c : cases)
        for (int width : {1, 5, 37}) {
            const std::string caps = sized(c.format, width, 3);
            SCOPED_TRACE(caps);
            RawFrame frame = randomFrame(caps, seed++);
            const Converted out = convert(*RawToBgr::forStream(frame.info), frame);
            const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&frame.info, 0);
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    const uint8_t* pixel = frame.bytes.data() + y * stride + x * c.bytesPerPixel;
                    ASSERT_EQ(out.at(x, y, 0), pixel[c.blue]) << x << "," << y;
                    ASSERT_EQ(out.at(x, y, 1), pixel[c.green]) << x << "," << y;
                    ASSERT_EQ(out.at(x, y, 2), pixel[c.red]) << x << "," << y;
                }
            EXPECT_TRUE(paddingUntouched(out));
        }
}

namespace {

std::vector<uint8_t> gstreamerConverted(RawFrame& frame) {
    GstVideoInfo out;
    gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGR, GST_VIDEO_INFO_WIDTH(&frame.info),
                              GST_VIDEO_INFO_HEIGHT(&frame.info));
    std::vector<uint8_t> bgr(GST_VIDEO_INFO_SIZE(&out));
    GstStructure* config =
        gst_structure_new("GstVideoConverter", GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
                          GST_TYPE_VIDEO_DITHER_METHOD, GST_VIDEO_DITHER_NONE, nullptr);
    GstVideoConverter* converter = gst_video_converter_new(&frame.info, &out, config);
    GstBuffer* inBuffer =
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), frame.bytes.data(), frame.bytes.size(), 0,
                                    frame.bytes.size(), nullptr, nullptr);
    GstBuffer* outBuffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), bgr.data(), bgr.size(), 0,
                                                       bgr.size(), nullptr, nullptr);
    GstVideoFrame inFrame, outFrame;
    EXPECT_TRUE(gst_video_frame_map(&inFrame, &frame.info, inBuffer, GST_MAP_READ));
    EXPECT_TRUE(gst_video_frame_map(&outFrame, &out, outBuffer, GST_MAP_WRITE));
    gst_video_converter_frame(converter, &inFrame, &outFrame);
    gst_video_frame_unmap(&outFrame);
    gst_video_frame_unmap(&inFrame);
    gst_buffer_unref(outBuffer);
    gst_buffer_unref(inBuffer);
    gst_video_converter_free(converter);
    return bgr;
}

} // namespace

// GStreamer's converter, which did this before, reads the same caps the same way: a picture
// and the colour ranges tuned on it look as they did. Smooth frames, as cameras send; the two
// place chroma and round a little differently (GStreamer's eight-bit matrix comes out about two
// steps darker), which random detail would magnify.
TEST(RawToBgrTest, AgreesWithGStreamersConverter) {
    const char* streams[] = {
        "video/x-raw,format=YUY2,width=320,height=240",
        "video/x-raw,format=YUY2,width=1280,height=720",
        "video/x-raw,format=UYVY,width=161,height=120,colorimetry=bt709",
        "video/x-raw,format=I420,width=320,height=240,colorimetry=bt601",
        "video/x-raw,format=NV12,width=640,height=480,colorimetry=1:4:0:0",
        "video/x-raw,format=Y444,width=133,height=99,colorimetry=bt2020",
    };
    for (const char* caps : streams) {
        SCOPED_TRACE(caps);
        RawFrame frame = randomFrame(caps, 0);
        // Gentle gradients in every plane.
        GstVideoFrame mapped;
        GstBuffer* buffer =
            gst_buffer_new_wrapped_full(GstMemoryFlags(0), frame.bytes.data(), frame.bytes.size(),
                                        0, frame.bytes.size(), nullptr, nullptr);
        ASSERT_TRUE(gst_video_frame_map(&mapped, &frame.info, buffer, GST_MAP_WRITE));
        for (guint comp = 0; comp < GST_VIDEO_FRAME_N_COMPONENTS(&mapped); ++comp) {
            auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&mapped, comp));
            const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&mapped, comp);
            const int step = GST_VIDEO_FRAME_COMP_PSTRIDE(&mapped, comp);
            for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(&mapped, comp); ++y)
                for (int x = 0; x < GST_VIDEO_FRAME_COMP_WIDTH(&mapped, comp); ++x)
                    data[y * stride + x * step] =
                        uint8_t(50 + x * 90 / GST_VIDEO_FRAME_COMP_WIDTH(&mapped, comp) +
                                y * 60 / GST_VIDEO_FRAME_COMP_HEIGHT(&mapped, comp) + comp * 25);
        }
        gst_video_frame_unmap(&mapped);
        gst_buffer_unref(buffer);

        const auto conversion = RawToBgr::forStream(frame.info);
        ASSERT_TRUE(conversion);
        const Converted ours = convert(*conversion, frame);
        const std::vector<uint8_t> theirs = gstreamerConverted(frame);
        const int theirStride = (3 * ours.width + 3) / 4 * 4;
        double total = 0;
        int worst = 0;
        for (int y = 0; y < ours.height; ++y)
            for (int x = 0; x < ours.width; ++x)
                for (int channel = 0; channel < 3; ++channel) {
                    const int d = std::abs(ours.at(x, y, channel) -
                                           theirs[size_t(y) * theirStride + 3 * x + channel]);
                    total += d;
                    worst = std::max(worst, d);
                }
        EXPECT_LE(total / (3.0 * ours.width * ours.height), 2.5);
        EXPECT_LE(worst, 8);
    }
}

// The sink asks for the formats listed, so every one of them must convert, and nothing else.
TEST(RawToBgrTest, TakesTheFormatsItListsAndNoOthers) {
    gst_init(nullptr, nullptr);
    GstCaps* listed = gst_caps_from_string(
        (std::string("video/x-raw,format=(string)") + RawToBgr::formats()).c_str());
    ASSERT_TRUE(listed);
    const GValue* formats = gst_structure_get_value(gst_caps_get_structure(listed, 0), "format");
    ASSERT_TRUE(formats && GST_VALUE_HOLDS_LIST(formats));
    std::set<std::string> names;
    for (guint i = 0; i < gst_value_list_get_size(formats); ++i)
        names.insert(g_value_get_string(gst_value_list_get_value(formats, i)));
    gst_caps_unref(listed);
    EXPECT_EQ(names, std::set<std::string>(std::begin(everyFormat), std::end(everyFormat)));
    for (const std::string& format : names) {
        SCOPED_TRACE(format);
        EXPECT_TRUE(RawToBgr::forStream(infoFor(sized(format, 8, 8))));
    }
    for (const char* format : {"v210", "I420_10LE", "NV16", "RGB16", "AYUV", "GRAY16_LE"}) {
        SCOPED_TRACE(format);
        EXPECT_FALSE(RawToBgr::forStream(infoFor(sized(format, 8, 8))));
    }
}
