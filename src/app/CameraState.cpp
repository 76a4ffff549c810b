// What the camera lacks, said where the user looks and where a log catches it, never in a box:
// the panel holds it until a frame comes, stderr gets each missing piece once.
#include "app/Unit1.h"
#include "capture/CaptureWindow.h"

#include <cstdio>

void TForm1::showCameraState() {
    const QString missing = capture::missingPlugin();
    if (missing.isEmpty()) {
        StatusBar1->clearNotice(2);
        return;
    }
    StatusBar1->showNotice(2, QStringLiteral("no ") + missing);
    if (!reportedMissing_.contains(missing)) {
        reportedMissing_.insert(missing);
        std::fprintf(stderr,
                     "spoorwacht: No picture from the camera: GStreamer has no %s. Install the "
                     "GStreamer plugin that provides it (H.264 and H.265 come with "
                     "gstreamer1.0-libav).\n",
                     qPrintable(missing));
        std::fflush(stderr);
    }
}
