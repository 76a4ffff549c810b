#pragma once
// A camera whose frames come from memory: driver 0 becomes an appsrc inside the capture
// library's own pipeline, and each push hands it one prepared YUY2 frame, without a copy.
#include <QImage>
#include <QString>
#include <gst/gst.h>
#include <vector>

namespace bench {

class MemoryCamera {
public:
    // Two frames of the given size that differ a little everywhere, so alternating them keeps
    // the block-1 score above 0 (no reconnect) and under the threshold (no arming).
    MemoryCamera(int width, int height);
    // A camera that delivers these pictures in turn, all of one size.
    explicit MemoryCamera(const std::vector<QImage>& pictures);
    ~MemoryCamera();
    MemoryCamera(const MemoryCamera&) = delete;
    MemoryCamera& operator=(const MemoryCamera&) = delete;

    // What to give capture::setDriverSource.
    QString source() const;
    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes of the frame as the program saves it: 24-bit rows padded to four bytes.
    size_t bitmapBytes() const { return size_t((width_ * 3 + 3) / 4 * 4) * size_t(height_); }

    // Hands the next frame to the pipeline that the latest connect built. False when there is
    // none (the program didn't connect to this camera).
    bool push();
    // Pushes the next frame and waits until it has left the appsrc for the sink, so that a grab
    // finds a frame waiting, as it does with a camera whose frames keep coming.
    bool deliver();

private:
    int width_, height_;
    QString name_;
    std::vector<GstBuffer*> frames_;
    unsigned next_ = 0;
};

// How many memory-camera pipelines have been built: each connect makes one.
int connects();

} // namespace bench
