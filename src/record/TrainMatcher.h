#pragma once
// Which timetable line a passage was: each passage takes the free line nearest to it within a
// window, and a line whose window closed while the camera was watching, untaken, is a train not
// seen. Fed as things happen; decisions are final, since rows are only ever appended.
#include "record/Direction.h"
#include "record/PassageRow.h"
#include "record/RecordOptions.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace record {

// A timetable line that can be matched: it has a time.
struct PlannedTrain {
    int line = 0;  // its number in the timetable, 1-based
    QTime time;    // the planned minute
    QString label; // what the record calls the train ("Trein van 14:05 IC 3500")
    Direction direction = Direction::Unknown;
};

// A passage's match: a timetable line on a given day, or none (an extra train).
struct Match {
    RowKind kind = RowKind::Extra; // Matched or Extra
    int line = 0;                  // the line's number; 0 for an extra train
    QString label;                 // the line's label; empty for an extra train
    QDate plannedDate; // the day of the planned train (the day before, just after midnight)
    QTime planned;     // invalid for an extra train
    std::optional<int> delayMin; // minute of passage minus planned minute; none for an extra train
};

// A line on a day whose window closed, watched all through, with no passage.
struct NotSeen {
    int line = 0;
    QString label;
    QDate date;
    QTime planned;
};

// The row that says so: date, train, planned and kind; no time.
PassageRow notSeenRow(const NotSeen& train);
// Puts a match's planned, delay_min and kind into a passage's row.
void applyMatch(PassageRow& row, const Match& match);

class TrainMatcher {
public:
    static constexpr int MaxWindowMinutes = 12 * 60 - 1;
    // Longer than this between two things told (ticks, passages, watching) while watching, and
    // the time in between counts as not watched: the computer slept, or the clock leapt.
    static constexpr int MaxSilenceSeconds = 60;

    // A passage matches a line when its minute lies within `windowMinutes` of the planned
    // minute, either way (clamped to 0 .. MaxWindowMinutes). Lines whose time is invalid are
    // left out. Times are local wall-clock times.
    explicit TrainMatcher(std::vector<PlannedTrain> timetable,
                          int windowMinutes = DefaultMatchMinutes);

    int windowMinutes() const { return window_; }

    // From `at` on, the program is watching with a working camera (true) or not (scan unticked,
    // a camera outage, false). Telling the same state twice changes nothing. While watching,
    // tick at least every MaxSilenceSeconds.
    void watching(const QDateTime& at, bool on);
    // A passage at `at` going `direction`: the free line, agreeing in direction, whose planned
    // minute is nearest (fewest minutes of delay either way; then fewest seconds from the
    // planned minute's start; then the earlier one) within the window. That line is taken.
    Match passage(const QDateTime& at, Direction direction = Direction::Unknown);
    // The trains not seen whose window closed up to `now`, in planned order, each once: every
    // minute of their window was watched and no passage took them.
    std::vector<NotSeen> tick(const QDateTime& now);

private:
    struct Entry {
        int minute; // of the day
        int index;  // into timetable_
    };
    using Instance = std::pair<qint64, int>; // (day, index): a line on a day

    // Seconds of local wall-clock time since a fixed day: no time zones, no gaps.
    static qint64 wallSeconds(const QDateTime& at);
    // Where the window of a line planned at second `planned` closes: after its last minute.
    qint64 closesAt(qint64 planned) const;
    // The entries of a day whose planned minute lies in [first, last] (minutes of that day).
    std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator>
    minutesOfDay(int first, int last) const;
    bool watched(qint64 from, qint64 to) const;
    void noteTime(qint64 at);
    void forgetBefore(qint64 at);

    std::vector<PlannedTrain> timetable_;
    std::vector<Entry> byMinute_;
    int window_;
    std::set<Instance> taken_;
    // Watched spans [start, end), in order, apart; the last one open while watching.
    std::vector<std::pair<qint64, qint64>> watched_;
    bool watchingNow_ = false;
    // Every window that closed up to here has been decided.
    std::optional<qint64> decidedUpTo_;
    // The latest time told: time never runs back inside the matcher.
    std::optional<qint64> latest_;
};

} // namespace record
