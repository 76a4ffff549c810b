#pragma once
// Which of a period's rows a table shows, and in which order: filtered by timetable line,
// direction and kind, sorted by any column (rows as far apart on it keep the order of the
// clock).
#include "history/History.h"
#include "record/PassageRow.h"

#include <optional>
#include <vector>

namespace history {

// The columns of a period's table, in their order.
enum RowColumn {
    DateCol,
    TimeCol,
    PlannedCol,
    TrainCol,
    DelayCol,
    KindCol,
    DirectionCol,
    InViewCol,
    SpeedCol,
    LengthCol,
    RowColumnCount
};

struct RowFilter {
    std::optional<LineKey> line;
    std::optional<record::Direction> direction; // Unknown: the rows that do not say
    std::optional<record::RowKind> kind;
    bool accepts(const record::PassageRow& row) const;
};

struct RowSort {
    RowColumn column = DateCol;
    bool descending = false;
};

// Positions in `rows` of the rows the filter accepts, in the sort's order. An empty value
// comes first when ascending, last when descending.
std::vector<int> rowOrder(const std::vector<record::PassageRow>& rows, const RowFilter& filter,
                          const RowSort& sort);
// Where the row at `position` of `rows` goes in an `order` made by rowOrder with `sort`.
std::vector<int>::iterator placeOf(std::vector<int>& order,
                                   const std::vector<record::PassageRow>& rows, int position,
                                   const RowSort& sort);

} // namespace history
