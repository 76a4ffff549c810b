#pragma once
// The tables of a period: its rows (filtered and sorted as the library orders them) and its
// timetable lines' punctuality.
#include "history/History.h"
#include "history/RowOrder.h"

#include <QAbstractTableModel>
#include <vector>

namespace passages {

class PeriodRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PeriodRowsModel(QObject* parent = nullptr);

    // In place of the rows before; the filter and the sort stay.
    void setRows(std::vector<record::PassageRow> rows);
    // One more row, in its place when the filter takes it.
    void addRow(record::PassageRow row);
    void setFilter(const history::RowFilter& filter);
    const history::RowFilter& filter() const { return filter_; }
    const history::RowSort& rowSort() const { return sort_; }

    // The rows shown, in their order.
    std::vector<record::PassageRow> shownRows() const;
    const record::PassageRow& rowAt(int row) const { return rows_[size_t(order_[size_t(row)])]; }
    const std::vector<record::PassageRow>& allRows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void reorder();

    std::vector<record::PassageRow> rows_;
    std::vector<int> order_;
    history::RowFilter filter_;
    history::RowSort sort_;
};

class LinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columns {
        PlannedCol,
        TrainCol,
        MatchedCol,
        NotSeenCol,
        MedianCol,
        WorstCol,
        WithinOneCol,
        WithinFiveCol,
        ColCount
    };
    // Sorts by this role: the figure itself.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit LinesModel(QObject* parent = nullptr);
    void setLines(std::vector<history::LinePunctuality> lines);
    const std::vector<history::LinePunctuality>& lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<history::LinePunctuality> lines_;
};

} // namespace passages
