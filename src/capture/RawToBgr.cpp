/*
 * Turns raw GStreamer frames into 24-bit blue-green-red pixels with libyuv. A converter is made
 * once for a stream's format and colorimetry, and each frame then goes through one switch on that
 * format. Rects take the same path: a frame structure is made whose planes point at a part of the
 * picture, or at several parts gathered side by side, and the whole-frame conversion runs on it
 * before the margins are cut off. The converter itself isn't changed by converting; the buffers
 * kept between calls belong to the calling thread.
 */
#include "capture/RawToBgr.h"

#include <algorithm>
#include <cstring>
#include <libyuv.h>
#include <vector>

namespace capture {
namespace {

// Packed formats are unpacked a few rows at a time, so the rows in between stay in the cache.
constexpr int StripRows = 16;

// Calls step with the first row and the row count of each strip, the last one shorter where the
// height doesn't divide: 40 rows give (0, 16), (16, 16) and (32, 8).
template <typename Step> void inStrips(int height, Step step) {
    for (int top = 0; top < height; top += StripRows)
        step(top, std::min(StripRows, height - top));
}

// The start of the plane's memory, which is what libyuv wants for packed pixels. A component's own
// pointer would be moved on to that component's first byte, as to the second byte of UYVY for
// luma.
const uint8_t* plane(const GstVideoFrame& f, int i) {
    return static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&f, i));
}
int stride(const GstVideoFrame& f, int i) { return GST_VIDEO_FRAME_PLANE_STRIDE(&f, i); }
// By component, so that planar formats with U and V in either order read alike.
const uint8_t* comp(const GstVideoFrame& f, int c) {
    return static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&f, c));
}
int compStride(const GstVideoFrame& f, int c) { return GST_VIDEO_FRAME_COMP_STRIDE(&f, c); }

// YUY2 and its relatives: 4:2:2 in pairs of pixels, unpacked to planes, then converted with the
// chroma interpolated between the pairs.
using Unpack422 = int (*)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, uint8_t*, int, int,
                          int);

// With vFirst the unpacker's two chroma outputs trade places, so one libyuv function serves both
// orders: YVYU is read as if it were YUY2, and what is taken for U lands in v. Strips do no harm
// to the chroma here, as 4:2:2 has a chroma row for every picture row and is interpolated only
// sideways.
void packed422(const GstVideoFrame& f, Unpack422 unpack, bool vFirst, const YuvConstants* matrix,
               uint8_t* dst, int dstStride, int width, int height) {
    // Rounded up, as an odd last pixel still has chroma: 5 pixels need 3 samples.
    const int chromaWidth = (width + 1) / 2;
    std::vector<uint8_t> y(size_t(width) * StripRows), u(size_t(chromaWidth) * StripRows),
        v(size_t(chromaWidth) * StripRows);
    uint8_t* first = vFirst ? v.data() : u.data();
    uint8_t* second = vFirst ? u.data() : v.data();
    inStrips(height, [&](int top, int rows) {
        unpack(plane(f, 0) + ptrdiff_t(top) * stride(f, 0), stride(f, 0), y.data(), width, first,
               chromaWidth, second, chromaWidth, width, rows);
        libyuv::I422ToRGB24MatrixFilter(y.data(), width, u.data(), chromaWidth, v.data(),
                                        chromaWidth, dst + ptrdiff_t(top) * dstStride, dstStride,
                                        matrix, width, rows, libyuv::kFilterBilinear);
    });
}

// Four bytes a pixel in another order: to libyuv's blue-green-red-alpha first, then packed.
using ToArgb = int (*)(const uint8_t*, int, uint8_t*, int, int, int);

// The detour through a strip of four-byte pixels is for orders that have the unused or alpha byte
// first. That byte is dropped in the second step, not blended.
void reordered32(const GstVideoFrame& f, ToArgb toArgb, uint8_t* dst, int dstStride, int width,
                 int height) {
    std::vector<uint8_t> argb(size_t(width) * 4 * StripRows);
    inStrips(height, [&](int top, int rows) {
        toArgb(plane(f, 0) + ptrdiff_t(top) * stride(f, 0), stride(f, 0), argb.data(), width * 4,
               width, rows);
        libyuv::ARGBToRGB24(argb.data(), width * 4, dst + ptrdiff_t(top) * dstStride, dstStride,
                            width, rows);
    });
}

// Only a range given as 0 to 255 counts as full; an unknown one is taken as limited. A matrix that
// isn't listed, an unknown one included, falls to BT.601, whose full-range constants libyuv calls
// JPEG.
const YuvConstants* matrixFor(const GstVideoColorimetry& colorimetry) {
    const bool full = colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    switch (colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    default:
        return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    }
}

// Both the list offered by formats() and the check in forStream() come from this table. A format
// added here needs its case in convert() too, else its frames would be accepted and the picture
// left unwritten.
constexpr GstVideoFormat Handled[] = {
    GST_VIDEO_FORMAT_YUY2, GST_VIDEO_FORMAT_UYVY, GST_VIDEO_FORMAT_YVYU, GST_VIDEO_FORMAT_VYUY,
    GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_YV12, GST_VIDEO_FORMAT_NV12, GST_VIDEO_FORMAT_NV21,
    GST_VIDEO_FORMAT_Y42B, GST_VIDEO_FORMAT_Y444, GST_VIDEO_FORMAT_GRAY8, GST_VIDEO_FORMAT_BGR,
    GST_VIDEO_FORMAT_RGB,  GST_VIDEO_FORMAT_BGRx, GST_VIDEO_FORMAT_BGRA, GST_VIDEO_FORMAT_RGBx,
    GST_VIDEO_FORMAT_RGBA, GST_VIDEO_FORMAT_xRGB, GST_VIDEO_FORMAT_ARGB, GST_VIDEO_FORMAT_xBGR,
    GST_VIDEO_FORMAT_ABGR,
};

} // namespace

// A list in GStreamer's caps syntax, like "{ YUY2, UYVY, ... }". It is built once and kept in a
// static, so the pointer stays good after the return.
const char* RawToBgr::formats() {
    static const QByteArray list = [] {
        QByteArrayList names;
        for (GstVideoFormat format : Handled)
            names << gst_video_format_to_string(format);
        return "{ " + names.join(", ") + " }";
    }();
    return list.constData();
}

std::optional<RawToBgr> RawToBgr::forStream(const GstVideoInfo& info) {
    const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
    if (std::find(std::begin(Handled), std::end(Handled), format) == std::end(Handled) ||
        GST_VIDEO_INFO_WIDTH(&info) < 1 || GST_VIDEO_INFO_HEIGHT(&info) < 1)
        return std::nullopt;
    // Grey is luma alone, passed on as it is.
    const YuvConstants* matrix = format == GST_VIDEO_FORMAT_GRAY8 ? &libyuv::kYuvJPEGConstants
                                                                  : matrixFor(info.colorimetry);
    // The matrix is a pointer to one of libyuv's own constant tables, so there is nothing to free.
    return RawToBgr(format, matrix);
}

// The picture must already be BGR888 and at least as large as the frame: nothing here allocates or
// checks it. The case is chosen by the format the converter was made for, not by the frame's, so
// both must agree.
void RawToBgr::convert(const GstVideoFrame& f, QImage& picture) const {
    const int width = GST_VIDEO_FRAME_WIDTH(&f);
    const int height = GST_VIDEO_FRAME_HEIGHT(&f);
    uint8_t* dst = picture.bits();
    // QImage pads its lines to four bytes, so this can be more than three bytes a pixel: 16 for a
    // width of 5, not 15.
    const int dstStride = int(picture.bytesPerLine());
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    using namespace libyuv;

    switch (format_) {
    case GST_VIDEO_FORMAT_YUY2:
        packed422(f, YUY2ToI422, false, matrix_, dst, dstStride, width, height);
        break;
    case GST_VIDEO_FORMAT_YVYU:
        packed422(f, YUY2ToI422, true, matrix_, dst, dstStride, width, height);
        break;
    case GST_VIDEO_FORMAT_UYVY:
        packed422(f, UYVYToI422, false, matrix_, dst, dstStride, width, height);
        break;
    case GST_VIDEO_FORMAT_VYUY:
        packed422(f, UYVYToI422, true, matrix_, dst, dstStride, width, height);
        break;
    case GST_VIDEO_FORMAT_I420:
    case GST_VIDEO_FORMAT_YV12:
        // No strips for 4:2:0: its chroma is interpolated between rows as well, and a cut would
        // show where a strip has no neighbour to blend with.
        I420ToRGB24MatrixFilter(comp(f, 0), compStride(f, 0), comp(f, 1), compStride(f, 1),
                                comp(f, 2), compStride(f, 2), dst, dstStride, matrix_, width,
                                height, kFilterBilinear);
        break;
    case GST_VIDEO_FORMAT_NV12:
    case GST_VIDEO_FORMAT_NV21: {
        // Split into planes first, so the chroma is interpolated as for the other 4:2:0 frames.
        std::vector<uint8_t> u(size_t(chromaWidth) * chromaHeight),
            v(size_t(chromaWidth) * chromaHeight);
        const bool vFirst = format_ == GST_VIDEO_FORMAT_NV21;
        // Width here counts pairs of U and V, not bytes. NV21 stores V first, so its outputs are
        // swapped.
        SplitUVPlane(plane(f, 1), stride(f, 1), vFirst ? v.data() : u.data(), chromaWidth,
                     vFirst ? u.data() : v.data(), chromaWidth, chromaWidth, chromaHeight);
        I420ToRGB24MatrixFilter(plane(f, 0), stride(f, 0), u.data(), chromaWidth, v.data(),
                                chromaWidth, dst, dstStride, matrix_, width, height,
                                kFilterBilinear);
        break;
    }
    case GST_VIDEO_FORMAT_Y42B:
        I422ToRGB24MatrixFilter(comp(f, 0), compStride(f, 0), comp(f, 1), compStride(f, 1),
                                comp(f, 2), compStride(f, 2), dst, dstStride, matrix_, width,
                                height, kFilterBilinear);
        break;
    case GST_VIDEO_FORMAT_Y444:
        // Every pixel has its own chroma, so there is nothing to interpolate and no filter to
        // choose.
        I444ToRGB24Matrix(comp(f, 0), compStride(f, 0), comp(f, 1), compStride(f, 1), comp(f, 2),
                          compStride(f, 2), dst, dstStride, matrix_, width, height);
        break;
    case GST_VIDEO_FORMAT_GRAY8: {
        // Grey goes through four-byte pixels as well, a strip at a time, with the luma repeated in
        // blue, green and red.
        std::vector<uint8_t> argb(size_t(width) * 4 * StripRows);
        inStrips(height, [&](int top, int rows) {
            I400ToARGBMatrix(plane(f, 0) + ptrdiff_t(top) * stride(f, 0), stride(f, 0),
                             argb.data(), width * 4, matrix_, width, rows);
            ARGBToRGB24(argb.data(), width * 4, dst + ptrdiff_t(top) * dstStride, dstStride, width,
                        rows);
        });
        break;
    }
    case GST_VIDEO_FORMAT_BGR:
        // Already in the right order, so the rows are only copied; the width is in bytes, as for a
        // plane of single bytes.
        CopyPlane(plane(f, 0), stride(f, 0), dst, dstStride, width * 3, height);
        break;
    case GST_VIDEO_FORMAT_RGB:
        // RAW is libyuv's name for red, green, blue in memory, and RGB24 for blue, green, red.
        RAWToRGB24(plane(f, 0), stride(f, 0), dst, dstStride, width, height);
        break;
    // libyuv names four-byte pixels by the order of a little-endian word: its ARGB is blue,
    // green, red, alpha in memory.
    case GST_VIDEO_FORMAT_BGRx:
    case GST_VIDEO_FORMAT_BGRA:
        ARGBToRGB24(plane(f, 0), stride(f, 0), dst, dstStride, width, height);
        break;
    case GST_VIDEO_FORMAT_RGBx:
    case GST_VIDEO_FORMAT_RGBA:
        // Swapping the outer two of red, green, blue turns them into blue, green, red.
        ARGBToRAW(plane(f, 0), stride(f, 0), dst, dstStride, width, height);
        break;
    case GST_VIDEO_FORMAT_xRGB:
    case GST_VIDEO_FORMAT_ARGB:
        // By the same naming, libyuv's BGRA is alpha, red, green, blue in memory: GStreamer's
        // ARGB. Its RGBA is likewise GStreamer's ABGR below.
        reordered32(f, BGRAToARGB, dst, dstStride, width, height);
        break;
    case GST_VIDEO_FORMAT_xBGR:
    case GST_VIDEO_FORMAT_ABGR:
        reordered32(f, RGBAToARGB, dst, dstStride, width, height);
        break;
    default:
        break;
    }
}

namespace {

// The part of the frame converted for a rect: on whole pairs of pixels, with a pair beyond the
// rect on every side, so that the rect's own chroma is interpolated as in the whole frame.
QRect partFor(const QRect& rect, int width, int height) {
    // Clearing the lowest bit rounds down to an even column or row, where a chroma sample begins.
    // For columns 5 to 8, left is 3 rounded down to 2, and right is 12, one past the end as
    // QRect::right() is the last column itself: columns 2 to 11 are converted. At the frame's
    // edges the margin is cut off.
    const int left = std::max(0, (rect.left() - 2) & ~1), top = std::max(0, (rect.top() - 2) & ~1);
    const int right = std::min(width, (rect.right() + 4) & ~1);
    const int bottom = std::min(height, (rect.bottom() + 4) & ~1);
    return QRect(left, top, right - left, bottom - top);
}

// Copies what each plane holds of part of frame f to column `at` of frame to.
void copyPart(const GstVideoFrame& f, const QRect& part, GstVideoFrame& to, int at) {
    const GstVideoFormatInfo* info = f.info.finfo;
    for (guint p = 0; p < GST_VIDEO_FORMAT_INFO_N_PLANES(info); ++p)
        for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info); ++c) {
            // The first component found in a plane stands for the whole plane, hence the break:
            // its subsampling and pixel stride give the plane's offsets. In NV12's second plane a
            // step of 2 bytes covers U and V together, so a part 8 pixels wide takes 4 * 2 = 8
            // bytes a row.
            if (GST_VIDEO_FORMAT_INFO_PLANE(info, c) != p)
                continue;
            const int pstride = GST_VIDEO_FORMAT_INFO_PSTRIDE(info, c);
            const uint8_t* from =
                static_cast<const uint8_t*>(f.data[p]) +
                ptrdiff_t(GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(info, c, part.top())) *
                    stride(f, int(p)) +
                ptrdiff_t(GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(info, c, part.left())) * pstride;
            uint8_t* into = static_cast<uint8_t*>(to.data[p]) +
                            ptrdiff_t(GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(info, c, at)) * pstride;
            const int bytes = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(info, c, part.width()) * pstride;
            const int rows = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(info, c, part.height());
            for (int r = 0; r < rows; ++r)
                std::memcpy(into + ptrdiff_t(r) * stride(to, int(p)),
                            from + ptrdiff_t(r) * stride(f, int(p)), size_t(bytes));
            break;
        }
}

} // namespace

// Writes the rect's rows to bgr without padding, 3 * width bytes each, so bgr needs room for 3 *
// width * height. The rect must lie within the frame.
void RawToBgr::convertRect(const GstVideoFrame& f, const QRect& rect, uint8_t* bgr) const {
    const QRect part = partFor(rect, GST_VIDEO_FRAME_WIDTH(&f), GST_VIDEO_FRAME_HEIGHT(&f));
    // A view of the frame that starts at the part's corner: the same planes, moved on.
    GstVideoFrame view = f;
    // Only the size shrinks. The strides stay the full frame's, as the rows still lie that far
    // apart in its memory, and f must stay mapped while the view is used.
    view.info.width = part.width();
    view.info.height = part.height();
    const GstVideoFormatInfo* info = f.info.finfo;
    for (guint p = 0; p < GST_VIDEO_FORMAT_INFO_N_PLANES(info); ++p)
        for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(info); ++c) {
            if (GST_VIDEO_FORMAT_INFO_PLANE(info, c) != p)
                continue;
            // For I420 and a part at column 2, row 4, luma moves on by 4 strides and 2 bytes, and
            // each chroma plane by 2 strides and 1 byte.
            const ptrdiff_t offset =
                ptrdiff_t(GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(info, c, part.top())) *
                    stride(f, int(p)) +
                ptrdiff_t(GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(info, c, part.left())) *
                    GST_VIDEO_FORMAT_INFO_PSTRIDE(info, c);
            view.data[p] = static_cast<uint8_t*>(f.data[p]) + offset;
            break;
        }
    QImage converted(part.size(), QImage::Format_BGR888);
    convert(view, converted);
    // Leaves out the margin: a rect at column 5 in a part from column 2 starts 3 pixels, or 9
    // bytes, into the line.
    for (int y = 0; y < rect.height(); ++y)
        std::copy_n(converted.constScanLine(rect.top() - part.top() + y) +
                        3 * (rect.left() - part.left()),
                    3 * rect.width(), bgr + 3 * ptrdiff_t(y) * rect.width());
}

// One conversion for all the rects instead of one each. rects and bgr go by the same index, and
// each target is filled without padding, as in convertRect().
void RawToBgr::convertRects(const GstVideoFrame& f, const std::vector<QRect>& rects,
                            const std::vector<uint8_t*>& bgr) const {
    const int width = GST_VIDEO_FRAME_WIDTH(&f), height = GST_VIDEO_FRAME_HEIGHT(&f);
    std::vector<QRect> parts;
    std::vector<int> at;
    int total = 0, tallest = 0;
    for (const QRect& rect : rects) {
        parts.push_back(partFor(rect, width, height));
        // Each part starts where the one before ended: widths of 10 and 8 give columns 0 and 10
        // and a total of 18.
        at.push_back(total);
        total += parts.back().width();
        tallest = std::max(tallest, parts.back().height());
    }
    if (total == 0)
        return;
    // The small frame the parts are gathered into, laid out as GStreamer lays out the format.
    GstVideoInfo gatheredInfo;
    gst_video_info_set_format(&gatheredInfo, GST_VIDEO_INFO_FORMAT(&f.info), total, tallest);
    // Kept for each thread, so that repeated calls reuse the memory and calls on different threads
    // don't share it. It is zeroed each time, as parts shorter than the tallest leave rows
    // unfilled below them.
    thread_local std::vector<uint8_t> bytes;
    bytes.assign(GST_VIDEO_INFO_SIZE(&gatheredInfo), 0);
    GstVideoFrame gathered = f;
    // The layout is replaced whole, since the strides here are the small frame's own. The
    // colorimetry set with it doesn't matter: convert() uses the matrix chosen for the stream.
    gathered.info = gatheredInfo;
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&gatheredInfo); ++p)
        gathered.data[p] = bytes.data() + GST_VIDEO_INFO_PLANE_OFFSET(&gatheredInfo, p);
    for (size_t i = 0; i < parts.size(); ++i)
        copyPart(f, parts[i], gathered, at[i]);
    thread_local QImage converted;
    // Old pixels in a reused picture are no concern, as convert() writes all of it.
    if (converted.width() != total || converted.height() != tallest)
        converted = QImage(total, tallest, QImage::Format_BGR888);
    convert(gathered, converted);
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRect& rect = rects[i];
        // The rect's column in the gathered picture is its part's start plus its place within the
        // part: with a start of 10, a rect at 5 and a part from 2, it is column 13, byte 39.
        for (int y = 0; y < rect.height(); ++y)
            std::copy_n(converted.constScanLine(rect.top() - parts[i].top() + y) +
                            3 * (at[i] + rect.left() - parts[i].left()),
                        3 * rect.width(), bgr[i] + 3 * ptrdiff_t(y) * rect.width());
    }
}

} // namespace capture
