#pragma once
// What steady detection reads of each frame: each block with a margin (a camera that settled a
// pixel or two still finds its block), points along the line through both blocks (which way a
// train moves), and a grid of points over the part of the picture those span (the scene's light,
// and a train's front crossing it). Nothing outside: from a Motion JPEG camera, every row down to
// the lowest one read must be decoded, and every column between the outermost ones read.
#include "blocks/BlockSize.h"
#include "capture/TapSample.h"

#include <QPoint>
#include <QSize>
#include <QVector>

namespace steady {

using blocks::BlockSize;
// Pixels read around a block on each side.
constexpr int Margin = 3;
constexpr int RegionSize = BlockSize + 2 * Margin;
constexpr int LinePoints = 24;
constexpr int GridColumns = 8;
constexpr int GridRows = 6;

struct SteadyLayout {
    capture::TapLayout tap;
    QSize picture;
    // tap.points: the line's, then the grid's row by row. Where each lies along the way from
    // block 1 to block 2, in pixels from block 1's centre (negative: on the far side of block 1).
    QVector<double> along;
};

// blocks: the top-left pixels of block 1 and block 2; picture: the size frames are painted at.
SteadyLayout layoutFor(QPoint block1, QPoint block2, QSize picture);

} // namespace steady
