#pragma once
// A recording watched as the live program watches a camera, without a window and as fast as it
// decodes: every frame through the block tap to steady detection, or a scan tick each second of
// the recording's time for the detector of the scan ticks; the real window, hidden, with its
// arrival log, passage record and pictures. Time is the recording's own: the program's clock
// stands at midnight of the day plus the frame's time into the recording, so the same
// recording gives the same rows on every run.
//
// Needs a QApplication on the calling thread. Sets the program's data directory, driver 0, the
// frame size and the clock while it runs, and puts them back before it returns.
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace replay {

struct ReplayOptions {
    // A video file GStreamer plays, or a folder of pictures taken in name order.
    QString recording;
    // Steady detection; else the detector of the scan ticks.
    bool steady = false;
    // The top-left pixels of block 1 and block 2, in the picture as painted (after size), and
    // the stitching band that follows from them; none: the remembered setup's blocks and band
    // (setup.ini in the data directory), else the defaults.
    std::optional<std::array<QPoint, 2>> blocks;
    // Frames fitted into this size, as --size does; empty: each at its own size.
    QSize size;
    // Where the record and the pictures go, and setup.ini and tijden.txt are read; created when
    // missing. Empty: a temporary one, removed at the end, which starts with copies of the
    // usual data directory's setup.ini and tijden.txt.
    QString dataDir;
    // How far apart a folder's pictures are.
    int framesPerSecond = DefaultFramesPerSecond;
    // Over setup.ini's, as --match-minutes and --block-distance.
    std::optional<int> matchMinutes;
    std::optional<int> blockDistance;

    static constexpr int DefaultFramesPerSecond = 30;
};

struct ReplayResult {
    // Why the replay could not run ("cannot read X: ..."); empty when it ran. Nothing was
    // written when it is set.
    QString error;
    // The fields of every row the record wrote, in the order of passages.csv's columns.
    QVector<QStringList> rows;
    // Messages the program would have shown in a box.
    QStringList boxes;
    // Frames read, and the recording's time from its first frame to its last.
    qint64 frames = 0;
    qint64 durationMs = 0;
};

// After the last frame the view goes on this long, the last few frames played back and forth
// (the ticks go on), so a passage waiting for the blocks to stay quiet is logged.
constexpr qint64 EndHoldMs = 10000;

ReplayResult run(const ReplayOptions& options);

// passages.csv's header, and a row as one line of CSV, without its line end.
QString csvHeader();
QString csvLine(const QStringList& fields);

} // namespace replay
