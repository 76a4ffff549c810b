// view → passages over a week, a month or all, on the generated year whose figures are known
// by construction (GeneratedYear.h): every figure the window shows, its filters, sorting and
// export, and rows followed as they are written.
#include "GeneratedYear.h"
#include "history/RowOrder.h"
#include "passages/BarPlot.h"
#include "passages/HistoryModels.h"
#include "passages/HistoryPanel.h"
#include "passages/PassagesModel.h"
#include "passages/PassagesWindow.h"
#include "platform/CsvAppender.h"
#include "record/RecordReader.h"
#include "support/TestClock.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

using passages::HistoryPanel;
using passages::LinesModel;
using passages::PassagesWindow;
using Span = passages::PassagesWindow::Span;

namespace {

// Runs the event loop until the window has no question open, for thirty seconds at most. On a
// timeout the ASSERT returns from this function only, so the calling test is marked failed but
// goes on.
void settle(PassagesWindow& window) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.reading(); }, 30000));
}

// Every test gets a fresh folder holding the generated record and opens a window on that folder.
// Reading happens in the background, so a test calls settle after opening the window or changing
// the period, before it looks at figures.
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file is closed when SetUp returns, so the record is whole on disk before a test
        // opens its window.
        QFile file(record());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testyear::csv());
    }
    QString record() const { return dir_.filePath("passages.csv"); }
    static QStringList row(const QAbstractItemModel& model, int row) {
        QStringList texts;
        for (int column = 0; column < model.columnCount(); ++column)
            texts << model.index(row, column).data().toString();
        return texts;
    }
    // Picks an entry by its text as a user would. findText gives -1 for an unknown text, and
    // setting that would silently clear the box, so it is refused.
    static void choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
    }
    QString statusRead() const {
        return "1825 rows read from " + QDir::toNativeSeparators(record()) +
               ". Skipped 1 damaged row (line 2).";
    }

    QTemporaryDir dir_;
};

TEST_F(HistoryWindowTest, TheDayIsShownAsBeforeAndAllIsTheYear) {
    PassagesWindow window(dir_.path());
    settle(window);
    // The day view as it was: the newest day, a Monday.
    EXPECT_EQ(window.span(), Span::Day);
    EXPECT_EQ(window.periodPicker()->currentText(), "a day");
    EXPECT_EQ(window.shownDay(), testyear::Last);
    EXPECT_EQ(window.model()->rowCount(), 5);
    EXPECT_EQ(window.dayPicker()->count(), testyear::Days);
    EXPECT_EQ(window.status()->text(), statusRead());

    choose(window.periodPicker(), "all");
    settle(window);
    HistoryPanel& history = *window.history();
    // The window is never shown in this test, and then none of its children counts as visible, so
    // the second half lets that pass. isVisibleTo below asks instead whether the picker would
    // appear if the window did.
    EXPECT_TRUE(history.isVisible() || !window.isVisible());
    EXPECT_FALSE(window.dayPicker()->isVisibleTo(&window));
    EXPECT_EQ(window.periodFrom(), testyear::First);
    EXPECT_EQ(window.periodTo(), testyear::Last);
    EXPECT_EQ(history.title()->text(), "All, 2025-06-16 to 2026-06-15: 1825 rows.");
    EXPECT_EQ(window.status()->text(), statusRead());

    // The plots' bars and their words.
    const auto values = [](passages::BarPlot* plot, size_t series) {
        return plot->series().at(series).values;
    };
    // One bar for each hour, as an average per day. The five weekday hours at 1 make the 5 trains
    // a day in the text below.
    std::vector<double> weekdays(24, 0.0), weekend(24, 0.0), extra(24, 0.0);
    for (int hour : {3, 7, 8, 17, 22})
        weekdays[size_t(hour)] = 1;
    for (int hour : {3, 7, 8, 12})
        weekend[size_t(hour)] = 1;
    // The 17:45 is not seen on Sundays, 52 of the 104 weekend days, so its bar is a half. With the
    // four full hours this gives 4.5 trains a day.
    weekend[17] = 0.5;
    // This plot holds totals, not averages: one extra train every night and one each weekend day,
    // 365 + 104 = 469.
    extra[3] = testyear::Days;
    extra[12] = testyear::WeekendDays;
    EXPECT_EQ(values(history.hoursPlot(), 0), weekdays);
    EXPECT_EQ(values(history.hoursPlot(), 1), weekend);
    EXPECT_EQ(values(history.extraPlot(), 0), extra);
    const std::vector<double> days = values(history.daysPlot(), 0);
    ASSERT_EQ(days.size(), size_t(testyear::Days));
    // The first bar is 2025-06-16. A Sunday has five rows like other days, but the train not seen
    // is not counted as a passage, which leaves 4.
    EXPECT_EQ(days[0], 5); // Monday
    EXPECT_EQ(days[6], 4); // Sunday
    EXPECT_EQ(days[5], 5); // Saturday
    // The 261 weekdays are 52 weeks of five and the last Monday. Several hours share the highest
    // average, and the text names the earliest of them.
    EXPECT_EQ(history.hoursText()->text(),
              "Passages per hour of the day, on average per day with rows: on 261 weekdays 5 "
              "trains a day, most at 03:00\u201304:00 (1); on 104 weekend days 4.5 trains a day, "
              "most at 03:00\u201304:00 (1).");
    // 1825 rows less 52 not seen are 1773 passages, and over 365 days that is 4.86, shown as 4.9.
    // Of days that tie for most or fewest, the first is named.
    EXPECT_EQ(history.daysText()->text(),
              "Passages per day, 2025-06-16 to 2026-06-15: 365 days with rows, 4.9 trains seen a "
              "day on average, most 5 on 2025-06-16, fewest 4 on 2025-06-22; 52 trains not seen.");
    EXPECT_EQ(history.extraText()->text(),
              "Extra trains by hour of the day: 469 in the period, most at 03:00\u201304:00 "
              "(365); 365 at night, from 22:00 to 06:00.");
    for (auto [plot, text] : {std::pair{history.hoursPlot(), history.hoursText()},
                              std::pair{history.daysPlot(), history.daysText()},
                              std::pair{history.extraPlot(), history.extraText()}}) {
        // A plot is only a picture to a screen reader, so its description must be the same words
        // as the label and change along with it.
        EXPECT_EQ(plot->accessibleDescription(), text->text());
        EXPECT_FALSE(plot->accessibleName().isEmpty());
    }

    // Each line's punctuality, as the table reads.
    const QAbstractItemModel& lines = *history.linesTable()->model();
    ASSERT_EQ(lines.rowCount(), 4);
    // This train is 0, 1, 2 and 3 minutes late in turn. Over 365 days 92 are on time and 91 one
    // minute late, so 183 are within 1 min, 50.1 %, and the middle value, the 183rd, is 1 min.
    EXPECT_EQ(row(lines, 0), QStringList({"07:30", "Trein van 07:30 Amersfoort", "365", "0",
                                          "1 min late", "3 min late", "50.1 %", "100 %"}));
    // On time on the 261 weekdays and 6 min late on the 104 weekend days: 261 of 365 is 71.5 %,
    // and 6 min falls outside both limits.
    EXPECT_EQ(row(lines, 1), QStringList({"08:00", "Trein van 08:00 Utrecht", "365", "0", "on time",
                                          "6 min late", "71.5 %", "71.5 %"}));
    // The shares are taken over the 313 trains seen. The 52 not seen have a column of their own
    // and don't lower the 100 %.
    EXPECT_EQ(row(lines, 2), QStringList({"17:45", "Trein van 17:45 Zwolle", "313", "52",
                                          "1 min early", "1 min early", "100 %", "100 %"}));
    EXPECT_EQ(row(lines, 3), QStringList({"22:10", "Trein van 22:10 Nachttrein", "261", "0",
                                          "10 min late", "10 min late", "0 %", "0 %"}));
    // The sum over the lines: 365 + 365 + 313 + 261 = 1304 passages. Within 1 min are 183 + 261 +
    // 313 = 757, or 58.1 %, and within 5 min 365 + 261 + 313 = 939, or 72 %.
    EXPECT_EQ(history.punctualityText()->text(),
              "Punctuality: 1304 passages matched to the timetable's lines, 58.1 % within 1 min "
              "and 72 % within 5 min of their time, median on time; 52 trains not seen; the "
              "latest as a rule: 22:10 Trein van 22:10 Nachttrein, median 10 min late.");
    // Sorted by the median delay, the latest first.
    history.linesTable()->sortByColumn(LinesModel::MedianCol, Qt::DescendingOrder);
    // The model is the table's own, so after the sort its row numbers follow the new order, and
    // row 3 is now the 17:45.
    EXPECT_EQ(lines.index(0, LinesModel::PlannedCol).data(), "22:10");
    EXPECT_EQ(lines.index(3, LinesModel::PlannedCol).data(), "17:45");
    // A double-click on a line shows its rows.
    emit history.linesTable()->activated(lines.index(3, LinesModel::TrainCol));
    EXPECT_EQ(history.tabs()->currentIndex(), 2);
    EXPECT_EQ(history.lineFilter()->currentText(), "17:45 Trein van 17:45 Zwolle");
    // The 313 seen and the 52 not seen: the line's filter takes both.
    EXPECT_EQ(history.rowsModel()->rowCount(), 365);

    // And the day again, as it was.
    choose(window.periodPicker(), "a day");
    EXPECT_TRUE(window.dayPicker()->isVisibleTo(&window));
    EXPECT_EQ(window.shownDay(), testyear::Last);
    EXPECT_EQ(window.model()->rowCount(), 5);
}

TEST_F(HistoryWindowTest, FiltersSortingAndTheExportGiveTheRowsTheyShould) {
    PassagesWindow window(dir_.path());
    settle(window);
    window.showSpan(Span::All);
    settle(window);
    HistoryPanel& history = *window.history();
    passages::PeriodRowsModel& rows = *history.rowsModel();
    EXPECT_EQ(rows.rowCount(), testyear::Rows);
    ASSERT_EQ(history.lineFilter()->count(), 5);
    // The filters work together, each narrowing what the others leave: 469 extra trains, of which
    // 104 went 1→2.
    choose(history.kindFilter(), "extra");
    EXPECT_EQ(rows.rowCount(), 469);
    choose(history.directionFilter(), "1\u21922");
    EXPECT_EQ(rows.rowCount(), 104);
    // The kind is set back first, as an extra train belongs to no line. The direction stays on
    // 1→2, which leaves out the 52 trains not seen, so 313 rows remain and not 365.
    choose(history.kindFilter(), "any kind");
    choose(history.lineFilter(), "17:45 Trein van 17:45 Zwolle");
    EXPECT_EQ(rows.rowCount(), 313);
    choose(history.directionFilter(), "not told");
    EXPECT_EQ(rows.rowCount(), 52); // the trains not seen
    choose(history.directionFilter(), "any direction");
    choose(history.lineFilter(), "07:30 Trein van 07:30 Amersfoort");
    EXPECT_EQ(rows.rowCount(), 365);

    // Sorted by a click on a column's header: the fastest first.
    history.rowsTable()->sortByColumn(history::SpeedCol, Qt::DescendingOrder);
    EXPECT_EQ(rows.index(0, history::SpeedCol).data(), "149 km/h");
    // Of the trains at 149 km/h the earliest first, as the clock has them.
    EXPECT_EQ(rows.index(0, history::DateCol).data(), "2025-08-04");
    EXPECT_EQ(rows.index(0, history::InViewCol).data(), "6.5 s");
    EXPECT_EQ(rows.index(0, history::LengthCol).data(), "150 m");
    EXPECT_EQ(rows.index(364, history::SpeedCol).data(), "100 km/h");

    // The export is what is shown, in its order, in the record's columns.
    QSignalSpy exported(&history, &HistoryPanel::exported);
    const QString path = dir_.filePath("export.csv");
    QString suggested;
    // Stands in for the file dialog. The function is kept and called at a later click, and it
    // holds references to local variables, so those have to live until it is replaced or no longer
    // called.
    history.setSavePathAsker([&](const QString& name) {
        suggested = name;
        return path;
    });
    history.exportRowsButton()->click();
    // wait() counts only signals that come after it is called. It works here because the file is
    // written in the background and the answer needs the event loop.
    ASSERT_TRUE(exported.wait(30000));
    EXPECT_EQ(QFileInfo(suggested).dir(), QDir(dir_.path()));
    EXPECT_TRUE(suggested.endsWith(".csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read back with the record's own parser, so the test proves that an export can be read as a
    // record. Comparing with shownRows() covers the order as well as the filter.
    const record::RecordContents read = record::parseRecord(file.readAll());
    EXPECT_EQ(read.rows, rows.shownRows());
    ASSERT_EQ(read.rows.size(), 365u);
    EXPECT_EQ(read.rows.front().speedKmh, 149);
    // The news of the export goes before the text about the reading and doesn't replace it.
    EXPECT_EQ(window.status()->text(),
              "Exported 365 rows to " + QDir::toNativeSeparators(path) + ". " + statusRead());

    // The lines as the table shows them, the latest first.
    history.linesTable()->sortByColumn(LinesModel::MedianCol, Qt::DescendingOrder);
    history.exportLines(dir_.filePath("lines.csv"));
    ASSERT_TRUE(exported.wait(30000));
    QFile lines(dir_.filePath("lines.csv"));
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    const QList<QByteArray> written = lines.readAll().split('\n');
    // A header, four lines and the empty piece that split leaves after the last line end.
    ASSERT_EQ(written.size(), 6);
    EXPECT_TRUE(window.status()->text().startsWith(
        "Exported 4 timetable lines to " + QDir::toNativeSeparators(dir_.filePath("lines.csv"))));
    // The file has the plain number 10.0 where the table says "10 min late".
    EXPECT_TRUE(written[1].startsWith("22:10,Trein van 22:10 Nachttrein,261,0,10.0,"));
    EXPECT_TRUE(written[4].startsWith("17:45,"));

    // One that can't be written says why, and leaves the earlier export as it was.
    const QByteArray before = [&] {
        file.seek(0);
        return file.readAll();
    }();
    // A folder is given as the path, which can't be written as a file.
    history.setSavePathAsker([&](const QString&) { return dir_.path(); });
    history.exportRowsButton()->click();
    ASSERT_TRUE(exported.wait(30000));
    EXPECT_TRUE(window.status()->text().startsWith("Could not export to " +
                                                   QDir::toNativeSeparators(dir_.path()) +
                                                   ": it is not a regular file."));
    // Cancelled: nothing happens.
    history.setSavePathAsker([&](const QString&) { return QString(); });
    history.exportRowsButton()->click();
    EXPECT_FALSE(exported.wait(200));
    file.seek(0);
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(HistoryWindowTest, AnExportNeverReplacesAFileTheProgramKeeps) {
    PassagesWindow window(dir_.path());
    settle(window);
    window.showSpan(Span::All);
    settle(window);
    HistoryPanel& history = *window.history();
    const QDir data(dir_.path());
    // Names the program uses for itself, each with a known content, so that any overwriting shows.
    for (const char* name : {"outages.csv", "setup.ini", "tijden.txt", "train.bmp"}) {
        QFile file(data.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    ASSERT_TRUE(data.mkpath("passages/2026-06-15"));
    ASSERT_TRUE(data.mkdir("elsewhere"));
    // A link in another folder that leads to the record: the path looks harmless, and only
    // following it shows what would be replaced.
    ASSERT_TRUE(QFile::link(record(), data.filePath("elsewhere/link.csv")));
    // Takes the files directly in the data folder, by name and content, so comparing two of these
    // finds a changed file, a lost one and a new one. It doesn't look into subfolders.
    const auto contents = [&] {
        std::map<QString, QByteArray> files;
        for (const QString& name : data.entryList(QDir::Files))
            if (QFile file(data.filePath(name)); file.open(QIODevice::ReadOnly))
                files[name] = file.readAll();
        return files;
    };
    const auto before = contents();
    QSignalSpy exported(&history, &HistoryPanel::exported);
    // However the path names it; one the program has not written yet is its own all the same.
    for (const QString& path :
         {record(), data.filePath("outages.csv"), data.filePath("setup.ini"),
          data.filePath("tijden.txt"), data.filePath("train.bmp"),
          data.filePath("elsewhere/../passages.csv"), data.filePath("elsewhere/link.csv"),
          data.filePath("passages/2026-06-15/new.csv")}) {
        SCOPED_TRACE(path.toStdString());
        history.setSavePathAsker([&](const QString&) { return path; });
        // Counted before the click, because a refusal may come during the click itself, and wait()
        // would then miss it. The assertion below accepts either.
        const int answers = int(exported.count());
        history.exportRowsButton()->click();
        ASSERT_TRUE(exported.count() > answers || exported.wait(30000));
        EXPECT_TRUE(window.status()->text().startsWith("Could not export to " +
                                                       QDir::toNativeSeparators(path) + ": "));
        EXPECT_TRUE(window.status()->text().contains("the program"));
        history.exportLines(path);
        // One signal for the rows and one for the lines. There is no wait in between, so
        // exportLines has to refuse before it returns.
        EXPECT_EQ(exported.count(), answers + 2); // refused at once, nothing sent to be written
    }
    EXPECT_FALSE(exported.wait(200));
    EXPECT_EQ(contents(), before);
    // Checked on its own, as the comparison above doesn't reach into this folder.
    EXPECT_FALSE(QFile::exists(data.filePath("passages/2026-06-15/new.csv")));
    // Writing by replacing the file would leave an ordinary file in the link's place, with the
    // record itself untouched, so the link is checked too.
    EXPECT_TRUE(QFileInfo(data.filePath("elsewhere/link.csv")).isSymLink());
}

TEST_F(HistoryWindowTest, AWeekAMonthAndRowsFollowedLive) {
    PassagesWindow window(dir_.path());
    settle(window);
    choose(window.periodPicker(), "a week");
    settle(window);
    HistoryPanel& history = *window.history();
    // 52 whole weeks and the one the last Monday begins.
    EXPECT_EQ(window.spanPicker()->count(), 53);
    EXPECT_EQ(window.spanPicker()->accessibleName(), "week");
    // The picker has the newest first, and a week runs from Monday to Sunday even when the record
    // ends on its Monday. That is why only five rows are shown.
    EXPECT_EQ(window.spanPicker()->currentText(), "2026-06-15 to 2026-06-21");
    EXPECT_EQ(history.rowsModel()->rowCount(), 5);
    window.spanPicker()->setCurrentIndex(1);
    settle(window);
    EXPECT_EQ(history.title()->text(), "Week 2026-06-08 to 2026-06-14: 35 rows.");
    // 07:30 late by 1, 2, 3, 0, 1, 2, 3 minutes.
    EXPECT_EQ(row(*history.linesTable()->model(), 0),
              QStringList({"07:30", "Trein van 07:30 Amersfoort", "7", "0", "2 min late",
                           "3 min late", "42.9 %", "100 %"}));

    choose(window.periodPicker(), "a month");
    settle(window);
    // June 2025 to June 2026, both only partly filled, make thirteen months.
    EXPECT_EQ(window.spanPicker()->count(), 13);
    window.spanPicker()->setCurrentIndex(window.spanPicker()->findText("2026-02"));
    settle(window);
    EXPECT_EQ(window.periodFrom(), QDate(2026, 2, 1));
    EXPECT_EQ(window.periodTo(), QDate(2026, 2, 28));
    // 20 weekdays (5 rows each) and 8 weekend days (5 rows each, a Sunday's not seen among them).
    EXPECT_EQ(history.rowsModel()->rowCount(), 28 * 5);
    EXPECT_EQ(history.figures().weekdays(), 20);

    // The newest week, followed: a row of it joins the figures and the table at once.
    choose(window.periodPicker(), "a week");
    settle(window);
    // Index 0 is the newest week. The window follows new rows only from there, so the steps below
    // depend on it.
    ASSERT_EQ(window.spanPicker()->currentIndex(), 0);
    // The row is told to the window but not written to the record, and there is no settle before
    // the checks, so the figures have to come from the row as told.
    window.rowAppended({"2026-06-16", "03:12:00", "Trein van 03:12", "", "", "", "", "2\u21921", "",
                        "extra", "", "", ""});
    EXPECT_EQ(history.rowsModel()->rowCount(), 6);
    // The Monday's own extra train and this one, both between 03:00 and 04:00, hence the 2 in bar
    // 3.
    EXPECT_EQ(history.figures().extra(), 2);
    EXPECT_EQ(history.extraPlot()->series()[0].values[3], 2);
    EXPECT_TRUE(
        history.extraText()->text().startsWith("Extra trains by hour of the day: 2 in the period"));
    // A new week begins: shown, as the newest was.
    window.rowAppended({"2026-06-22", "07:31:20", "Trein van 07:30 Amersfoort", "07:30", "1", "",
                        "", "1\u21922", "", "matched", "", "", ""});
    settle(window);
    EXPECT_EQ(window.spanPicker()->count(), 54);
    EXPECT_EQ(window.spanPicker()->currentText(), "2026-06-22 to 2026-06-28");
    EXPECT_EQ(history.rowsModel()->rowCount(), 1);
    // Looking back at another week, it stays there.
    window.spanPicker()->setCurrentIndex(3);
    settle(window);
    const QString title = history.title()->text();
    // This row falls in the week that the row before it opened, so the picker gains no entry and
    // index 3 still means the same week.
    window.rowAppended({"2026-06-23", "07:31:20", "Trein van 07:30 Amersfoort", "07:30", "1", "",
                        "", "1\u21922", "", "matched", "", "", ""});
    settle(window);
    EXPECT_EQ(window.spanPicker()->currentIndex(), 3);
    EXPECT_EQ(history.title()->text(), title);
    // The day view followed too.
    choose(window.periodPicker(), "a day");
    // The day view kept up while weeks were shown: it stands on the day of the last row told, not
    // on the day it was left at.
    EXPECT_EQ(window.shownDay(), QDate(2026, 6, 23));
}

TEST_F(HistoryWindowTest, TheDayViewFollowsANewDayWhileAPeriodIsRead) {
    PassagesWindow window(dir_.path());
    settle(window);
    // Connected after the first reading has settled, so the spies count only what the steps below
    // cause.
    QSignalSpy dayRead(&window, &PassagesWindow::dayRead);
    QSignalSpy historyRead(&window, &PassagesWindow::historyRead);
    window.showSpan(Span::All);
    ASSERT_TRUE(window.reading()); // the period's question is open, the day's is not
    // Written to the record, then told, as the keeper does.
    const QStringList fields{"2026-06-16",
                             "07:31:20",
                             "Trein van 07:30 Amersfoort",
                             "07:30",
                             "1",
                             "",
                             "",
                             "1\u21922",
                             "",
                             "matched",
                             "",
                             "",
                             ""};
    {
        // Written and closed before the window is told, so the reading under way may or may not
        // find the row in the file. Both must lead to the same result.
        QFile file(record());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(platform::csvRecord(fields) + "\r\n");
    }
    window.rowAppended(fields);
    // No settle before this: the day view moves to the new day at once, although the question
    // about the period is still open.
    EXPECT_EQ(window.shownDay(), QDate(2026, 6, 16));
    EXPECT_EQ(window.model()->rowCount(), 1);
    settle(window);
    // One answer for the period and none for the day: the new row neither starts a second reading
    // of the period nor makes the day be read again.
    EXPECT_EQ(historyRead.count(), 1);
    EXPECT_EQ(dayRead.count(), 0);
    // Exactly one more, though the row can arrive both from the file and from rowAppended: it is
    // neither lost nor counted twice.
    EXPECT_EQ(window.history()->rowsModel()->rowCount(), testyear::Rows + 1);
    choose(window.periodPicker(), "a day");
    EXPECT_EQ(window.shownDay(), QDate(2026, 6, 16));
    EXPECT_EQ(window.model()->rowCount(), 1);
    EXPECT_EQ(window.dayPicker()->currentText(), "2026-06-16");
}

TEST_F(HistoryWindowTest, AnEmptyRecordShowsTheWeekOrMonthOfTheProgramsClock) {
    // The record is missing here, not just without rows, so there is no newest day to choose a
    // period by.
    QFile::remove(record());
    // Set before the window is made and kept until the test ends. The date is a Thursday and a
    // leap day, so its week runs on into March and its month has 29 days.
    const testsupport::TestClock clock(QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    PassagesWindow window(dir_.path());
    settle(window);
    window.showSpan(Span::Week);
    settle(window);
    EXPECT_EQ(window.periodFrom(), QDate(2024, 2, 26));
    EXPECT_EQ(window.periodTo(), QDate(2024, 3, 3));
    window.showSpan(Span::Month);
    settle(window);
    EXPECT_EQ(window.periodFrom(), QDate(2024, 2, 1));
    EXPECT_EQ(window.periodTo(), QDate(2024, 2, 29));
}

TEST_F(HistoryWindowTest, AllFollowsRowsAndEveryControlHasAName) {
    PassagesWindow window(dir_.path());
    settle(window);
    window.showSpan(Span::All);
    settle(window);
    HistoryPanel& history = *window.history();
    choose(history.kindFilter(), "not seen");
    EXPECT_EQ(history.rowsModel()->rowCount(), 52);
    // A train not seen has no time and no direction, only its date and its line. It has to pass
    // the filter set above and join the rows shown.
    window.rowAppended({"2026-06-16", "", "Trein van 17:45 Zwolle", "17:45", "", "", "", "", "",
                        "not seen", "", "", ""});
    EXPECT_EQ(history.rowsModel()->rowCount(), 53);
    // The added row comes last, at index 52 of 53, in its place by date.
    EXPECT_EQ(history.rowsModel()->index(52, history::DateCol).data(), "2026-06-16");
    EXPECT_EQ(window.periodTo(), QDate(2026, 6, 16));
    EXPECT_EQ(history.figures().notSeen(), 53);
    // The lines are in the order of their planned times, so index 2 is the 17:45.
    EXPECT_EQ(history.linesModel()->lines()[2].notSeen, 53);
    // A double-click on a row asks for its picture; these rows have none.
    emit history.rowsTable()->activated(history.rowsModel()->index(0, history::TrainCol));
    EXPECT_TRUE(window.status()->text().startsWith("This train has no picture."));
    window.show();
    // The list's type is written out because the controls are pointers to different classes, from
    // which no common type could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{
             window.periodPicker(), history.tabs(), history.rowsTable(), history.linesTable(),
             history.lineFilter(), history.directionFilter(), history.kindFilter(),
             history.exportRowsButton(), history.exportLinesButton(), history.hoursText(),
             history.title()})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
}

} // namespace
