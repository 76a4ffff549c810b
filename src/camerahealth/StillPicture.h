#pragma once
// Whether a frame is exactly the one before it, pixel for pixel: a real sensor's noise changes
// some pixel of every frame, so only a camera that froze (or an encoder resending its last
// frame) gives the same bytes twice.
#include <QImage>
#include <QSize>
#include <vector>

namespace camerahealth {

class StillPicture {
public:
    // Compares frame with the frame given last, and keeps it for the next call. A null frame
    // is never the same, and is not kept.
    bool same(const QImage& frame);

private:
    // The last frame's pixels, row after row, in a buffer kept from frame to frame.
    std::vector<uchar> last_;
    QSize size_;
    QImage::Format format_ = QImage::Format_Invalid;
};

} // namespace camerahealth
