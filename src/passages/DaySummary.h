#pragma once
// How a day's rows read in words: each train's delay, and the day as a whole (what the plot
// shows, for a screen reader).
#include "record/PassageRow.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace passages {

enum class Tone { OnTime, Late, Early, NotSeen, Extra, Unknown };

// A train on a timetable line by its delay; an extra train; a train not seen. A row from
// before the kind column counts by whether it has a delay.
Tone toneOf(const record::PassageRow& row);
// "on time", "3 min late", "2 min early", "not seen", "extra"; "–" when nothing is known.
QString delayText(const record::PassageRow& row);

// Minutes from the start of the row's day to the planned minute (negative for a train planned
// the day before, as just after midnight); none without a planned time.
std::optional<int> plannedMinuteOfDay(const record::PassageRow& row);

// "2026-06-15: 12 trains seen, 10 on the timetable: 6 on time, 3 late (at most 7 min, 14:05),
// 1 early (at most 2 min, 08:00); 2 extra; 1 not seen (10:00)."
QString daySummary(QDate day, const std::vector<record::PassageRow>& rows);

// The same, counted a row at a time, so that a row added to a day of any size costs one step.
class DayTally {
public:
    void add(const record::PassageRow& row);
    QString text(QDate day) const;

private:
    struct Named {
        int delay;
        QTime at; // in the day
        QString hhmm;
    };
    static constexpr int NotSeenNamed = 5;
    int seen_ = 0, onTime_ = 0, late_ = 0, early_ = 0, extra_ = 0, unknown_ = 0, notSeen_ = 0;
    std::optional<Named> latest_, earliest_;
    std::vector<Named> notSeenNamed_; // the first few in the day
};

} // namespace passages
