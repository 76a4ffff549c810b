#pragma once
// The real clips of ../shared/footage, decoded frame by frame with GStreamer, read in place.
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

namespace stitchtest {

// The folder, found from the source root; empty when it is absent.
QString footageDir();

struct Clip {
    QVector<QImage> frames; // RGB888, in order
    double framesPerSecond = 30;
};
// Every frame of file; no frames when it can't be decoded.
Clip decode(const QString& file);

} // namespace stitchtest
