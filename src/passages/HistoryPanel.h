#pragma once
// view → passages over a week, a month or all: the period's passages per hour of the day
// (weekdays and weekend days apart), per day and the extra trains by hour as plots with their
// words beneath, each timetable line's punctuality, and the period's rows filtered by line,
// direction and kind and sorted by any column; what is shown exported as CSV. Takes the rows
// and figures worked out on the record reader's thread, and a row at a time after.
#include "history/CsvExport.h"
#include "history/History.h"
#include "record/PassageRow.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTabWidget;

namespace passages {

class BarPlot;
class LinesModel;
class PeriodRowsModel;

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    // Asks where to save an export, given a name to suggest; empty for "cancelled".
    using SavePathAsker = std::function<QString(const QString& suggested)>;

    explicit HistoryPanel(QWidget* parent = nullptr);

    // The period's rows (by day, each in the order of the clock) and its figures.
    void showPeriod(const QString& title, std::vector<record::PassageRow> rows,
                    history::History figures);
    // A row the record has just written, of the period shown.
    void addRow(const record::PassageRow& row);
    const history::History& figures() const { return figures_; }

    void setSavePathAsker(SavePathAsker asker) { askPath_ = std::move(asker); }
    // Where exports are suggested; the data folder.
    void setExportFolder(const QString& folder) { exportFolder_ = folder; }

    QTabWidget* tabs() const { return tabs_; }
    QLabel* title() const { return title_; }
    BarPlot* hoursPlot() const { return hoursPlot_; }
    BarPlot* daysPlot() const { return daysPlot_; }
    BarPlot* extraPlot() const { return extraPlot_; }
    QLabel* hoursText() const { return hoursText_; }
    QLabel* daysText() const { return daysText_; }
    QLabel* extraText() const { return extraText_; }
    QLabel* punctualityText() const { return punctualityText_; }
    QTableView* linesTable() const { return linesTable_; }
    LinesModel* linesModel() const { return linesModel_; }
    QTableView* rowsTable() const { return rowsTable_; }
    PeriodRowsModel* rowsModel() const { return rowsModel_; }
    QComboBox* lineFilter() const { return lineFilter_; }
    QComboBox* directionFilter() const { return directionFilter_; }
    QComboBox* kindFilter() const { return kindFilter_; }
    QPushButton* exportRowsButton() const { return exportRows_; }
    QPushButton* exportLinesButton() const { return exportLines_; }
    // Writes the rows shown, or the lines' punctuality, to `path` (on the exporter's thread);
    // never to a file the program keeps in the data folder.
    void exportRows(const QString& path);
    void exportLines(const QString& path);

signals:
    // Something to tell in the window's status line: an export written, or why it was not.
    void notice(const QString& text);
    // An export's answer came (after notice).
    void exported();
    // The picture of a row of the table, asked for large.
    void pictureWanted(const record::PassageRow& row);

private:
    // `lines` is figures_.lines(), worked out once by the caller.
    void refresh(const std::vector<history::LinePunctuality>& lines);
    void fillLineFilter(const std::vector<history::LinePunctuality>& lines);
    void filterChosen();
    // Says why, when `path` is one of the program's own files.
    bool refused(const QString& path);

    history::History figures_;
    SavePathAsker askPath_;
    QString exportFolder_;
    history::CsvExporter* exporter_;

    QTabWidget* tabs_;
    QWidget* rowsTab_;
    QLabel* title_;
    BarPlot *hoursPlot_, *daysPlot_, *extraPlot_;
    QLabel *hoursText_, *daysText_, *extraText_, *punctualityText_;
    QTableView* linesTable_;
    LinesModel* linesModel_;
    QTableView* rowsTable_;
    PeriodRowsModel* rowsModel_;
    QComboBox *lineFilter_, *directionFilter_, *kindFilter_;
    QPushButton *exportRows_, *exportLines_;
    QLabel* rowsCount_;
};

} // namespace passages
