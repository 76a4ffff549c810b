/*
 * Keeps the user's band in four plain integers, which chooseBand writes together and chosenBand
 * reads back as a rectangle. The blocks' places give a fallback band and a scale. inMetres takes
 * such a scale, and without one leaves both its values unset.
 */
#include "stitch/Band.h"

#include <algorithm>
#include <cstdlib>

namespace stitch {

int32_t bandLeft = 0, bandTop = 0, bandWidth = 0, bandHeight = 0;

QRect chosenBand() {
    if (bandWidth <= 0 || bandHeight <= 0)
        return {};
    return QRect(bandLeft, bandTop, bandWidth, bandHeight);
}

void chooseBand(const QRect& band) {
    if (band.isEmpty()) {
        bandLeft = bandTop = bandWidth = bandHeight = 0;
        return;
    }
    bandLeft = band.left();
    bandTop = band.top();
    bandWidth = band.width();
    bandHeight = band.height();
}

QRect defaultBand(QPoint block1, QPoint block2, int blockSize, QSize picture) {
    const int apart = std::abs(block2.x() - block1.x());
    const int left = std::min(block1.x(), block2.x()) - apart / 2;
    // QRect's corner points are inclusive, hence the - 1. Blocks of 20 at x 100 and 300, both at y
    // 200, are 200 apart: columns 0 to 419 and rows 80 to 269 before clipping.
    const int right = std::max(block1.x(), block2.x()) + blockSize - 1 + apart / 2;
    const int top = std::min(block1.y(), block2.y()) - apart * 3 / 5;
    const int bottom = std::max(block1.y(), block2.y()) + blockSize - 1 + apart / 4;
    return QRect(QPoint(left, top), QPoint(right, bottom)).intersected(QRect(QPoint(), picture));
}

std::optional<double> metresPerPixel(QPoint block1, QPoint block2, int blocksApartMetres) {
    const int apart = std::abs(block2.x() - block1.x());
    if (blocksApartMetres <= 0 || apart == 0)
        return std::nullopt;
    // 10 m over 200 pixels give 0.05.
    return double(blocksApartMetres) / apart;
}

MotionInMetres inMetres(double pixelsPerSecond, int lengthPixels, std::optional<double> perPixel) {
    MotionInMetres m;
    if (!perPixel)
        return m;
    if (pixelsPerSecond > 0)
        m.kmh = pixelsPerSecond * *perPixel * 3.6;
    if (lengthPixels > 0)
        m.metres = lengthPixels * *perPixel;
    return m;
}

} // namespace stitch
