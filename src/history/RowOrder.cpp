/*
 * Filters and sorts a list of passage rows without moving them: the order is a vector of positions
 * into the rows. rowOrder() builds it whole, and placeOf() finds where one more position belongs.
 * Both use the comparison in Before, so a row placed later lands where a full sort would have put
 * it.
 */
#include "history/RowOrder.h"

#include "record/PeriodReader.h"

#include <algorithm>
#include <numeric>

namespace history {
namespace {

// -1, 0 or 1 for a against b on one column; an empty value first.
template <typename T> int compare(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value())
        return a.has_value() ? 1 : -1;
    if (!a)
        return 0;
    return *a < *b ? -1 : *b < *a ? 1 : 0;
}

// An invalid time becomes an empty value, which compare() puts before every real time.
std::optional<int> timeOf(QTime time) {
    return time.isValid() ? std::optional<int>(time.msecsSinceStartOfDay()) : std::nullopt;
}

int compareClock(const record::PassageRow& a, const record::PassageRow& b) {
    if (a.date != b.date)
        return a.date < b.date ? -1 : 1;
    const int at = record::timeInDay(a).msecsSinceStartOfDay();
    const int bt = record::timeInDay(b).msecsSinceStartOfDay();
    return at < bt ? -1 : at > bt ? 1 : 0;
}

int compareOn(RowColumn column, const record::PassageRow& a, const record::PassageRow& b) {
    switch (column) {
    case DateCol:
        return compareClock(a, b);
    case TimeCol:
        return compare(timeOf(a.time), timeOf(b.time));
    case PlannedCol:
        return compare(timeOf(a.planned), timeOf(b.planned));
    case TrainCol:
        return QString::compare(a.train, b.train, Qt::CaseInsensitive);
    case DelayCol:
        // An extra train's delay counts as empty, whatever the row holds, so these rows sort
        // together.
        return compare(a.kind == record::RowKind::Extra ? std::nullopt : a.delayMin,
                       b.kind == record::RowKind::Extra ? std::nullopt : b.delayMin);
    case KindCol:
        // Sorted by the kind's text, not by the enum's order.
        return QString::compare(record::kindText(a.kind), record::kindText(b.kind));
    case DirectionCol:
        return compare(std::optional<int>(int(a.direction)), std::optional<int>(int(b.direction)));
    case InViewCol:
        return compare(a.seenS, b.seenS);
    case SpeedCol:
        return compare(a.speedKmh, b.speedKmh);
    case LengthCol:
        return compare(a.lengthM, b.lengthM);
    case RowColumnCount:
        // Not a column; it compares as equal, which leaves the order to the clock.
        break;
    }
    return 0;
}

struct Before {
    const std::vector<record::PassageRow>& rows;
    RowSort sort;
    bool operator()(int a, int b) const {
        const record::PassageRow& ra = rows[size_t(a)];
        const record::PassageRow& rb = rows[size_t(b)];
        // Descending turns the column round, never the clock: equal values keep its order.
        int order = compareOn(sort.column, ra, rb);
        // This also turns round the empty values, which come last when descending.
        if (sort.descending)
            order = -order;
        if (order == 0)
            order = compareClock(ra, rb);
        // The position settles what is left, so two different rows never compare as equal and the
        // result doesn't depend on std::sort, which may reorder equals.
        if (order == 0)
            order = a < b ? -1 : a > b ? 1 : 0;
        return order < 0;
    }
};

} // namespace

// A part of the filter that isn't set lets every row through. With a line set, extra trains and
// rows without a planned time drop out, as lineOf() gives them no line.
bool RowFilter::accepts(const record::PassageRow& row) const {
    if (kind && row.kind != *kind)
        return false;
    if (direction && row.direction != *direction)
        return false;
    if (line) {
        const std::optional<LineKey> of = lineOf(row);
        if (!of || *of != *line)
            return false;
    }
    return true;
}

std::vector<int> rowOrder(const std::vector<record::PassageRow>& rows, const RowFilter& filter,
                          const RowSort& sort) {
    std::vector<int> order;
    order.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (filter.accepts(rows[i]))
            order.push_back(int(i));
    const Before before{rows, sort};
    // Checking takes one pass, which spares the sort when the rows are already in the asked order.
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);
    return order;
}

// The row must already be in `rows`, since Before looks it up by position, and `order` must be
// sorted by this same `sort`. The filter is not applied and nothing is inserted; both are left to
// the caller.
std::vector<int>::iterator placeOf(std::vector<int>& order,
                                   const std::vector<record::PassageRow>& rows, int position,
                                   const RowSort& sort) {
    return std::upper_bound(order.begin(), order.end(), position, Before{rows, sort});
}

} // namespace history
