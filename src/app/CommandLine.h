#pragma once
#include "record/DayFolders.h"
#include "record/RecordOptions.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

struct CommandLine {
    QString camera;                              // empty: the first capture device
    QString dataDir;                             // empty: the per-user application data directory
    QSize size;                                  // empty: frames at the source's own size
    int keepDays = record::DefaultKeepDays;      // days of pictures kept; 0 keeps all
    bool steady = false;                         // steady detection ticked at start
    std::optional<int> matchMinutes;             // over setup.ini's: minutes either way of a line
    std::optional<int> blockDistance;            // over setup.ini's: metres between the blocks
    QString replay;                              // a recording to watch without a window
    std::optional<std::array<QPoint, 2>> blocks; // --replay: the blocks' top-left pixels
    std::optional<int> framesPerSecond;          // --replay of a folder: pictures a second
    bool notify = false;                         // a desktop notification for each passage
    std::optional<QString> onPassage;            // over setup.ini's: run at each row; empty: none
    bool help = false;
    bool version = false;
    QString error; // set when the line could not be read
};

CommandLine parseCommandLine(int argc, const char* const* argv);
QString usageText();
