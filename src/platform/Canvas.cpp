/*
 * Keeps a picture in memory as 32-bit pixels and lets callers read, draw on and enlarge it. Single
 * colours cross the interface with red in the low byte and are swapped on the way in and out,
 * while whole pictures are copied row by row. A call that alters pixels reports the touched
 * rectangle last, so the callback finds the new pixels in place.
 */
#include "platform/Canvas.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Alpha is dropped, so 0xFF112233 becomes 0x00332211 and no real pixel can equal Outside.
uint32_t toBgr(QRgb argb) {
    return (argb & 0x00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

QRgb toArgb(uint32_t bgr) {
    return 0xFF000000u | (bgr & 0x00FF00u) | ((bgr >> 16) & 0xFFu) | ((bgr & 0xFFu) << 16);
}

} // namespace

// An empty size is raised to 1 by 1, since a QImage without area is null.
Canvas::Canvas(QSize size, QColor background)
    : image_(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32), background_(background.rgb()) {
    image_.fill(background_);
}

uint32_t Canvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return Outside;
    return toBgr(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void Canvas::setPixel(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return;
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = toArgb(colour);
    changed(QRect(x, y, 1, 1));
}

void Canvas::draw(const QImage& picture) {
    if (picture.isNull())
        return;
    const int w = std::min(picture.width(), image_.width());
    const int h = std::min(picture.height(), image_.height());
    // Only the part that shows is converted.
    const bool whole = picture.width() == w && picture.height() == h;
    // The row copy below needs both sides in the same 32-bit layout; a picture already in RGB32 is
    // used as it is.
    const QImage rgb = picture.format() == QImage::Format_RGB32 ? picture
                       : whole ? picture.convertToFormat(QImage::Format_RGB32)
                               : picture.copy(0, 0, w, h).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(image_.scanLine(y), rgb.constScanLine(y), size_t(w) * sizeof(QRgb));
    changed(QRect(0, 0, w, h));
}

void Canvas::drawBgrRows(int top, int count, int width, const uchar* first, qsizetype stride) {
    const int w = std::min(width, image_.width());
    for (int i = 0; i < count; ++i) {
        const int y = top + i;
        if (y < 0 || y >= image_.height())
            continue;
        // Skipped rows still count in i: with top at -2, canvas row 0 takes the data at first + 2
        // * stride.
        const uchar* row = first + i * stride;
        auto* out = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    changed(QRect(0, top, w, count).intersected(image_.rect()));
}

void Canvas::cover(QSize size) {
    // Takes the larger of each side: 100x80 asked to cover 60x120 becomes 100x120.
    const QSize grown = image_.size().expandedTo(size);
    if (grown == image_.size())
        return;
    QImage bigger(grown, QImage::Format_RGB32);
    bigger.fill(background_);
    for (int y = 0; y < image_.height(); ++y)
        std::memcpy(bigger.scanLine(y), image_.constScanLine(y),
                    size_t(image_.width()) * sizeof(QRgb));
    image_ = std::move(bigger);
    changed(image_.rect());
}

} // namespace platform
