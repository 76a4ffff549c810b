#pragma once
// Which of a feed's services run on the service days that can bring a train to the asked date.
// A stop time is counted from the start of its trip's service day and may lie past 24:00 (25:10
// is 01:10 the next day), and the offset to the camera may move it over midnight either way, so
// the service days from two days before the date to the day after it all feed it.
#include <QDate>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gtfs {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>()(text);
    }
};
template <class T>
using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

// "20260615" as a date; invalid when it is none.
QDate feedDate(std::string_view text);

class ServiceDays {
public:
    static constexpr int FirstDay = -2, LastDay = 1; // days from the asked date
    static constexpr int DayCount = LastDay - FirstDay + 1;

    explicit ServiceDays(QDate date) : date_(date) {}

    // A calendar.txt row: `weekdays` bit 0 Monday .. bit 6 Sunday.
    void addWeekly(std::string_view service, unsigned weekdays, QDate start, QDate end);
    // A calendar_dates.txt row: 1 adds the date to the service, 2 removes it.
    void addException(std::string_view service, QDate date, int type);

    // Bit d - FirstDay is set when the service runs on the asked date + d.
    unsigned runs(std::string_view service) const;
    // The first and last day any service runs on (or could, by the calendar's ranges).
    QDate first() const { return first_; }
    QDate last() const { return last_; }
    QDate date() const { return date_; }

private:
    void widen(QDate date);

    QDate date_, first_, last_;
    StringMap<unsigned> weekly_;
    StringMap<unsigned> added_, removed_;
};

} // namespace gtfs
