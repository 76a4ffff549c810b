#pragma once
// Frames of a chosen size: a frame of another size is scaled to fit inside it, aspect kept,
// centred, and the rest left black.
#include <QImage>
#include <QSize>

namespace capture {

// The size a frame takes inside box, aspect kept, at least one pixel each way.
QSize fittedSize(QSize frame, QSize box);

// frame scaled into a 24-bit picture of box's size. A frame of that size already is returned
// as it is (as 24-bit).
QImage fitInside(const QImage& frame, QSize box);

} // namespace capture
