#pragma once
#include "gtfs/GtfsImport.h"
#include "record/DayFolders.h"
#include "record/RecordOptions.h"

#include <QDate>
#include <QPoint>
#include <QSize>
#include <QString>
#include <array>
#include <optional>
#include <vector>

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
    // --import-gtfs: a timetable from a GTFS feed, written without a window.
    QString importGtfs;                          // the feed; empty: no import
    QString importStop;                          // --stop
    QDate importDate;                            // --date
    int importOffset = 0;                        // --offset, minutes
    QString importOut;                           // --out; empty: the data directory's tijden.txt
    bool allRoutes = false;                      // --all-routes
    std::vector<gtfs::DirectionRule> directions; // --direction KEY=DIR
    bool help = false;
    bool version = false;
    QString error; // set when the line could not be read
};

CommandLine parseCommandLine(int argc, const char* const* argv);
QString usageText();
