#include "app/Unit1.h"
#include "platform/BitmapFile.h"
#include "platform/Paths.h"

// Every measure starts by painting the frame file at (0, 0), at the picture's own size.
void TForm1::paintframe() {
    // Straight from the file onto the canvas: only the part that shows is read.
    platform::drawBitmapFile(platform::realPath(QString::fromLatin1(FrameFile)), canvas());
    unattendedStart_.noteFrame();
}
