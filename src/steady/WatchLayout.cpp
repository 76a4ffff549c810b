/*
 * Turns two block corners and a picture size into the pixels to read: a square around each block,
 * and evenly spaced points on the line through their centres, each paired by index with its signed
 * distance.
 */
#include "steady/WatchLayout.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace steady {

WatchLayout layoutFor(QPoint block1, QPoint block2, QSize picture) {
    WatchLayout w;
    w.picture = picture;
    const QPoint toArea(Margin, Margin);
    w.tap.regions[0] = QRect(block1 - toArea, QSize(AreaSize, AreaSize));
    w.tap.regions[1] = QRect(block2 - toArea, QSize(AreaSize, AreaSize));

    // The line through both blocks' centres, across the whole picture.
    const QPointF c1 = QPointF(block1) + QPointF(BlockSize / 2.0, BlockSize / 2.0);
    const QPointF c2 = QPointF(block2) + QPointF(BlockSize / 2.0, BlockSize / 2.0);
    QPointF along = c2 - c1;
    const double length = std::hypot(along.x(), along.y());
    // Coinciding blocks give no direction to divide by, so the result keeps its regions but has no
    // points.
    if (length < 1e-6 || picture.isEmpty())
        return w;
    along /= length;
    // How far the line runs inside the picture on each side of block 1's centre.
    double from = -1e9, to = 1e9;
    const auto clip = [&](double origin, double direction, double size) {
        if (std::abs(direction) < 1e-9)
            return;
        // Holds this coordinate within 1 to size - 2: origin 100, direction 1 and size 640 give
        // -99 to 538.
        double a = (1 - origin) / direction, b = (size - 2 - origin) / direction;
        if (a > b)
            std::swap(a, b);
        from = std::max(from, a);
        to = std::min(to, b);
    };
    clip(c1.x(), along.x(), picture.width());
    clip(c1.y(), along.y(), picture.height());
    if (!(from < to))
        return w;
    for (int i = 0; i < LinePoints; ++i) {
        // Takes the middle of each of LinePoints equal stretches, so s rises steadily and never
        // lands on either end.
        const double s = from + (to - from) * (i + 0.5) / LinePoints;
        const QPointF p = c1 + along * s;
        w.tap.points << QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
        w.along << s;
    }
    return w;
}

} // namespace steady
