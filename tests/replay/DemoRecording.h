#pragma once
// Recordings of the demo scene for the replay's tests and benchmark: the plain scene, whose
// train enters at 1 s, reaches block 1 at about 4.3 s and has left block 2 at about 16 s.
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace replaytest {

// An H.264 recording in MP4 of the first seconds of the scene at framesPerSecond, scaled to
// size (the scene's own 320 x 240 when empty), at kbitsPerSecond (0: x264enc's default).
// False when GStreamer can't make it.
bool writeDemoVideo(const QString& path, int seconds, int framesPerSecond, QSize size = {},
                    int kbitsPerSecond = 0);
// An H.264 recording in MP4 of count frames at framesPerSecond and size, frame(i) giving each
// (scaled to size when it differs); kbitsPerSecond 0: x264enc's default. Encoded at speedPreset.
bool writeVideo(const QString& path, int count, int framesPerSecond, QSize size,
                const std::function<QImage(int)>& frame, int kbitsPerSecond = 0,
                const QString& speedPreset = QStringLiteral("veryfast"));
// The same frames as pictures named in order in folder.
bool writeDemoFolder(const QString& folder, int seconds, int framesPerSecond);

} // namespace replaytest
