#pragma once
// What the block tap reads of a frame and what it hands on: plain values, on Qt alone, so a
// detector that is fed them needs nothing of the capture library.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>
#include <array>
#include <cstdint>

namespace capture {

// Where to look, in the picture's coordinates as it is painted (after --size).
struct TapLayout {
    // Read pixel by pixel.
    std::array<QRect, 2> regions;
    // Each read as the mean of the 3 x 3 pixels around it.
    QVector<QPoint> points;
    // The size frames are painted at (--size); empty: each at its own size.
    QSize box;
    // A band of the picture read whole, as painted (a train passing, to be stitched); empty:
    // none. It alone does not switch the tap on.
    QRect band;

    bool empty() const { return regions[0].isEmpty() && regions[1].isEmpty() && points.isEmpty(); }
    bool operator==(const TapLayout&) const = default;
};

struct TapPixel {
    uint8_t r = 0, g = 0, b = 0;
    // False where the layout reaches beyond the picture.
    bool inside = false;
};

struct TapSample {
    // When the frame came, in milliseconds of a clock that only goes forward.
    qint64 ms = 0;
    // The frame's place among those the source offered since it was opened.
    quint64 number = 0;
    // Row by row, each region's pixels; then one pixel for each point.
    std::array<QVector<TapPixel>, 2> regions;
    QVector<TapPixel> points;
    // The whole frame as it is painted, when a picture was asked for.
    QImage picture;
    // The layout's band as painted (BGR888), when it has one.
    QImage band;
};

} // namespace capture
