/*
 * Tallies passage rows into counts per day, per hour and per timetable line, and puts the results
 * into sentences. History::add() is the one place where the tallies change: it files each row
 * under its day and hour and, when lineOf() names a line, in that line's delays and in those of
 * all lines together. Medians, shares and averages are worked out from the tallies when asked for.
 * The text functions only read a History, and each deals with an empty one before it divides or
 * looks for a maximum.
 */
#include "history/History.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace history {
namespace {

using record::RowKind;

bool onTimetable(const record::PassageRow& row) {
    if (row.kind == RowKind::Matched)
        return true;
    // A row from before the kind column was a timetable line's when it had a delay.
    return row.kind == RowKind::Unknown && row.delayMin && row.planned.isValid();
}

// The last hour reads 23:00 to 24:00, not to 00:00.
QString hourSpan(int hour) {
    return QStringLiteral("%1:00\u2013%2:00")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(hour + 1, 2, 10, QLatin1Char('0'));
}

// 4.97 gives "5" and 2.5 gives "2.5"; a value within 0.05 of a whole number loses its decimal.
QString number(double value) {
    // One decimal where it says something; a full stop, whatever the locale.
    return std::abs(value - std::round(value)) < 0.05 ? QString::number(qint64(std::round(value)))
                                                      : QString::number(value, 'f', 1);
}

QString count(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString dayText(QDate day) {
    return day.toString(u"yyyy-MM-dd");
}

} // namespace

// QDate numbers the days from Monday 1 to Sunday 7.
bool isWeekend(QDate day) {
    return day.dayOfWeek() >= 6;
}

std::optional<LineKey> lineOf(const record::PassageRow& row) {
    if (!row.planned.isValid() || (row.kind != RowKind::NotSeen && !onTimetable(row)))
        return std::nullopt;
    // Seconds are dropped, so rows planned at 14:05:00 and 14:05:30 with the same label fall on
    // one line.
    return LineKey{QTime(row.planned.hour(), row.planned.minute()), row.train};
}

void History::add(const record::PassageRow& row) {
    // try_emplace tells whether the date is new, so weekdays_ goes up once per day and not once
    // per row. Any row makes its day exist, even one of a train not seen, and such days count in
    // the averages.
    const auto [day, isNew] = days_.try_emplace(row.date);
    if (isNew && !isWeekend(row.date))
        ++weekdays_;
    DayCount& counts = day->second;
    if (row.kind == RowKind::NotSeen) {
        ++counts.notSeen;
        // A train not seen has no hour to be filed under, so it stays out of seen_ and the hourly
        // counts.
        ++notSeen_;
    } else if (row.time.isValid()) {
        ++counts.seen;
        ++seen_;
        (isWeekend(row.date) ? weekendHours_ : weekdayHours_)[size_t(row.time.hour())]++;
        if (row.kind == RowKind::Extra) {
            ++counts.extra;
            ++extra_;
            // Extra trains are also in the weekday or weekend hours above; this is a part of those
            // counts, not an addition to them. A row that is neither extra nor on the timetable
            // counts as seen only.
            extraHours_[size_t(row.time.hour())]++;
        } else if (onTimetable(row)) {
            ++counts.matched;
            ++matched_;
        }
    }
    // Apart from the branches above: what matters here is the planned time and the delay, not the
    // time seen. The row goes to its line and to all_ alike, which keeps overall() in step with
    // lines().
    if (const std::optional<LineKey> key = lineOf(row)) {
        lines_[*key].add(row);
        all_.add(row);
    }
}

void History::Line::add(const record::PassageRow& row) {
    if (row.kind == RowKind::NotSeen) {
        ++notSeen;
    } else if (row.delayMin) {
        // delays and matched go up together, so the counts in delays always add up to matched;
        // figures() relies on that. A row without a delay leaves both alone.
        ++delays[*row.delayMin];
        ++matched;
    }
}

// Divides by the days that have rows, not by the calendar days in the period: 30 trains between
// 08:00 and 09:00 over 5 such weekdays give 6. Without such days the result is all zeros.
std::array<double, 24> History::averageByHour(bool weekend) const {
    std::array<double, 24> average{};
    const int dayCount = weekend ? weekendDays() : weekdays();
    if (dayCount > 0)
        for (size_t hour = 0; hour < 24; ++hour)
            average[hour] = double(seenByHour(weekend)[hour]) / dayCount;
    return average;
}

LinePunctuality History::figures(const LineKey& key, const Line& from) {
    LinePunctuality line;
    line.line = key;
    line.notSeen = from.notSeen;
    line.matched = from.matched;
    // Below this point there is at least one delay; without one, the median and the last map entry
    // would not exist.
    if (from.matched == 0)
        return line;
    // The delays at places n / 2 - 1 and n / 2 in order, and those within 1 and 5 min.
    const int n = from.matched;
    // `before` is how many passages lie ahead of the current delay in order. With 0 min twice, 1
    // min once and 4 min once, n is 4: place 1 falls on 0 and place 2 on 1, so the median is 0.5,
    // withinOne 0.75 and withinFive 1.
    int before = 0, one = 0, five = 0;
    std::optional<int> lower, upper;
    // The map runs from the earliest to the latest delay, and the search for the places needs that
    // order.
    for (const auto& [delay, count] : from.delays) {
        if (!lower && before + count > n / 2 - 1)
            lower = delay;
        if (!upper && before + count > n / 2)
            upper = delay;
        before += count;
        if (std::abs(delay) <= 1)
            one += count;
        if (std::abs(delay) <= 5)
            five += count;
    }
    // An odd n has one middle place, n / 2, which is upper; lower is not used then. Dividing by
    // 2.0 keeps the half minute.
    line.medianDelay = n % 2 ? *upper : (*lower + *upper) / 2.0;
    // The highest key is the latest passage, not the one furthest off: for delays of -6 and 2 it
    // is 2, and it is negative when all were early.
    line.worstDelay = from.delays.rbegin()->first;
    line.withinOne = double(one) / n;
    line.withinFive = double(five) / n;
    return line;
}

std::vector<LinePunctuality> History::lines() const {
    std::vector<LinePunctuality> result;
    result.reserve(lines_.size());
    for (const auto& [key, line] : lines_)
        result.push_back(figures(key, line));
    return result;
}

// Worked out from the joint delays, because a median over all passages can't be had from the
// lines' own medians. The key is left empty.
LinePunctuality History::overall() const {
    return figures({}, all_);
}

QString minutesText(double delay) {
    // The same limit as in number(), so a delay that would print as "0 min" reads "on time"
    // instead.
    if (std::abs(delay) < 0.05)
        return QStringLiteral("on time");
    return QStringLiteral("%1 min %2")
        .arg(number(std::abs(delay)), delay > 0 ? QLatin1String("late") : QLatin1String("early"));
}

QString shareText(double share) {
    return QStringLiteral("%1 %").arg(number(share * 100));
}

// Unlike speed and length this keeps its decimal even when whole: "12.0 s".
QString inViewText(const record::PassageRow& row) {
    return row.seenS ? QStringLiteral("%1 s").arg(QString::number(*row.seenS, 'f', 1)) : QString();
}

QString speedText(const record::PassageRow& row) {
    return row.speedKmh ? QStringLiteral("%1 km/h").arg(number(*row.speedKmh)) : QString();
}

QString lengthText(const record::PassageRow& row) {
    return row.lengthM ? QStringLiteral("%1 m").arg(number(*row.lengthM)) : QString();
}

QString hoursText(const History& history) {
    if (history.seen() == 0)
        return QStringLiteral("Passages per hour of the day: no train seen in the period.");
    QStringList parts;
    for (bool weekend : {false, true}) {
        const int dayCount = weekend ? history.weekendDays() : history.weekdays();
        const char* what = weekend ? "weekend day" : "weekday";
        const char* whats = weekend ? "weekend days" : "weekdays";
        if (dayCount == 0) {
            parts << QStringLiteral("no %1").arg(QLatin1String(whats));
            continue;
        }
        // The 24 hourly averages add up to the average number of trains a day.
        const std::array<double, 24> average = history.averageByHour(weekend);
        // max_element gives the first of equals, so the earliest hour is named on a tie.
        const auto busiest = std::max_element(average.begin(), average.end());
        double total = 0;
        for (double a : average)
            total += a;
        // Singular or plural goes by the printed text: an average of 1.02 prints as "1" and so
        // takes "train".
        const QString trains = number(total);
        QString part = QStringLiteral("on %1 %2 %3 a day")
                           .arg(count(dayCount, what, whats), trains,
                                QLatin1String(trains == QLatin1String("1") ? "train" : "trains"));
        // Zero when none of these days had a train seen; there is no busiest hour to name then.
        if (*busiest > 0)
            part += QStringLiteral(", most at %1 (%2)")
                        .arg(hourSpan(int(busiest - average.begin())), number(*busiest));
        parts << part;
    }
    return QStringLiteral("Passages per hour of the day, on average per day with rows: %1.")
        .arg(parts.join(QStringLiteral("; ")));
}

QString daysText(const History& history) {
    if (history.days() == 0)
        return QStringLiteral("Passages per day: no rows in the period.");
    const auto& days = history.perDay();
    // Both start at the first day, which exists because of the check above. The strict comparisons
    // below leave a tie with the earliest day. Days without rows are not in the map, so they can't
    // be the fewest.
    auto most = days.begin(), fewest = days.begin();
    for (auto day = days.begin(); day != days.end(); ++day) {
        if (day->second.seen > most->second.seen)
            most = day;
        if (day->second.seen < fewest->second.seen)
            fewest = day;
    }
    QString text = QStringLiteral("Passages per day, %1 to %2: %3 with rows, %4 trains seen a "
                                  "day on average, most %5 on %6, fewest %7 on %8")
                       .arg(dayText(history.first()), dayText(history.last()),
                            count(history.days(), "day", "days"),
                            number(double(history.seen()) / history.days()))
                       .arg(most->second.seen)
                       .arg(dayText(most->first))
                       .arg(fewest->second.seen)
                       .arg(dayText(fewest->first));
    if (history.notSeen() > 0)
        text += QStringLiteral("; %1 not seen").arg(count(history.notSeen(), "train", "trains"));
    return text + QLatin1Char('.');
}

QString extraText(const History& history) {
    if (history.extra() == 0)
        return QStringLiteral("Extra trains by hour of the day: none in the period.");
    const std::array<int, 24>& hours = history.extraByHour();
    const auto busiest = std::max_element(hours.begin(), hours.end());
    // Eight hours: 22 and 23, then 0 to 5.
    int night = 0; // 22:00 to 06:00
    for (int hour = 0; hour < 24; ++hour)
        if (hour >= 22 || hour < 6)
            night += hours[size_t(hour)];
    return QStringLiteral("Extra trains by hour of the day: %1 in the period, most at %2 (%3); "
                          "%4 at night, from 22:00 to 06:00.")
        .arg(history.extra())
        .arg(hourSpan(int(busiest - hours.begin())))
        .arg(*busiest)
        .arg(night);
}

QString punctualityText(const History& history) {
    return punctualityText(history, history.lines());
}

// `lines` should come from the same history: the totals are taken from history.overall(), while
// only the latest line is picked from `lines`.
QString punctualityText(const History& history, const std::vector<LinePunctuality>& lines) {
    const LinePunctuality all = history.overall();
    if (all.matched == 0 && all.notSeen == 0)
        return QStringLiteral("Punctuality: no train of the timetable in the period.");
    QString text = QStringLiteral("Punctuality: %1 matched to the timetable's lines, %2 within "
                                  "1 min and %3 within 5 min of their time, median %4; %5 not "
                                  "seen")
                       .arg(count(all.matched, "passage", "passages"), shareText(all.withinOne),
                            shareText(all.withinFive), minutesText(all.medianDelay),
                            count(all.notSeen, "train", "trains"));
    // The line that is latest as a rule, the one a person would ask about.
    std::optional<LinePunctuality> latest;
    // Lines without a matched passage are passed over, as their median of 0 is only a default. On
    // a tie the first line in the list stays.
    for (const LinePunctuality& line : lines)
        if (line.matched > 0 && (!latest || line.medianDelay > latest->medianDelay))
            latest = line;
    // Left out when even the highest median is not late. The texts go into one arg() call, so a
    // percent sign and digit in a train's label is not taken for a place to fill.
    if (latest && latest->medianDelay > 0)
        text += QStringLiteral("; the latest as a rule: %1 %2, median %3")
                    .arg(latest->line.planned.toString(u"HH:mm"), latest->line.train,
                         minutesText(latest->medianDelay));
    return text + QLatin1Char('.');
}

} // namespace history
