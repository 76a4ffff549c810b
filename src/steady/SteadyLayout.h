#pragma once
// What steady detection reads of each frame: each block with a margin (a camera that settled a
// pixel or two still finds its block), a grid of points over the whole picture (the light of the
// whole scene), and points along the line through both blocks (which way a train moves).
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
constexpr int GridColumns = 8;
constexpr int GridRows = 6;
constexpr int LinePoints = 24;

struct SteadyLayout {
    capture::TapLayout tap;
    QSize picture;
    // tap.points: first the grid, row by row, then the line's points in the order of lineAt.
    int gridCount = 0;
    // Where each line point lies along the way from block 1 to block 2, in pixels from block
    // 1's centre (negative: on the far side of block 1).
    QVector<double> lineAt;
    // The same for every point, grid and line, as it lies across the way: which way a change
    // spreads over the whole picture.
    QVector<double> along;
};

// blocks: the top-left pixels of block 1 and block 2; picture: the size frames are painted at.
SteadyLayout layoutFor(QPoint block1, QPoint block2, QSize picture);

} // namespace steady
