#pragma once
#include <QString>
#include <memory>

namespace capture {

// What driver 0 is: a device path, a video file or URI, a folder of images, "gst:<pipeline>",
// or "demo". Empty means the first video capture device found.
void setDriverSource(const QString& source);
QString driverSource();

// Our capture library: a capture window that connects to a driver, grabs one frame into its
// buffer and saves the buffer as a bitmap file. Every operation reports success as a bool.
class CaptureWindow {
public:
    // nullptr when the capture library can't start.
    static std::unique_ptr<CaptureWindow> create(const QString& name);
    ~CaptureWindow();

    bool driverConnect(int index);
    bool driverDisconnect();
    bool grabFrame();
    bool saveDib(const QString& path);

private:
    CaptureWindow();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace capture
