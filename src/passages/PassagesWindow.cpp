/*
 * Shows the record a day at a time, or a week, a month or all of it in the history panel. Each
 * view has its own reader: a question gets a number, the answer comes back by signal, and only the
 * answer to the latest number is taken. A view changes when its answer arrives, not when a picker
 * is moved. Rows written meanwhile come through rowAppended(), which adds them to what is shown
 * and has any open question asked again. Both paths share the day picker, the counts behind the
 * status line and the notice put in front of it.
 */
#include "passages/PassagesWindow.h"

#include "history/History.h"
#include "passages/DelayPlot.h"
#include "passages/HistoryModels.h"
#include "passages/HistoryPanel.h"
#include "passages/PassagesModel.h"
#include "passages/PictureWindow.h"
#include "platform/Clock.h"
#include "record/PassageRecord.h"
#include "record/PictureFile.h"
#include "record/PictureReader.h"
#include "record/RecordReader.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <any>

namespace passages {
namespace {

QString dayText(QDate day) {
    return day.toString(u"yyyy-MM-dd");
}

// The summary and the plot's points of a day, worked out on the reader's thread: a day of a
// million rows costs this window's thread nothing to take.
struct DayDigest {
    DayTally tally;
    DelayPoints points;
};

// The result travels as std::any, and periodRead() casts it back to DayDigest: the two must name
// the same type, or the digest is passed over and the figures are worked out anew in the window.
std::any digestOf(const record::Period& period) {
    DayDigest digest;
    for (const record::PassageRow& row : period.rows) {
        digest.tally.add(row);
        digest.points.add(row);
    }
    return digest;
}

// A longer period's figures, worked out on the history reader's thread.
std::any historyOf(const record::Period& period) {
    history::History figures;
    for (const record::PassageRow& row : period.rows)
        figures.add(row);
    return figures;
}

// The whole record, as one period.
const QDate Earliest(1, 1, 1), Latest(9999, 12, 31);

// Adds an "s" for every count but one: "0 rows", "1 row", "3 rows".
QString rows(int count, const char* what) {
    return QStringLiteral("%1 %2%3").arg(count).arg(
        QLatin1String(what), count == 1 ? QLatin1String("") : QLatin1String("s"));
}

} // namespace

PassagesWindow::PassagesWindow(QString dataDir, QWidget* parent)
    : QWidget(parent, Qt::Window), dataDir_(std::move(dataDir)),
      reader_(new record::PeriodReader(QDir(dataDir_).filePath(QLatin1String(record::RecordFile)),
                                       &digestOf, this)),
      historyReader_(new record::PeriodReader(
          QDir(dataDir_).filePath(QLatin1String(record::RecordFile)), &historyOf, this)),
      openFolder_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setWindowTitle(QStringLiteral("passages"));

    dayPicker_ = new QComboBox(this);
    dayPicker_->setAccessibleName(QStringLiteral("day"));
    dayPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    dayLabel_ = new QLabel(QStringLiteral("&day"), this);
    dayLabel_->setBuddy(dayPicker_);
    periodPicker_ = new QComboBox(this);
    periodPicker_->setAccessibleName(QStringLiteral("period"));
    // The order is that of Span: showSpan() gets its value by casting the index, and casts it back
    // to set the picker.
    for (const char* period : {"a day", "a week", "a month", "all"})
        periodPicker_->addItem(QString::fromLatin1(period));
    auto* periodLabel = new QLabel(QStringLiteral("&period"), this);
    periodLabel->setBuddy(periodPicker_);
    spanPicker_ = new QComboBox(this);
    spanPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    spanLabel_ = new QLabel(this);
    spanLabel_->setBuddy(spanPicker_);
    history_ = new HistoryPanel(this);
    history_->setExportFolder(dataDir_);
    folderButton_ = new QPushButton(QStringLiteral("open data folder"), this);
    folderButton_->setAccessibleName(QStringLiteral("open data folder"));
    folderButton_->setToolTip(QDir::toNativeSeparators(dataDir_));

    model_ = new PassagesModel(days_, dataDir_, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setAccessibleName(QStringLiteral("passages of the day"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for every row, 45 + 6 = 51 pixels, so no row's contents are needed to lay
    // out a long day.
    table_->verticalHeader()->setDefaultSectionSize(PassagesModel::ThumbnailSize.height() + 6);
    // Columns sized to the rows in view, whatever the day's number of rows.
    table_->verticalHeader()->setResizeContentsPrecision(0);
    table_->setIconSize(PassagesModel::ThumbnailSize);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(PassagesModel::TrainCol, QHeaderView::Stretch);
    // A fixed width, so that sizing the column never reads a picture.
    header->setSectionResizeMode(PassagesModel::PictureCol, QHeaderView::Fixed);
    header->resizeSection(PassagesModel::PictureCol, PassagesModel::ThumbnailSize.width() + 12);
    header->setSectionResizeMode(PassagesModel::WholeTrainCol, QHeaderView::Fixed);
    header->resizeSection(PassagesModel::WholeTrainCol, PassagesModel::StripSize.width() + 12);

    plot_ = new DelayPlot(this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setAccessibleName(QStringLiteral("summary of the day"));
    // Reachable with the keyboard, so a screen reader user can come back to it.
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    summary_->setFocusPolicy(Qt::StrongFocus);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setAccessibleName(QStringLiteral("what was read"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status_->setFocusPolicy(Qt::StrongFocus);

    auto* top = new QHBoxLayout;
    top->addWidget(periodLabel);
    top->addWidget(periodPicker_);
    top->addSpacing(12);
    top->addWidget(dayLabel_);
    top->addWidget(dayPicker_);
    top->addWidget(spanLabel_);
    top->addWidget(spanPicker_);
    top->addStretch(1);
    top->addWidget(folderButton_);
    auto* dayPage = new QWidget(this);
    auto* dayLayout = new QVBoxLayout(dayPage);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    dayLayout->addWidget(table_, 3);
    dayLayout->addWidget(plot_, 1);
    dayLayout->addWidget(summary_);
    pages_ = new QStackedWidget(this);
    // The day's page is 0 and the history panel 1; showSpan() switches by these numbers.
    pages_->addWidget(dayPage);
    pages_->addWidget(history_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages_, 1);
    layout->addWidget(status_);
    spanLabel_->hide();
    spanPicker_->hide();
    resize(1140, 720);

    // Connected only after the period picker was filled: its first item became current then, which
    // would have called showSpan() on a window half built.
    connect(dayPicker_, &QComboBox::currentIndexChanged, this, &PassagesWindow::dayChosen);
    connect(periodPicker_, &QComboBox::currentIndexChanged, this,
            [this](int index) { showSpan(Span(std::max(index, 0))); });
    connect(spanPicker_, &QComboBox::currentIndexChanged, this, &PassagesWindow::spanChosen);
    connect(historyReader_, &record::PeriodReader::read, this, &PassagesWindow::historyAnswered);
    connect(history_, &HistoryPanel::notice, this, [this](const QString& text) {
        notice_ = text;
        showStatus();
    });
    connect(history_, &HistoryPanel::pictureWanted, this, [this](const record::PassageRow& row) {
        showLarge(row, row.picture, QStringLiteral("This train has no picture."));
    });
    connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.column() == PassagesModel::WholeTrainCol)
            openTrainPicture(index.row());
        else
            openPicture(index.row());
    });
    // A folder that opens clears the notice, so an earlier failure does not stay in the status
    // line.
    connect(folderButton_, &QPushButton::clicked, this, [this] {
        notice_ = openFolder_(QUrl::fromLocalFile(dataDir_))
                      ? QString()
                      : QStringLiteral("Could not open the data folder %1.")
                            .arg(QDir::toNativeSeparators(dataDir_));
        showStatus();
    });

    connect(reader_, &record::PeriodReader::read, this, &PassagesWindow::periodRead);
    connect(model_->pictures(), &record::PictureReader::read, this, &PassagesWindow::pictureRead);
    connect(model_, &PassagesModel::pictureRefused, this, &PassagesWindow::showStatus);

    refreshDay();
    // No day is named, so the answer decides: periodRead() shows the day the answer starts from.
    ask(QDate());
    showStatus();
}

// Puts a new question in place of any open one, whose answer then no longer matches question_. A
// re-reading that was due is dropped too, as the new question is put after those rows were
// written.
void PassagesWindow::ask(QDate day) {
    asked_ = day;
    readAgain_ = false;
    question_ = reader_->ask(day, day);
}

void PassagesWindow::periodRead(int question, const record::PeriodPtr& period) {
    if (question != question_)
        return; // asked again since
    // However many rows came while waiting, one more question covers them; the answer at hand is
    // dropped unseen.
    if (readAgain_) {
        // A row came meanwhile: it may or may not be in this answer, and is in the next.
        ask(asked_);
        return;
    }
    question_ = 0;
    // Before the picker is searched below, since this puts the answer's days into it. A day
    // without rows is not found and leaves the picker with none chosen.
    takeContents(*period);
    const QDate day = period->from;
    days_.replace(std::move(period->rows));
    model_->showDay(day);
    const int index = dayPicker_->findData(day);
    if (index != dayPicker_->currentIndex()) {
        // Blocked, or moving the picker would run dayChosen() and ask for the day just read.
        const QSignalBlocker blocker(dayPicker_);
        dayPicker_->setCurrentIndex(index);
    }
    if (auto* digest = std::any_cast<DayDigest>(&period->digest)) {
        tally_ = std::move(digest->tally);
        plot_->setPoints(std::move(digest->points));
        showSummary();
    } else {
        refreshDay();
    }
    showStatus();
    emit dayRead();
}

// Answers of both readers end here and overwrite the counts, so the status line tells of whichever
// reading came last. Rows counted one by one in rowAppended() are not added on top.
void PassagesWindow::takeContents(const record::Period& period) {
    answered_ = true;
    found_ = period.contents.found;
    readError_ = period.contents.error;
    skipped_ = period.contents.skipped;
    skippedLines_ = period.contents.skippedLines;
    bytesLeftOut_ = period.contents.bytesLeftOut;
    rowsRead_ = period.rowsRead;
    addDays(period.days);
}

// The first and last day, both included, of the week or month around a day; any span but Week is
// taken as a month. A Wednesday is day 3, so its Monday is 1 - 3 = -2 days away. A month ends a
// day before the next one begins, which gets 29 February right.
std::pair<QDate, QDate> PassagesWindow::spanOf(QDate day) const {
    if (span_ == Span::Week) {
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

void PassagesWindow::fillSpanPicker() {
    if (span_ != Span::Week && span_ != Span::Month)
        return;
    // The choice is remembered by the span's first day, not by its index, which shifts when a
    // newer span is put in on top. If that day is no longer there, the newest is chosen.
    const QVariant chosen = spanPicker_->currentData();
    const QSignalBlocker blocker(spanPicker_);
    spanPicker_->clear();
    // The day picker holds every day with rows, the newest first.
    for (int i = 0; i < dayPicker_->count(); ++i) {
        const auto [from, to] = spanOf(dayPicker_->itemData(i).toDate());
        // The days come newest first, so those of one span are neighbours, and comparing with the
        // last item is enough to list each span once.
        if (spanPicker_->count() > 0 && spanPicker_->itemData(spanPicker_->count() - 1) == from)
            continue;
        spanPicker_->addItem(span_ == Span::Week
                                 ? QStringLiteral("%1 to %2").arg(dayText(from), dayText(to))
                                 : from.toString(u"yyyy-MM"),
                             from);
    }
    const int index = chosen.isValid() ? spanPicker_->findData(chosen) : -1;
    spanPicker_->setCurrentIndex(index >= 0 ? index : 0);
}

// Reached from the period picker and callable directly, so it sets the picker as well, blocked to
// keep it from calling back. Picking the span already shown reads it again.
void PassagesWindow::showSpan(Span span) {
    const bool changed = span != span_;
    span_ = span;
    if (periodPicker_->currentIndex() != int(span)) {
        const QSignalBlocker blocker(periodPicker_);
        periodPicker_->setCurrentIndex(int(span));
    }
    const bool day = span == Span::Day;
    const bool spans = span == Span::Week || span == Span::Month;
    pages_->setCurrentIndex(day ? 0 : 1);
    dayLabel_->setVisible(day);
    dayPicker_->setVisible(day);
    spanLabel_->setVisible(spans);
    spanPicker_->setVisible(spans);
    if (day) {
        // The period's rows are read again when it is picked again.
        history_->showPeriod(QString(), {}, {});
        periodFrom_ = periodTo_ = QDate();
        return;
    }
    if (spans) {
        const char* name = span == Span::Week ? "week" : "month";
        spanLabel_->setText(span == Span::Week ? QStringLiteral("&week")
                                               : QStringLiteral("&month"));
        spanPicker_->setAccessibleName(QString::fromLatin1(name));
        // A week and a month can begin on the same day, when the 1st is a Monday. Emptied first,
        // the picker has no choice to carry from one kind to the other, and the newest is taken.
        if (changed) {
            const QSignalBlocker blocker(spanPicker_);
            spanPicker_->clear();
        }
        fillSpanPicker();
        // Called by hand, because filling the picker was done with its signals blocked.
        spanChosen(spanPicker_->currentIndex());
    } else {
        askHistory(Earliest, Latest);
    }
}

void PassagesWindow::spanChosen(int index) {
    if (span_ != Span::Week && span_ != Span::Month)
        return;
    if (index < 0) {
        // No rows yet: the week or month of today, empty until a row comes.
        const auto [from, to] = spanOf(platform::clock().now().date());
        askHistory(from, to);
        return;
    }
    const auto [from, to] = spanOf(spanPicker_->itemData(index).toDate());
    askHistory(from, to);
}

// historyFrom_ and historyTo_ are what was asked for; periodFrom_ and periodTo_, what is shown,
// follow only when the answer is in. Keeping them apart lets followHistory() judge a new row by
// what is on screen.
void PassagesWindow::askHistory(QDate from, QDate to) {
    historyFrom_ = from;
    historyTo_ = to;
    historyReadAgain_ = false;
    historyQuestion_ = historyReader_->ask(from, to);
    showStatus();
}

void PassagesWindow::historyAnswered(int question, const record::PeriodPtr& period) {
    if (question != historyQuestion_)
        return; // asked again since
    if (historyReadAgain_) {
        askHistory(historyFrom_, historyTo_);
        return;
    }
    historyQuestion_ = 0;
    takeContents(*period);
    // After takeContents(), as the spans are drawn from the day picker it has just added to.
    fillSpanPicker();
    periodFrom_ = historyFrom_;
    periodTo_ = historyTo_;
    if (span_ == Span::All) {
        // The days it has; none until a row comes.
        periodFrom_ = period->days.empty() ? QDate() : period->days.front();
        periodTo_ = period->days.empty() ? QDate() : period->days.back();
    }
    history::History figures;
    if (auto* digest = std::any_cast<history::History>(&period->digest))
        figures = std::move(*digest);
    // Made before the rows are moved into the panel: their number could not be relied on
    // afterwards.
    const QString title = periodTitle(int(period->rows.size()));
    history_->showPeriod(title, std::move(period->rows), std::move(figures));
    showStatus();
    emit historyRead();
}

QString PassagesWindow::periodTitle(int count) const {
    QString title;
    if (span_ == Span::All)
        title = !periodFrom_.isValid()
                    ? QStringLiteral("All")
                    : QStringLiteral("All, %1 to %2").arg(dayText(periodFrom_), dayText(periodTo_));
    else if (span_ == Span::Week)
        title = QStringLiteral("Week %1 to %2").arg(dayText(periodFrom_), dayText(periodTo_));
    else
        title = QStringLiteral("Month %1").arg(periodFrom_.toString(u"yyyy-MM"));
    return title + QStringLiteral(": %1.").arg(rows(count, "row"));
}

// Merges days given oldest first into a picker kept newest first, in one pass and without doubles.
// With 12 and 10 in the picker, the days 10, 11, 12 are taken backwards: 12 is there, 11 goes in
// before 10, and 10 is there. The signals are blocked because an item put into an empty picker, or
// above the chosen one, changes the current index.
void PassagesWindow::addDays(const std::vector<QDate>& days) {
    const QSignalBlocker blocker(dayPicker_);
    // The newest first: that is the day one looks back at most.
    int at = 0;
    for (auto day = days.rbegin(); day != days.rend(); ++day) {
        while (at < dayPicker_->count() && dayPicker_->itemData(at).toDate() > *day)
            ++at;
        if (at < dayPicker_->count() && dayPicker_->itemData(at).toDate() == *day)
            continue;
        dayPicker_->insertItem(at, dayText(*day), *day);
    }
}

QDate PassagesWindow::shownDay() const {
    return model_->shownDay();
}

// Only moves the picker and asks. The table keeps the day it had until periodRead() gets the
// answer.
void PassagesWindow::showDay(QDate day) {
    const int index = dayPicker_->findData(day);
    if (index != dayPicker_->currentIndex()) {
        const QSignalBlocker blocker(dayPicker_);
        dayPicker_->setCurrentIndex(index);
    }
    ask(day);
    showStatus();
}

void PassagesWindow::dayChosen(int index) {
    if (index >= 0)
        showDay(dayPicker_->itemData(index).toDate());
}

// Works out the plot and the tally from the rows at hand, on the window's own thread; used where
// no digest came with them, as at the start and for a new day's single row.
void PassagesWindow::refreshDay() {
    const QDate day = shownDay();
    plot_->setRows(day.isValid() ? &days_.day(day) : nullptr);
    tally_ = DayTally();
    if (day.isValid())
        for (const record::PassageRow& row : days_.day(day))
            tally_.add(row);
    showSummary();
}

void PassagesWindow::showSummary() {
    const QDate day = shownDay();
    const QString text = day.isValid() ? tally_.text(day) : QStringLiteral("No passages to show.");
    summary_->setText(text);
    plot_->setAccessibleDescription(text);
}

void PassagesWindow::showStatus() {
    const QString path =
        QDir::toNativeSeparators(QDir(dataDir_).filePath(QLatin1String(record::RecordFile)));
    QString text;
    if (!answered_)
        text = QStringLiteral("Reading %1 \u2026").arg(path);
    else if (!found_ && rowsRead_ == 0)
        text = QStringLiteral("No passages yet: %1 is not there.").arg(path);
    else if (!readError_.isEmpty())
        text = QStringLiteral("Could not read %1: %2.").arg(path, readError_);
    else
        text = QStringLiteral("%1 read from %2.").arg(rows(rowsRead_, "row"), path);
    if (skipped_ > 0) {
        QStringList lines;
        for (int line : skippedLines_)
            lines << QString::number(line);
        if (skipped_ > int(skippedLines_.size()))
            lines << QStringLiteral("\u2026");
        text +=
            QStringLiteral(" Skipped %1 (%2 %3).")
                .arg(rows(skipped_, "damaged row"),
                     skippedLines_.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                     lines.join(QStringLiteral(", ")));
    }
    // Rounded up to whole units of 1 << 20 bytes, so that a single byte left out reads as 1 MB and
    // not as 0.
    if (bytesLeftOut_ > 0)
        text += QStringLiteral(" It is too large to read whole: its oldest %1 MB were left out.")
                    .arg((bytesLeftOut_ + (1 << 20) - 1) >> 20);
    if (const qsizetype refused = model_->refusedCount(); refused > 0) {
        text += QStringLiteral(" Not shown: %1 of this day: %2%3.")
                    .arg(refused == 1 ? QStringLiteral("1 picture")
                                      : QStringLiteral("%1 pictures").arg(refused),
                         model_->refusedPictures().join(QStringLiteral(", ")),
                         refused > model_->refusedPictures().size() ? QStringLiteral(", \u2026")
                                                                    : QString());
    }
    if (!notice_.isEmpty())
        text = notice_ + QLatin1Char(' ') + text;
    status_->setText(text);
}

void PassagesWindow::rowAppended(const QStringList& fields) {
    // The row is in the file by now: an open question may or may not have seen it.
    if (question_ != 0)
        readAgain_ = true;
    if (historyQuestion_ != 0)
        historyReadAgain_ = true;
    // Fields that make no row only raise the count of damaged ones; neither view changes.
    std::optional<record::PassageRow> row = record::rowFromFields(fields);
    if (!row) {
        ++skipped_;
        showStatus();
        return;
    }
    // For the history panel when a period is shown; the day's view below keeps up either way,
    // for when the day is picked again.
    const std::optional<record::PassageRow> passage =
        span_ != Span::Day ? row : std::optional<record::PassageRow>();
    const QDate day = row->date;
    // Taken before addDays() below: afterwards a new day could itself be the first item, and the
    // day shown would no longer count as the newest.
    const QDate newest = dayPicker_->count() > 0 ? dayPicker_->itemData(0).toDate() : QDate();
    const bool followingNewest = !shownDay().isValid() || shownDay() == newest;
    const bool newDay = dayPicker_->findData(day) < 0;
    ++rowsRead_;
    found_ = true;
    if (newDay)
        addDays({day});
    // A row of an older day that is not shown is not kept here; it is read from the file when its
    // day is picked. The day's view moves on only from the newest: with the 3rd shown and newest,
    // a first row of the 4th switches to the 4th, but with the 2nd shown the 4th merely enters the
    // picker.
    if (day == shownDay()) {
        // A step for the row alone, however many the day has.
        tally_.add(*row);
        plot_->addRow(*row);
        model_->rowInserted(days_.add(std::move(*row)));
        showSummary();
    } else if (followingNewest && newDay && day > newest && question_ == 0) {
        // A new newest day, followed: its one row is all there is of it.
        std::vector<record::PassageRow> rows;
        rows.push_back(std::move(*row));
        days_.replace(std::move(rows));
        model_->showDay(day);
        const QSignalBlocker blocker(dayPicker_);
        dayPicker_->setCurrentIndex(dayPicker_->findData(day));
        refreshDay();
    }
    if (passage)
        followHistory(*passage);
    showStatus();
}

// Brings the history panel up to date with one row, without reading the period again. A row
// outside the period shown changes nothing in the panel, unless it begins a newer week or month
// while the newest was on show.
void PassagesWindow::followHistory(const record::PassageRow& row) {
    // Read before the picker is filled again: a new span goes in at the top and pushes the chosen
    // one to index 1. With no span listed yet the index is -1, which counts as following the
    // newest too.
    const bool newestShown = spanPicker_->currentIndex() <= 0;
    fillSpanPicker();
    if (historyQuestion_ != 0)
        return; // the answer has it
    if (span_ == Span::All || (row.date >= periodFrom_ && row.date <= periodTo_)) {
        // The whole record has no fixed ends, so the title's dates widen to take in the row.
        if (span_ == Span::All) {
            periodFrom_ = periodFrom_.isValid() ? std::min(periodFrom_, row.date) : row.date;
            periodTo_ = periodTo_.isValid() ? std::max(periodTo_, row.date) : row.date;
        }
        history_->addRow(row);
        history_->title()->setText(periodTitle(int(history_->rowsModel()->allRows().size())));
    } else if (newestShown && row.date > periodTo_) {
        // A new week or month begins while the newest was followed: its one row is all there
        // is of it.
        const QSignalBlocker blocker(spanPicker_);
        spanPicker_->setCurrentIndex(0);
        std::tie(periodFrom_, periodTo_) = spanOf(row.date);
        history::History figures;
        figures.add(row);
        history_->showPeriod(periodTitle(1), {row}, std::move(figures));
    }
}

void PassagesWindow::openPicture(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    showLarge(model_->rowAt(row), model_->rowAt(row).picture,
              QStringLiteral("This train has no picture."));
}

void PassagesWindow::openTrainPicture(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    showLarge(model_->rowAt(row), model_->rowAt(row).trainPicture,
              QStringLiteral("There is no picture of this whole train."));
}

// Serves the day's table and the history panel alike. Without a picture name it only sets the
// notice; otherwise it asks the model's reader and leaves the rest to pictureRead(). One picture
// is wanted at a time: asking for another before the first has come replaces it.
void PassagesWindow::showLarge(const record::PassageRow& passage, const QString& picture,
                               const QString& none) {
    if (picture.isEmpty()) {
        notice_ = none;
        showStatus();
        return;
    }
    pictureWanted_ = picture;
    // The caption is cut as a whole, as the train's label may be of any length.
    pictureCaption_ = PassagesModel::shortened(
        QStringLiteral("%1 %2 %3")
            .arg(dayText(passage.date), passage.time.toString(u"HH:mm:ss"), passage.train));
    model_->pictures()->ask(pictureWanted_, PictureWindow::LargestShown);
}

// Hears the thumbnails' answers as well, which the bounds sort out, and drops a large picture that
// is no longer the one wanted.
void PassagesWindow::pictureRead(const QString& picture, QSize bounds, const QImage& image,
                                 const QString& refusal) {
    if (bounds != PictureWindow::LargestShown || picture != pictureWanted_)
        return;
    pictureWanted_.clear();
    if (image.isNull()) {
        const QString name = PassagesModel::shortened(
            record::pictureNamedAsInRecord(picture)
                ? QDir::toNativeSeparators(QDir(dataDir_).filePath(picture))
                : picture);
        notice_ = QStringLiteral("Could not open the picture %1: %2.").arg(name, refusal);
    } else {
        // Made for the first picture and used again for later ones, which replace what it shows.
        if (!picture_)
            picture_ = new PictureWindow(this);
        picture_->showImage(image, pictureCaption_);
        notice_.clear();
    }
    showStatus();
}

} // namespace passages
