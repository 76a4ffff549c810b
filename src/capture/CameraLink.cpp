// The window's camera link: connect, disconnect and grab into the frame file.
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "capture/CaptureWindow.h"
#include "platform/Boxes.h"
#include "platform/Paths.h"

void TForm1::connect() {
    // Assigning destroys the window this one replaces; only the window in capwnd is ever used.
    // Its links feed the wiring's block tap.
    capwnd = capture::CaptureWindow::create(QStringLiteral("trein"), wiring().tap());
    if (capwnd)
        capwnd->driverConnect(0);
    else
        platform::showBox(platform::BoxKind::Plain, QStringLiteral("no webcam found"));
}

void TForm1::disconnect() {
    if (capwnd)
        capwnd->driverDisconnect();
}

void TForm1::grabframe() {
    if (!capwnd) {
        lastGrab_ = false;
        emit grabbed(false);
        return;
    }
    // The save goes ahead after a failed grab; it then fails too and leaves the file alone.
    const bool frame = capwnd->grabFrame();
    capwnd->saveDib(platform::realPath(QString::fromLatin1(FrameFile)));
    lastGrab_ = frame;
    if (frame)
        unattendedStart_.noteFrame();
    emit grabbed(frame);
}
