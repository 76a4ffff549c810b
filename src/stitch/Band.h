#pragma once
// Where the stitcher looks, and what its pixels mean in metres.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>

namespace stitch {

// The band the user placed (setup → place the stitching band), in the picture's pixels; a
// width or height of 0: the band follows from the blocks. Kept as the block places are, so that
// setup.ini remembers it beside them.
extern int32_t bandLeft, bandTop, bandWidth, bandHeight;
// That band, or an empty one when it follows from the blocks.
QRect chosenBand();
void chooseBand(const QRect& band);

// The band that follows from the blocks (top-left pixels, blockSize square) in a picture of
// that size: along the track from half the blocks' distance before the first to half after the
// second, and from a quarter of that distance below the blocks to 0.6 of it above them: a
// double-decker stands under 5 m high, and blocks are rarely placed closer than 8 m apart, so
// the whole train is in the band with little of what lies behind it. Clipped to the picture.
QRect defaultBand(QPoint block1, QPoint block2, int blockSize, QSize picture);

// Metres a pixel of the band spans along the track, from the blocks' distance on the ground
// and their centres' distance along the picture's rows; nothing without a distance, or with the
// blocks in one column.
std::optional<double> metresPerPixel(QPoint block1, QPoint block2, int blocksApartMetres);

struct MotionInMetres {
    std::optional<double> kmh;
    std::optional<double> metres;
};
MotionInMetres inMetres(double pixelsPerSecond, int lengthPixels, std::optional<double> perPixel);

} // namespace stitch
