/*
 * Turns a feed's calendar rows into one bit mask per service, with a bit for each service day from
 * FirstDay to LastDay. Weekly rows and exceptions go into separate maps that are only combined in
 * runs(), so the rows may arrive in any order. Along the way widen() stretches the span that
 * first() and last() report.
 */
#include "gtfs/ServiceDays.h"

namespace gtfs {

QDate feedDate(std::string_view text) {
    if (text.size() != 8)
        return {};
    int value[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part)
        for (int i = 0; i < widths[part]; ++i, ++at) {
            if (text[at] < '0' || text[at] > '9')
                return {};
            value[part] = value[part] * 10 + (text[at] - '0');
        }
    // QDate comes out invalid for a day that doesn't exist, such as 20260231.
    return QDate(value[0], value[1], value[2]);
}

void ServiceDays::widen(QDate date) {
    if (!first_.isValid() || date < first_)
        first_ = date;
    if (!last_.isValid() || date > last_)
        last_ = date;
}

void ServiceDays::addWeekly(std::string_view service, unsigned weekdays, QDate start, QDate end) {
    widen(start);
    widen(end);
    unsigned bits = 0;
    for (int d = FirstDay; d <= LastDay; ++d) {
        const QDate day = date_.addDays(d);
        // dayOfWeek() is 1 for Monday, hence the - 1. Asked for Monday 2026-06-15, d = -2 is a
        // Saturday: weekday bit 5 is tested and result bit 0 set.
        if (day >= start && day <= end && (weekdays >> (day.dayOfWeek() - 1) & 1u))
            bits |= 1u << (d - FirstDay);
    }
    weekly_[std::string(service)] |= bits;
}

void ServiceDays::addException(std::string_view service, QDate date, int type) {
    // Done before the window check, so added dates far from the asked one still count in the span.
    if (type == 1)
        widen(date);
    const qint64 d = date_.daysTo(date);
    if (d < FirstDay || d > LastDay)
        return;
    const unsigned bit = 1u << (d - FirstDay);
    StringMap<unsigned>& into = type == 1 ? added_ : removed_;
    const auto found = into.find(service);
    if (found == into.end())
        into.emplace(std::string(service), bit);
    else
        found->second |= bit;
}

unsigned ServiceDays::runs(std::string_view service) const {
    unsigned bits = 0;
    if (const auto found = weekly_.find(service); found != weekly_.end())
        bits = found->second;
    if (const auto found = added_.find(service); found != added_.end())
        bits |= found->second;
    // Removals come last, so they beat both the weekly pattern and an added date.
    if (const auto found = removed_.find(service); found != removed_.end())
        bits &= ~found->second;
    return bits;
}

} // namespace gtfs
