/*
 * Feeds two tables of a period to Qt views: its rows, and the punctuality of its timetable lines.
 * The rows model keeps the rows in the order they arrived, with a separate list of positions for
 * those the filter accepts, in sort order; filtering and sorting rebuild that list and leave the
 * rows where they are. The lines model keeps its lines as given and offers plain figures under a
 * role of its own, so that a proxy can sort by number while the cells show text.
 */
#include "passages/HistoryModels.h"

#include "passages/DaySummary.h"
#include "passages/PassagesModel.h"

#include <QFont>

namespace passages {

using history::RowColumn;

PeriodRowsModel::PeriodRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void PeriodRowsModel::setRows(std::vector<record::PassageRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // Worked out between the begin and end calls, so that a view does not meet new rows with old
    // positions, which could point past the end of rows_.
    order_ = history::rowOrder(rows_, filter_, sort_);
    endResetModel();
}

void PeriodRowsModel::addRow(record::PassageRow row) {
    // Asked before the row is moved from. A row the filter refuses is still stored, without a
    // position in order_, and appears once a later filter accepts it.
    const bool shown = filter_.accepts(row);
    rows_.push_back(std::move(row));
    if (!shown)
        return;
    const int position = int(rows_.size()) - 1;
    // The row is already in rows_, so placeOf can compare it by its position. With order_ {2, 0,
    // 1} and a new row 3 that belongs second, place is 1 and order_ becomes {2, 3, 0, 1}.
    const auto at = history::placeOf(order_, rows_, position, sort_);
    const int place = int(at - order_.begin());
    // Qt wants this announced before the model changes. Since order_ is untouched until the
    // insert, the iterator found above still holds.
    beginInsertRows({}, place, place);
    order_.insert(at, position);
    endInsertRows();
}

void PeriodRowsModel::setFilter(const history::RowFilter& filter) {
    filter_ = filter;
    reorder();
}

void PeriodRowsModel::sort(int column, Qt::SortOrder order) {
    // Qt passes -1 to ask for no sorting; the sort in force is then kept.
    if (column < 0 || column >= history::RowColumnCount)
        return;
    sort_ = {RowColumn(column), order == Qt::DescendingOrder};
    reorder();
}

// A full reset, so views drop their selection. HistoryPanel listens for the modelReset signal to
// bring its count and plots up to date, so replacing the reset with layout signals would leave
// those stale.
void PeriodRowsModel::reorder() {
    beginResetModel();
    order_ = history::rowOrder(rows_, filter_, sort_);
    endResetModel();
}

std::vector<record::PassageRow> PeriodRowsModel::shownRows() const {
    std::vector<record::PassageRow> rows;
    rows.reserve(order_.size());
    for (int i : order_)
        rows.push_back(rows_[size_t(i)]);
    return rows;
}

int PeriodRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

int PeriodRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : history::RowColumnCount;
}

QVariant PeriodRowsModel::data(const QModelIndex& index, int role) const {
    // rowAt() checks no bounds, so a row past those shown has to stop here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const record::PassageRow& row = rowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (RowColumn(index.column())) {
        case history::DateCol:
            return row.date.toString(u"yyyy-MM-dd");
        case history::TimeCol:
            // An empty cell tells a sighted reader enough beside the italics and the other
            // columns; a screen reader gets the words instead.
            if (!row.time.isValid())
                return role == Qt::AccessibleTextRole ? QStringLiteral("not seen") : QString();
            return row.time.toString(u"HH:mm:ss");
        case history::PlannedCol:
            return row.planned.isValid() ? row.planned.toString(u"HH:mm") : QString();
        case history::TrainCol:
            return PassagesModel::shortened(row.train);
        case history::DelayCol:
            return delayText(row);
        case history::KindCol:
            return record::kindText(row.kind);
        case history::DirectionCol:
            return record::directionText(row.direction);
        case history::InViewCol:
            return history::inViewText(row);
        case history::SpeedCol:
            return history::speedText(row);
        case history::LengthCol:
            return history::lengthText(row);
        case history::RowColumnCount:
            break;
        }
        return {};
    }
    if (role == Qt::FontRole && row.kind == record::RowKind::NotSeen) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (role == Qt::TextAlignmentRole && index.column() != history::TrainCol)
        return int(Qt::AlignCenter);
    return {};
}

QVariant PeriodRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Looked up by column number, so the order has to follow RowColumn, and a new column needs its
    // name here as well as its case in data().
    static const char* const names[] = {"date", "time",      "planned", "train", "delay",
                                        "kind", "direction", "in view", "speed", "length"};
    return section >= 0 && section < history::RowColumnCount ? QString::fromLatin1(names[section])
                                                             : QVariant();
}

LinesModel::LinesModel(QObject* parent) : QAbstractTableModel(parent) {}

void LinesModel::setLines(std::vector<history::LinePunctuality> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

int LinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines_.size());
}

int LinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount;
}

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const history::LinePunctuality& line = lines_[size_t(index.row())];
    const bool any = line.matched > 0;
    if (role == SortRole) {
        switch (index.column()) {
        case PlannedCol:
            // Milliseconds since midnight, so 08:05 sorts as 29100000.
            return line.line.planned.msecsSinceStartOfDay();
        case TrainCol:
            return line.line.train;
        case MatchedCol:
            return line.matched;
        case NotSeenCol:
            return line.notSeen;
        case MedianCol:
            // Far below a real delay, so lines without matched trains come together at one end of
            // the sort. The shares below use -1 in the same way, as a share is not negative.
            return any ? line.medianDelay : -1e9;
        case WorstCol:
            return any ? line.worstDelay : -1e9;
        case WithinOneCol:
            return any ? line.withinOne : -1.0;
        case WithinFiveCol:
            return any ? line.withinFive : -1.0;
        }
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case PlannedCol:
            return line.line.planned.toString(u"HH:mm");
        case TrainCol:
            return PassagesModel::shortened(line.line.train);
        case MatchedCol:
            return line.matched;
        case NotSeenCol:
            return line.notSeen;
        case MedianCol:
            return any ? history::minutesText(line.medianDelay) : QString();
        case WorstCol:
            return any ? history::minutesText(line.worstDelay) : QString();
        case WithinOneCol:
            return any ? history::shareText(line.withinOne) : QString();
        case WithinFiveCol:
            return any ? history::shareText(line.withinFive) : QString();
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() != TrainCol)
        return int(Qt::AlignCenter);
    return {};
}

QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of Columns, which is the index used here.
    static const char* const names[] = {"planned",      "train",        "matched",
                                        "not seen",     "median delay", "worst delay",
                                        "within 1 min", "within 5 min"};
    return section >= 0 && section < ColCount ? QString::fromLatin1(names[section]) : QVariant();
}

} // namespace passages
