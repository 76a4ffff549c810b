#include "steady/SteadyLayout.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace steady {

namespace {

// A grid of points over the part of the picture the blocks and the line span, from their
// highest row to their lowest and their leftmost column to their rightmost: of a Motion JPEG
// frame, just what is decoded for them anyway. It keeps off the outermost pixels, where a fitted
// picture's bars or a lens's dark corners are.
void addGrid(SteadyLayout& w, QPointF c1, QPointF along) {
    QRect span = w.tap.regions[0].united(w.tap.regions[1]);
    for (const QPoint& p : std::as_const(w.tap.points))
        span = span.united(QRect(p - QPoint(1, 1), QSize(3, 3)));
    span = span.intersected(QRect(1, 1, w.picture.width() - 2, w.picture.height() - 2));
    if (span.isEmpty())
        return;
    for (int row = 0; row < GridRows; ++row)
        for (int column = 0; column < GridColumns; ++column) {
            const QPoint p(span.left() + (2 * column + 1) * span.width() / (2 * GridColumns),
                           span.top() + (2 * row + 1) * span.height() / (2 * GridRows));
            w.tap.points << p;
            w.along << QPointF::dotProduct(QPointF(p) - c1, along);
        }
}

} // namespace

SteadyLayout layoutFor(QPoint block1, QPoint block2, QSize picture) {
    SteadyLayout w;
    w.picture = picture;
    const QPoint toRegion(Margin, Margin);
    w.tap.regions[0] = QRect(block1 - toRegion, QSize(RegionSize, RegionSize));
    w.tap.regions[1] = QRect(block2 - toRegion, QSize(RegionSize, RegionSize));

    // The line through both blocks' centres, across the whole picture.
    const QPointF c1 = QPointF(block1) + QPointF(BlockSize / 2.0, BlockSize / 2.0);
    const QPointF c2 = QPointF(block2) + QPointF(BlockSize / 2.0, BlockSize / 2.0);
    QPointF along = c2 - c1;
    const double length = std::hypot(along.x(), along.y());
    if (length < 1e-6 || picture.isEmpty())
        return w;
    along /= length;
    // How far the line runs inside the picture on each side of block 1's centre.
    double from = -1e9, to = 1e9;
    const auto clip = [&](double origin, double direction, double size) {
        if (std::abs(direction) < 1e-9)
            return;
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
        const double s = from + (to - from) * (i + 0.5) / LinePoints;
        const QPointF p = c1 + along * s;
        w.tap.points << QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
        w.along << s;
    }
    addGrid(w, c1, along);
    return w;
}

} // namespace steady
