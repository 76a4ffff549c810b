#pragma once
// A recording read frame by frame, every frame, as fast as it decodes: a video file (anything
// GStreamer plays) or a folder of pictures in name order. Each frame reaches the block tap as a
// camera's would, stamped with its time into the recording.
#include <QImage>
#include <QString>
#include <memory>

namespace capture {
class BlockTap;
}

namespace replay {

class Recording {
public:
    virtual ~Recording() = default;
    // Moves to the next frame; false at the end or when reading failed (error() says why).
    virtual bool next() = 0;
    // The current frame's time into the recording, in milliseconds; never goes back.
    virtual qint64 ms() const = 0;
    // Offers the current frame to the block tap, stamped ms.
    virtual void tap(capture::BlockTap& tap, qint64 ms) = 0;
    // The current frame whole, as a grab converts it (before --size fitting); or the one
    // before it, which was still in view until the current frame's time.
    virtual bool picture(QImage& frame, bool before = false) = 0;
    // Why reading stopped before the end; empty when it did not.
    virtual QString error() const = 0;

    // The latest frames are kept, for holding on to the view at the end.
    static constexpr int Kept = 8;
    // How many are kept now, and one of them (0: the oldest) made the current frame again.
    virtual int kept() const = 0;
    virtual void showKept(int index) = 0;
};

// Opens path and reads its first frame, so a file that is no recording, has no video or no
// picture fails here, with why in error. A folder's pictures are framesPerSecond apart.
std::unique_ptr<Recording> openRecording(const QString& path, int framesPerSecond, QString& error);

} // namespace replay
