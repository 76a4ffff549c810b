#pragma once
// What steady detection reads of each frame: each block with a margin (a camera that settled a
// pixel or two still finds its block), and points along the line through both blocks (which way
// a train moves). Nothing else: from a Motion JPEG camera, every row down to the lowest one read
// must be decoded.
#include "blocks/BlockSize.h"
#include "capture/TapSample.h"

#include <QPoint>
#include <QSize>
#include <QVector>

namespace steady {

using blocks::BlockSize;
// Pixels read around a block on each side.
constexpr int Margin = 3;
constexpr int AreaSize = BlockSize + 2 * Margin;
constexpr int LinePoints = 24;

struct WatchLayout {
    capture::TapLayout tap;
    QSize picture;
    // Where each of tap.points lies along the way from block 1 to block 2, in pixels from block
    // 1's centre (negative: on the far side of block 1).
    QVector<double> along;
};

// blocks: the top-left pixels of block 1 and block 2; picture: the size frames are painted at.
WatchLayout layoutFor(QPoint block1, QPoint block2, QSize picture);

} // namespace steady
