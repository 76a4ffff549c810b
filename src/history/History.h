#pragma once
// A period of the record in figures: passages per hour of the day (weekdays and weekend days
// apart) and per day, each timetable line's punctuality, the extra trains by hour. Worked out a
// row at a time, so a row written while the period is shown costs one step; on any thread.
#include "record/PassageRow.h"

#include <QDate>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace history {

// A timetable line as the record names it: its planned minute and its train's label.
struct LineKey {
    QTime planned;
    QString train;
    auto operator<=>(const LineKey& other) const {
        if (planned != other.planned)
            return planned.msecsSinceStartOfDay() <=> other.planned.msecsSinceStartOfDay();
        return QString::compare(train, other.train) <=> 0;
    }
    bool operator==(const LineKey&) const = default;
};

// The line a row is of: a train on the timetable or one not seen; none for an extra train or a
// row without a planned time.
std::optional<LineKey> lineOf(const record::PassageRow& row);

struct LinePunctuality {
    LineKey line;
    int matched = 0;        // passages matched to it
    int notSeen = 0;        // of its trains not seen
    double medianDelay = 0; // of the matched passages, in minutes (late > 0)
    int worstDelay = 0;     // the latest of them
    double withinOne = 0;   // share of the matched passages at most 1 min off, early or late
    double withinFive = 0;  // the same, 5 min
};

struct DayCount {
    int seen = 0, matched = 0, extra = 0, notSeen = 0;
};

class History {
public:
    void add(const record::PassageRow& row);

    // The days with rows, and of them the weekdays (Monday to Friday) and weekend days.
    int days() const { return int(days_.size()); }
    int weekdays() const { return weekdays_; }
    int weekendDays() const { return days() - weekdays_; }
    QDate first() const { return days_.empty() ? QDate() : days_.begin()->first; }
    QDate last() const { return days_.empty() ? QDate() : days_.rbegin()->first; }
    const std::map<QDate, DayCount>& perDay() const { return days_; }

    // Trains seen in each hour of the day (00:00-01:00 first), over the period's weekdays or
    // weekend days; and the same as an average per such day with rows.
    const std::array<int, 24>& seenByHour(bool weekend) const {
        return weekend ? weekendHours_ : weekdayHours_;
    }
    std::array<double, 24> averageByHour(bool weekend) const;
    const std::array<int, 24>& extraByHour() const { return extraHours_; }

    int seen() const { return seen_; }
    int matched() const { return matched_; }
    int extra() const { return extra_; }
    int notSeen() const { return notSeen_; }

    int lineCount() const { return int(lines_.size()); }
    // Each timetable line's figures, by planned time and label.
    std::vector<LinePunctuality> lines() const;
    // All the lines as one: the shares over every matched passage.
    LinePunctuality overall() const;

private:
    // The delays as how many of each minute: a line's figures take a step per minute seen, not
    // per passage, however long the period.
    struct Line {
        std::map<int, int> delays;
        int matched = 0;
        int notSeen = 0;
        void add(const record::PassageRow& row);
    };
    static LinePunctuality figures(const LineKey& key, const Line& line);
    std::map<QDate, DayCount> days_;
    int weekdays_ = 0;
    std::array<int, 24> weekdayHours_{}, weekendHours_{}, extraHours_{};
    int seen_ = 0, matched_ = 0, extra_ = 0, notSeen_ = 0;
    std::map<LineKey, Line> lines_;
    Line all_; // the lines as one
};

bool isWeekend(QDate day);

// What the plots show, in words: a sentence each, for the line beneath the plot and for a
// screen reader.
QString hoursText(const History& history);
QString daysText(const History& history);
QString extraText(const History& history);
QString punctualityText(const History& history);
// The same with the lines as history.lines() gives them, when they are at hand.
QString punctualityText(const History& history, const std::vector<LinePunctuality>& lines);

// "1.5 min late", "on time", "2 min early": a delay in minutes as the tables say it.
QString minutesText(double delay);
// "97 %"
QString shareText(double share);
// A row's measures as the tables show them: "12.4 s", "95 km/h", "160 m"; empty when not known.
QString inViewText(const record::PassageRow& row);
QString speedText(const record::PassageRow& row);
QString lengthText(const record::PassageRow& row);

} // namespace history
