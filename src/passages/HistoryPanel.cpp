/*
 * Shows a period's history in three tabs: plots with their words, the punctuality of each
 * timetable line, and the rows with filters. The panel holds the figures and the rows model holds
 * the rows; both are replaced together for a new period and grow together when a row is added. A
 * change of filter or sort resets the rows model, and that reset signal redraws everything else
 * through refresh(). Exports take what the tables show, in the order they show it, and hand it to
 * an exporter that reports back by signal.
 */
#include "passages/HistoryPanel.h"

#include "passages/BarPlot.h"
#include "passages/HistoryModels.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace passages {
namespace {

const QColor Weekdays(0x15, 0x65, 0xc0), Weekend(0xe6, 0x51, 0x00), Seen(0x2e, 0x7d, 0x32),
    Extra(0x6a, 0x1b, 0x9a);

QLabel* words(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAccessibleName(name);
    // Reachable with the keyboard, so a screen reader user can come back to it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set after the flags, because QLabel picks a focus policy of its own when its interaction
    // flags change.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

QTableView* table(const QString& name, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setAccessibleName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Fixed heights and widths: a year of rows lays out as fast as a day.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setDefaultSectionSize(
        view->fontMetrics().horizontalAdvance(QStringLiteral("2026-06-15_")) + 12);
    return view;
}

// 24 labels, "00:00" to "23:00", one for each slot of the hourly plots. refresh() has every third
// one shown.
std::vector<QString> hourLabels() {
    std::vector<QString> labels;
    for (int hour = 0; hour < 24; ++hour)
        labels.push_back(QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
    return labels;
}

template <typename Values> std::vector<double> doubles(const Values& values) {
    return std::vector<double>(values.begin(), values.end());
}

// Letters of every script, digits and hyphens stay and the rest become underscores, so a title
// such as "June 2026" gives "passages-June_2026.csv". Path separators are replaced too, which
// keeps the title from naming a folder.
QString fileNameOf(QString title) {
    for (QChar& c : title)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return QStringLiteral("passages-%1.csv").arg(title);
}

} // namespace

// Builds the tabs first and connects the signals last. Filling the boxes and turning on sorting
// already emit signals, and refresh() uses widgets from all three tabs, so it must not run until
// they exist.
HistoryPanel::HistoryPanel(QWidget* parent)
    : QWidget(parent), exporter_(new history::CsvExporter(this)) {
    // Held as a function so that the way of asking for a path can be swapped. An empty answer
    // means the dialog was cancelled, and the export buttons then do nothing.
    askPath_ = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("export"), suggested,
                                            QStringLiteral("CSV files (*.csv)"));
    };
    title_ = words(QStringLiteral("period"), this);
    tabs_ = new QTabWidget(this);
    tabs_->setAccessibleName(QStringLiteral("history"));

    // The plots, each with its words beneath.
    auto* plots = new QWidget;
    auto* plotsLayout = new QVBoxLayout(plots);
    hoursPlot_ = new BarPlot(QStringLiteral("passages per hour of the day"), plots);
    hoursText_ = words(QStringLiteral("passages per hour of the day, in words"), plots);
    daysPlot_ = new BarPlot(QStringLiteral("passages per day"), plots);
    daysText_ = words(QStringLiteral("passages per day, in words"), plots);
    extraPlot_ = new BarPlot(QStringLiteral("extra trains by hour of the day"), plots);
    extraText_ = words(QStringLiteral("extra trains by hour, in words"), plots);
    for (auto [plot, text] : {std::pair{hoursPlot_, hoursText_}, std::pair{daysPlot_, daysText_},
                              std::pair{extraPlot_, extraText_}}) {
        plotsLayout->addWidget(plot, 1);
        plotsLayout->addWidget(text);
        plotsLayout->addSpacing(6);
    }
    // The scroll area takes ownership of the plots, and the tab widget takes ownership of the
    // scroll area, which is why both are made without a parent.
    auto* scroll = new QScrollArea;
    scroll->setWidget(plots);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    tabs_->addTab(scroll, QStringLiteral("&plots"));

    // Each timetable line's punctuality.
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    punctualityText_ = words(QStringLiteral("punctuality, in words"), lines);
    linesModel_ = new LinesModel(this);
    // The proxy sorts by the model's own figures, not the cell texts: as text, "10 min" would come
    // before "2 min". Indexes from this table are therefore the proxy's and need mapToSource
    // before they are used on linesModel_.
    auto* linesSorted = new QSortFilterProxyModel(this);
    linesSorted->setSourceModel(linesModel_);
    linesSorted->setSortRole(LinesModel::SortRole);
    linesTable_ = table(QStringLiteral("punctuality of each timetable line"), lines);
    linesTable_->setModel(linesSorted);
    linesTable_->setSortingEnabled(true);
    linesTable_->sortByColumn(LinesModel::PlannedCol, Qt::AscendingOrder);
    linesTable_->horizontalHeader()->setSectionResizeMode(LinesModel::TrainCol,
                                                          QHeaderView::Stretch);
    exportLines_ = new QPushButton(QStringLiteral("export punctuality\u2026"), lines);
    exportLines_->setAccessibleName(QStringLiteral("export punctuality"));
    linesLayout->addWidget(punctualityText_);
    linesLayout->addWidget(linesTable_, 1);
    auto* linesButtons = new QHBoxLayout;
    linesButtons->addStretch(1);
    linesButtons->addWidget(exportLines_);
    linesLayout->addLayout(linesButtons);
    tabs_->addTab(lines, QStringLiteral("p&unctuality"));

    // The rows, filtered and sorted.
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    lineFilter_ = new QComboBox(rows);
    lineFilter_->setAccessibleName(QStringLiteral("line"));
    lineFilter_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    directionFilter_ = new QComboBox(rows);
    directionFilter_->setAccessibleName(QStringLiteral("direction"));
    // -1 stands for no filter. filterChosen() takes values from 0 up as a direction or a kind, so
    // an entry for a real one must carry its enum value.
    directionFilter_->addItem(QStringLiteral("any direction"), -1);
    directionFilter_->addItem(record::directionText(record::Direction::OneToTwo),
                              int(record::Direction::OneToTwo));
    directionFilter_->addItem(record::directionText(record::Direction::TwoToOne),
                              int(record::Direction::TwoToOne));
    directionFilter_->addItem(QStringLiteral("not told"), int(record::Direction::Unknown));
    kindFilter_ = new QComboBox(rows);
    kindFilter_->setAccessibleName(QStringLiteral("kind"));
    kindFilter_->addItem(QStringLiteral("any kind"), -1);
    for (record::RowKind kind :
         {record::RowKind::Matched, record::RowKind::Extra, record::RowKind::NotSeen})
        kindFilter_->addItem(record::kindText(kind), int(kind));
    rowsModel_ = new PeriodRowsModel(this);
    rowsTable_ = table(QStringLiteral("rows of the period"), rows);
    rowsTable_->setModel(rowsModel_);
    // Set before sorting is enabled, since setSortingEnabled(true) sorts at once by whatever
    // column the indicator shows.
    rowsTable_->horizontalHeader()->setSortIndicator(history::DateCol, Qt::AscendingOrder);
    rowsTable_->setSortingEnabled(true);
    // Each column as wide as its widest text is likely to be, the label the rest.
    const QFontMetrics metrics = rowsTable_->fontMetrics();
    // One sample text for each column, by column number. The train's is empty because that column
    // is skipped below and stretches over the space left.
    const char* const widest[] = {"2026-06-15", "00:00:00",  "planned", "",         "10 min early",
                                  "not seen",   "direction", "00.0 s",  "000 km/h", "0000 m"};
    for (int column = 0; column < history::RowColumnCount; ++column)
        if (column != history::TrainCol)
            rowsTable_->horizontalHeader()->resizeSection(
                column, metrics.horizontalAdvance(QLatin1String(widest[column])) + 16);
    rowsTable_->horizontalHeader()->setMinimumSectionSize(40);
    rowsTable_->horizontalHeader()->setSectionResizeMode(history::TrainCol, QHeaderView::Stretch);
    rowsCount_ = words(QStringLiteral("rows shown"), rows);
    exportRows_ = new QPushButton(QStringLiteral("e&xport rows\u2026"), rows);
    exportRows_->setAccessibleName(QStringLiteral("export rows"));
    auto* filters = new QHBoxLayout;
    for (auto [text, box] :
         {std::pair{"&line", lineFilter_}, std::pair{"di&rection", directionFilter_},
          std::pair{"&kind", kindFilter_}}) {
        auto* label = new QLabel(QString::fromUtf8(text), rows);
        // The buddy makes the label's Alt key move the focus to the box.
        label->setBuddy(box);
        filters->addWidget(label);
        filters->addWidget(box);
    }
    filters->addStretch(1);
    rowsLayout->addLayout(filters);
    rowsLayout->addWidget(rowsTable_, 1);
    auto* rowsButtons = new QHBoxLayout;
    rowsButtons->addWidget(rowsCount_, 1);
    rowsButtons->addWidget(exportRows_);
    rowsLayout->addLayout(rowsButtons);
    tabs_->addTab(rows, QStringLiteral("&rows"));
    rowsTab_ = rows;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title_);
    layout->addWidget(tabs_, 1);

    // All three boxes lead to the same slot, which reads them together, so it does not matter
    // which one changed.
    for (QComboBox* box : {lineFilter_, directionFilter_, kindFilter_})
        connect(box, &QComboBox::currentIndexChanged, this, &HistoryPanel::filterChosen);
    // This table shows rowsModel_ without a proxy, so the index's row is the place rowAt()
    // expects.
    connect(rowsTable_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        emit pictureWanted(rowsModel_->rowAt(index.row()));
    });
    // A double-click on a line shows its rows.
    connect(
        linesTable_, &QAbstractItemView::activated, this,
        [this, linesSorted](const QModelIndex& index) {
            const history::LinePunctuality& line =
                linesModel_->lines()[size_t(linesSorted->mapToSource(index).row())];
            // The same pair, in the same order, that fillLineFilter() stores with each entry; if
            // one changes without the other, the line is no longer found.
            const int at = lineFilter_->findData(QVariantList{line.line.planned, line.line.train});
            if (at < 0)
                return;
            // This runs filterChosen(), which resets the rows model and through refresh() gives
            // linesModel_ a new list. The reference held in line is dead after that, so it must
            // not be read below this point.
            lineFilter_->setCurrentIndex(at);
            tabs_->setCurrentWidget(rowsTab_);
        });
    // Covers new rows, a new filter and a new sort, all of which reset the model. A single added
    // row does not, so addRow() calls refresh() itself.
    connect(rowsModel_, &QAbstractItemModel::modelReset, this,
            [this] { refresh(figures_.lines()); });
    connect(exportRows_, &QPushButton::clicked, this, [this] {
        // The title up to its first colon names the file: "June 2026: 40 trains" suggests
        // "passages-June_2026.csv". Without a colon the whole title is used.
        const QString path =
            askPath_(QDir(exportFolder_).filePath(fileNameOf(title_->text().section(':', 0, 0))));
        if (!path.isEmpty())
            exportRows(path);
    });
    connect(exportLines_, &QPushButton::clicked, this, [this] {
        const QString path = askPath_(QDir(exportFolder_)
                                          .filePath(fileNameOf(QStringLiteral("punctuality ") +
                                                               title_->text().section(':', 0, 0))));
        if (!path.isEmpty())
            exportLines(path);
    });
    // An empty error means the file was written. The panel's own exported() follows in both cases,
    // after the notice, so it marks the end of an attempt and not its success.
    connect(exporter_, &history::CsvExporter::exported, this,
            [this](const QString& path, const QString& what, const QString& error) {
                const QString name = QDir::toNativeSeparators(path);
                emit notice(error.isEmpty()
                                ? QStringLiteral("Exported %1 to %2.").arg(what, name)
                                : QStringLiteral("Could not export to %1: %2.").arg(name, error));
                emit exported();
            });
    // Leaves "all lines" as the only entry until a period is shown.
    fillLineFilter({});
}

void HistoryPanel::showPeriod(const QString& title, std::vector<record::PassageRow> rows,
                              history::History figures) {
    title_->setText(title);
    // The figures have to be in place before setRows() below, whose reset runs refresh() and reads
    // them.
    figures_ = std::move(figures);
    fillLineFilter(figures_.lines());
    rowsModel_->setRows(std::move(rows)); // and refresh()
}

void HistoryPanel::addRow(const record::PassageRow& row) {
    // The count from before the row is added shows whether the row brought a new timetable line.
    // Only then is the filter box rebuilt.
    const int count = figures_.lineCount();
    figures_.add(row);
    // Once for the row, however many the tab, the table and the filter show them.
    const std::vector<history::LinePunctuality> lines = figures_.lines();
    if (figures_.lineCount() != count)
        fillLineFilter(lines);
    rowsModel_->addRow(row);
    refresh(lines);
}

// Rebuilds the list of lines and picks the earlier choice again if it is still there.
void HistoryPanel::fillLineFilter(const std::vector<history::LinePunctuality>& lines) {
    const QVariant chosen = lineFilter_->currentData();
    // Clearing and refilling would otherwise emit currentIndexChanged and run filterChosen() on a
    // half-built list.
    const QSignalBlocker blocker(lineFilter_);
    lineFilter_->clear();
    // Has no data, which is how it is told from a line, here and in filterChosen().
    lineFilter_->addItem(QStringLiteral("all lines"));
    for (const history::LinePunctuality& line : lines) {
        // Only the text shown is cut to 60 characters. The data keeps the whole label, so two
        // lines that start alike stay apart.
        const QString train = line.line.train.left(60);
        lineFilter_->addItem(
            QStringLiteral("%1 %2").arg(line.line.planned.toString(u"HH:mm"), train),
            QVariantList{line.line.planned, line.line.train});
    }
    const int index = chosen.isValid() ? lineFilter_->findData(chosen) : 0;
    // findData gives -1 when the line is not in the new list; the choice then falls back to the
    // first entry, "all lines".
    lineFilter_->setCurrentIndex(std::max(index, 0));
}

// Builds a fresh filter each time: a field is set only when its box holds a real choice and
// otherwise keeps its default, so going back to "any kind" clears the kind.
void HistoryPanel::filterChosen() {
    history::RowFilter filter;
    const QVariantList line = lineFilter_->currentData().toList();
    // "all lines" has no data and gives an empty list; a line gives its planned time and its
    // train.
    if (line.size() == 2)
        filter.line = history::LineKey{line[0].toTime(), line[1].toString()};
    if (const int direction = directionFilter_->currentData().toInt(); direction >= 0)
        filter.direction = record::Direction(direction);
    if (const int kind = kindFilter_->currentData().toInt(); kind >= 0)
        filter.kind = record::RowKind(kind);
    rowsModel_->setFilter(filter);
}

// Brings the plots, their words, the punctuality table and the row count up to date. Plots and
// punctuality come from figures_, which cover the whole period; only the row count follows the
// filter. The lines are passed in so that addRow() works them out once for both the filter box and
// the table.
void HistoryPanel::refresh(const std::vector<history::LinePunctuality>& lines) {
    hoursPlot_->setBars(
        hourLabels(),
        {{QStringLiteral("weekdays"), Weekdays, doubles(figures_.averageByHour(false))},
         {QStringLiteral("weekend days"), Weekend, doubles(figures_.averageByHour(true))}},
        3);
    std::vector<QString> dayLabels;
    std::vector<double> seen;
    for (const auto& [day, count] : figures_.perDay()) {
        dayLabels.push_back(day.toString(u"MM-dd"));
        seen.push_back(count.seen);
    }
    // Rounded up so that at most eight days are labelled: 30 days give (30 + 7) / 8 = 4, so every
    // fourth day. With no days the division gives 0, and max makes it 1. It is worked out before
    // dayLabels is moved away on the next line.
    const int every = std::max<int>(1, int(dayLabels.size() + 7) / 8);
    daysPlot_->setBars(std::move(dayLabels), {{QStringLiteral("trains seen"), Seen, seen}}, every);
    extraPlot_->setBars(hourLabels(),
                        {{QStringLiteral("extra trains"), Extra, doubles(figures_.extraByHour())}},
                        3);
    const std::pair<BarPlot*, QLabel*> texts[] = {
        {hoursPlot_, hoursText_}, {daysPlot_, daysText_}, {extraPlot_, extraText_}};
    hoursText_->setText(history::hoursText(figures_));
    daysText_->setText(history::daysText(figures_));
    extraText_->setText(history::extraText(figures_));
    // After the three texts are set, since the description is copied from each label; a screen
    // reader on the plot then hears the words shown beneath it.
    for (auto [plot, text] : texts)
        plot->setAccessibleDescription(text->text());
    punctualityText_->setText(history::punctualityText(figures_, lines));
    linesModel_->setLines(lines);
    const int shown = rowsModel_->rowCount();
    const int all = int(rowsModel_->allRows().size());
    rowsCount_->setText(shown == all ? QStringLiteral("%1 rows.").arg(all)
                                     : QStringLiteral("%1 of %2 rows.").arg(shown).arg(all));
}

// True when the export must not go ahead. The reason is then sent as a notice, and exported() is
// emitted here because the exporter is never started, so a listener waiting for the end still
// hears of it.
bool HistoryPanel::refused(const QString& path) {
    const QString reason = history::ownFileReason(path, exportFolder_);
    if (reason.isEmpty())
        return false;
    emit notice(
        QStringLiteral("Could not export to %1: %2.").arg(QDir::toNativeSeparators(path), reason));
    emit exported();
    return true;
}

void HistoryPanel::exportRows(const QString& path) {
    if (refused(path))
        return;
    // Gets a list of its own, filtered and sorted as in the table, so later changes to the model
    // do not reach an export under way.
    exporter_->exportRows(path, rowsModel_->shownRows());
}

void HistoryPanel::exportLines(const QString& path) {
    if (refused(path))
        return;
    // In the order the table shows them.
    const QAbstractItemModel& shown = *linesTable_->model();
    // The cast holds because the constructor gives this table a sort proxy as its model. Putting
    // another kind of model there would break it without a compile error.
    const auto* sorted = static_cast<const QSortFilterProxyModel*>(&shown);
    std::vector<history::LinePunctuality> lines;
    for (int row = 0; row < shown.rowCount(); ++row)
        lines.push_back(
            linesModel_->lines()[size_t(sorted->mapToSource(shown.index(row, 0)).row())]);
    exporter_->exportLines(path, std::move(lines));
}

} // namespace passages
