#pragma once
// A GTFS feed turned into the trains expected at the camera's spot on one date: the calls of
// every rail trip (or every trip, on request) at a stop or at a station's platforms, moved by the
// offset from the stop to the camera, on the service days that bring them to that date. The feed
// is read entry by entry and stop_times.txt row by row; only the stop's routes' trips that run
// around the date are kept. No window: progress is told by a signal, and a run can be cancelled
// from another thread.
#include "record/Direction.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <vector>

namespace gtfs {

// A feed's direction, mapped to the blocks' order: `key` "0" or "1" is a direction_id, anything
// else a trip's headsign (any case). A headsign's rule wins over its direction_id's.
struct DirectionRule {
    QString key{};
    record::Direction direction = record::Direction::Unknown;
};

struct ImportOptions {
    QString feed;           // the zip's path
    QString stop;           // a stop_id, exactly, or a part of a stop's name, in any case
    QDate date;             // the day whose trains are wanted
    int offsetMinutes = 0;  // from the stop's time to the camera's spot
    bool allRoutes = false; // buses, trams, ferries too; else rail only
    std::vector<DirectionRule> directions{};
};

struct StopChoice {
    QString id, name;
};

struct ImportedTrain {
    int minute = 0; // of the date's day, after the offset
    QString name{};
    record::Direction direction = record::Direction::Unknown;
};

struct SkippedRows {
    QString file;
    int count = 0;
};

struct ImportResult {
    bool cancelled = false;
    QString error;                     // why nothing came of it; empty when it worked
    QList<StopChoice> choices;         // the stops it could be, when the stop matched several
    StopChoice stop;                   // the stop (or station) whose trains these are
    std::vector<ImportedTrain> trains; // by minute, then name
    std::vector<SkippedRows> skipped;  // malformed rows left out, per file that had any
    int skippedTotal() const;
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// The stops (stations for their platforms) whose name holds `query` in any case, or whose
// stop_id is `query`, for a choice to be made; error() is set when the feed can't be read.
struct StopSearch {
    QString error;
    QList<StopChoice> stops;
};
StopSearch findStops(const QString& feed, const QString& query);

// Route types 2 (rail) and 100 to 117 (the extended rail types).
bool isRailRoute(int routeType);

// "hh:mm name direction", one line per train, each ending in a line feed; `separator` between
// hours and minutes, as the timetable is read in the user's locale.
QByteArray timetableText(const std::vector<ImportedTrain>& trains, const QString& separator);
// Writes it beside `path` and renames it over, so the timetable there stays whole until the new
// one is; returns why it could not, or an empty text.
QString writeTimetable(const QString& path, const std::vector<ImportedTrain>& trains,
                       const QString& separator);
// "12 trains at Amersfoort Centraal (8400055) on 2026-06-15; 3 malformed rows left out
// (stop_times.txt 2, trips.txt 1)".
QString summary(const ImportResult& result, const QDate& date);

class Importer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The whole import; may run on any thread. A cancel() during it ends it early.
    ImportResult run(const ImportOptions& options);
    void cancel() { cancelled_ = true; }
    // Before the next run, when an earlier one was cancelled.
    void clearCancel() { cancelled_ = false; }

signals:
    // 0 to 100, each value once, as the feed is read (stop_times.txt is most of it).
    void progress(int percent);

private:
    void tell(int percent);

    std::atomic<bool> cancelled_{false};
    int told_ = -1;
};

} // namespace gtfs
