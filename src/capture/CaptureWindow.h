#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

namespace capture {

class BlockTap;

// What driver 0 is: a device path, a video file or URI, a folder of images, "gst:<pipeline>",
// or "demo". Empty means the first video capture device found. Setting it starts replays (a
// video file, a folder, the demo) from their beginning and closes a parked link.
void setDriverSource(const QString& source);
QString driverSource();
// Driver 0 as a person would name it: the source given (an address without its password), or
// the name of the capture device found for it, or "first camera" before one is found.
QString sourceName();

// The size frames are delivered at; empty (the default) keeps each source's own size. A camera
// that offers the size is asked for it; other frames are scaled to fit inside it when grabbed,
// aspect kept, the rest black.
void setFrameSize(QSize size);
QSize frameSize();

// What GStreamer reported missing to show driver 0's picture, in its own words ("H.264 (Main
// Profile) decoder"); empty once a frame has been grabbed or the driver is set anew.
QString missingPlugin();
// Why driver 0 delivers no frames, as GStreamer reported it ("Could not open resource for
// reading.") or the source says it; empty once a frame has been grabbed or the driver is set
// anew.
QString linkProblem();

// A link that failed to open, or stopped delivering, is made anew no sooner than 1, 2, 4, 8, 16
// and then every 30 seconds after the attempt before (by the program's clock); a reconnect in
// between takes back the link that failed, which may still come back by itself. A grabbed frame
// starts the steps over.
constexpr int BackoffSeconds[] = {1, 2, 4, 8, 16, 30};

// The GStreamer elements without which the capture library can't start. appsink by default.
void setRequiredElements(const QStringList& factoryNames);

// A disconnect parks a live camera, stream or pipeline instead of closing it, and the next
// connect takes it back while it still delivers frames (or, failed, until the back-off allows
// a new one); so reconnecting on every frozen picture
// neither reopens the device nor keeps a slow one from ever starting. One link at most is
// parked; it is closed when it stalls, fails or ends, when the driver is set anew, after the
// grace time, or when the application quits.
constexpr int DefaultReconnectGraceMs = 3000;
void setReconnectGraceMs(int ms);
// A picture that stands still (the same frame over and over) is no picture: while it is held
// to, frames that come don't start the back-off's steps over, so the links made anew for it
// (CaptureWindow::driverReopen) come a step later each time.
void setPictureStill(bool still);

// Delivering includes a link still starting up; Stalled, one that stopped, failed or ended.
enum class ParkedLink { None, Delivering, Stalled };
ParkedLink parkedLink();

// Our capture library: a capture window that connects to a driver, grabs one frame into its
// buffer and saves the buffer as a bitmap file. Every operation reports success as a bool.
class CaptureWindow {
public:
    // nullptr when the capture library can't start. tap: where its links offer their frames'
    // samples (none: nowhere); a parked link is taken back only by a window with its tap.
    static std::unique_ptr<CaptureWindow> create(const QString& name,
                                                 std::shared_ptr<BlockTap> tap = nullptr);
    ~CaptureWindow();

    bool driverConnect(int index);
    // The window has no driver afterwards, whether its link was parked or closed.
    bool driverDisconnect();
    // Closes the link, however well it delivers, and makes a new one when the back-off allows,
    // the closed link counting as one that failed. False when none was made now.
    bool driverReopen();
    // Waits for a frame a bounded time, well under a second.
    bool grabFrame();
    // Fails, leaving the file as it was, when no frame was grabbed since connecting or the last
    // grab failed.
    bool saveDib(const QString& path);
    // The picture the latest grab took, at the camera's resolution; null when that grab failed.
    const QImage& frame() const;

private:
    CaptureWindow();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace capture
