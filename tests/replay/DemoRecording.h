#pragma once
// Recordings of the demo scene for the replay's tests and benchmark: the plain scene, whose
// train enters at 1 s, reaches block 1 at about 4.3 s and has left block 2 at about 16 s.
#include <QSize>
#include <QString>

namespace replaytest {

// An H.264 recording in MP4 of the first seconds of the scene at framesPerSecond, scaled to
// size (the scene's own 320 x 240 when empty), at kbitsPerSecond (0: x264enc's default).
// False when GStreamer can't make it.
bool writeDemoVideo(const QString& path, int seconds, int framesPerSecond, QSize size = {},
                    int kbitsPerSecond = 0);
// The same frames as pictures named in order in folder.
bool writeDemoFolder(const QString& folder, int seconds, int framesPerSecond);

} // namespace replaytest
