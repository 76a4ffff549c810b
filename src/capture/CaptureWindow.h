#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace capture {

// What driver 0 is: a device path, a video file or URI, a folder of images, "gst:<pipeline>",
// or "demo". Empty means the first video capture device found. Setting it starts replays (a
// video file, a folder, the demo) from their beginning.
void setDriverSource(const QString& source);
QString driverSource();

// The GStreamer elements without which the capture library can't start. appsink by default.
void setRequiredElements(const QStringList& factoryNames);
QStringList requiredElements();

// Our capture library: a capture window that connects to a driver, grabs one frame into its
// buffer and saves the buffer as a bitmap file. Every operation reports success as a bool.
class CaptureWindow {
public:
    // nullptr when the capture library can't start.
    static std::unique_ptr<CaptureWindow> create(const QString& name);
    ~CaptureWindow();

    bool driverConnect(int index);
    bool driverDisconnect();
    // Waits for a frame a bounded time, well under a second.
    bool grabFrame();
    // Fails, leaving the file as it was, when no frame was grabbed since connecting or the last
    // grab failed.
    bool saveDib(const QString& path);

private:
    CaptureWindow();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace capture
