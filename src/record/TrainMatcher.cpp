/*
 * Pairs passages with timetable lines and reports the lines that went by untaken, counting in
 * seconds and minutes of wall-clock time. Each thing told first goes through noteTime, which moves
 * the shared clock forward, cuts the watched span at a silence and sets where deciding starts. A
 * passage puts its line and day into the taken set. A later tick walks the windows that closed
 * since the last one, drops the taken lines and reports the rest if their whole window lies in one
 * watched span; after that no passage can claim them.
 */
#include "record/TrainMatcher.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace record {
namespace {

constexpr qint64 DaySeconds = 24 * 60 * 60;
constexpr int DayMinutes = 24 * 60;
constexpr qint64 Open = std::numeric_limits<qint64>::max();

// Rounds down also below zero, where plain division rounds towards zero: floorDiv(-1, 60) is -1,
// not 0.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

PassageRow notSeenRow(const NotSeen& train) {
    PassageRow row;
    row.date = train.date;
    row.train = train.label;
    row.planned = train.planned;
    row.kind = RowKind::NotSeen;
    return row;
}

void applyMatch(PassageRow& row, const Match& match) {
    row.planned = match.planned;
    row.delayMin = match.delayMin;
    row.kind = match.kind;
}

TrainMatcher::TrainMatcher(std::vector<PlannedTrain> timetable, int windowMinutes)
    : window_(std::clamp(windowMinutes, 0, MaxWindowMinutes)) {
    for (PlannedTrain& train : timetable)
        if (train.time.isValid()) {
            // Only the minute counts.
            train.time = QTime(train.time.hour(), train.time.minute());
            timetable_.push_back(std::move(train));
        }
    byMinute_.reserve(timetable_.size());
    for (size_t i = 0; i < timetable_.size(); ++i) {
        const QTime time = timetable_[i].time;
        byMinute_.push_back({time.hour() * 60 + time.minute(), int(i)});
    }
    // The binary searches in minutesOfDay need this order. Stable, so lines planned for the same
    // minute keep their timetable order.
    std::stable_sort(byMinute_.begin(), byMinute_.end(),
                     [](const Entry& a, const Entry& b) { return a.minute < b.minute; });
}

qint64 TrainMatcher::wallSeconds(const QDateTime& at) {
    // Counting days by Julian number lets floorDiv by DayMinutes give the day back, ready for
    // QDate::fromJulianDay.
    return at.date().toJulianDay() * DaySeconds + at.time().msecsSinceStartOfDay() / 1000;
}

qint64 TrainMatcher::closesAt(qint64 planned) const {
    // One minute more than the window, since its last minute counts whole: with a window of 10,
    // the line of 14:05 still takes a passage at 14:15:59 and closes at 14:16:00.
    return planned + qint64(window_ + 1) * 60;
}

std::pair<std::vector<TrainMatcher::Entry>::const_iterator,
          std::vector<TrainMatcher::Entry>::const_iterator>
TrainMatcher::minutesOfDay(int first, int last) const {
    const auto byMinute = [](const Entry& e, int minute) { return e.minute < minute; };
    const auto begin = std::lower_bound(byMinute_.begin(), byMinute_.end(), first, byMinute);
    const auto end = std::lower_bound(begin, byMinute_.end(), last + 1, byMinute);
    return {begin, end};
}

void TrainMatcher::noteTime(qint64 at) {
    if (watchingNow_ && at > *latest_ + MaxSilenceSeconds) {
        // Nothing was watched while the program was not told the time.
        watched_.back().second = *latest_;
        if (watched_.back().first >= *latest_)
            watched_.pop_back();
        watched_.emplace_back(at, Open);
    }
    if (!latest_ || at > *latest_)
        latest_ = at;
    // The first time told starts the deciding, so windows that closed before it are never reported
    // as not seen.
    if (!decidedUpTo_)
        decidedUpTo_ = at;
}

void TrainMatcher::watching(const QDateTime& when, bool on) {
    noteTime(wallSeconds(when));
    // The latest time rather than the one given: after the clock was set back, the spans still
    // stay in order.
    const qint64 at = *latest_;
    if (on == watchingNow_)
        return;
    watchingNow_ = on;
    if (on) {
        // Off and on again within the same second: one span.
        if (!watched_.empty() && watched_.back().second >= at)
            watched_.back().second = Open;
        else
            watched_.emplace_back(at, Open);
    } else {
        watched_.back().second = at;
        if (watched_.back().first >= at)
            watched_.pop_back();
    }
}

bool TrainMatcher::watched(qint64 from, qint64 to) const {
    // The last span starting at or before `from` is the one that can hold it. Spans lie apart, so
    // two of them never cover a window together.
    auto after = std::upper_bound(watched_.begin(), watched_.end(), from,
                                  [](qint64 at, const auto& span) { return at < span.first; });
    if (after == watched_.begin())
        return false;
    return std::prev(after)->second >= to;
}

Match TrainMatcher::passage(const QDateTime& at, Direction direction) {
    // Matched at its own time, even when the clock was set back; time for the rest runs on.
    const qint64 t = wallSeconds(at);
    noteTime(t);
    const qint64 minute = floorDiv(t, 60);

    // Compared left to right: for a passage at 14:07:20, lines at 14:05 and 14:09 are both 2
    // minutes off, but 100 seconds beat 140, so 14:09 wins. The index settles lines of the same
    // minute.
    std::optional<std::tuple<qint64, qint64, qint64, int>> best; // the order of preference
    Instance bestInstance;
    // Near midnight the window reaches into two days: at 00:03 with a window of 10 it covers
    // minutes 1433 to 1439 of the day before and 0 to 13 of this one.
    for (qint64 day = floorDiv(minute - window_, DayMinutes);
         day <= floorDiv(minute + window_, DayMinutes); ++day) {
        const qint64 dayStart = day * DayMinutes;
        const int first = int(std::max<qint64>(minute - window_ - dayStart, 0));
        const int last = int(std::min<qint64>(minute + window_ - dayStart, DayMinutes - 1));
        const auto [begin, end] = minutesOfDay(first, last);
        for (auto e = begin; e != end; ++e) {
            const Instance instance{day, e->index};
            const qint64 plannedMinute = dayStart + e->minute;
            // decidedUpTo_ has a value here because noteTime ran above. A window that tick has
            // decided stays closed, even to a passage told late.
            if (taken_.count(instance) ||
                !directionsAgree(timetable_[size_t(e->index)].direction, direction) ||
                closesAt(plannedMinute * 60) <= *decidedUpTo_)
                continue;
            const auto preference =
                std::tuple(std::abs(minute - plannedMinute), std::abs(t - plannedMinute * 60),
                           plannedMinute, e->index);
            if (!best || preference < *best) {
                best = preference;
                bestInstance = instance;
            }
        }
    }
    if (!best)
        return {};
    taken_.insert(bestInstance);
    const PlannedTrain& train = timetable_[size_t(bestInstance.second)];
    const qint64 plannedMinute = std::get<2>(*best);
    return {RowKind::Matched, train.line,
            train.label,      QDate::fromJulianDay(bestInstance.first),
            train.time,       int(minute - plannedMinute)};
}

std::vector<NotSeen> TrainMatcher::tick(const QDateTime& when) {
    noteTime(wallSeconds(when));
    const qint64 now = *latest_;
    std::vector<NotSeen> notSeen;
    if (now <= *decidedUpTo_)
        return notSeen;
    // A clock that leapt forward by days: nothing before the leap counts as watched, so only
    // the last two days need looking at.
    const qint64 from = std::max(*decidedUpTo_, now - 2 * DaySeconds);
    // With a window of 10 this is 660 seconds. A tick at 14:16:00 after one at 14:15:30 gets 14:05
    // as both first and last minute; the next tick starts from 14:06, so a line is decided once.
    const qint64 span = qint64(window_ + 1) * 60;
    // Windows closing in (from, now]: planned minutes in [firstMinute, lastMinute].
    const qint64 firstMinute = floorDiv(from - span, 60) + 1;
    const qint64 lastMinute = floorDiv(now - span, 60);
    for (qint64 day = floorDiv(firstMinute, DayMinutes); day <= floorDiv(lastMinute, DayMinutes);
         ++day) {
        const qint64 dayStart = day * DayMinutes;
        const int first = int(std::max<qint64>(firstMinute - dayStart, 0));
        const int last = int(std::min<qint64>(lastMinute - dayStart, DayMinutes - 1));
        const auto [begin, end] = minutesOfDay(first, last);
        for (auto e = begin; e != end; ++e) {
            // Erasing tells whether a passage took the line and forgets it in one step, as its
            // window is not visited again.
            if (taken_.erase({day, e->index}))
                continue;
            const qint64 planned = (dayStart + e->minute) * 60;
            if (!watched(planned - qint64(window_) * 60, closesAt(planned)))
                continue;
            const PlannedTrain& train = timetable_[size_t(e->index)];
            notSeen.push_back({train.line, train.label, QDate::fromJulianDay(day), train.time});
        }
    }
    decidedUpTo_ = now;
    forgetBefore(now);
    return notSeen;
}

void TrainMatcher::forgetBefore(qint64 now) {
    // Windows still open began no earlier than this.
    const qint64 oldest = now - qint64(2 * window_ + 2) * 60;
    const auto stale = std::find_if(watched_.begin(), watched_.end(),
                                    [&](const auto& span) { return span.second > oldest; });
    watched_.erase(watched_.begin(), stale);
    // Taken lines of days long gone (their windows were passed over by a leap of the clock).
    const qint64 oldDay = floorDiv(now, DaySeconds) - 3;
    taken_.erase(taken_.begin(), taken_.lower_bound({oldDay, 0}));
}

} // namespace record
