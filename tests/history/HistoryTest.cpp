// A period of the record in figures, on a generated year whose figures are known by
// construction (GeneratedYear.h says how it is made); its rows filtered, sorted and exported.
#include "history/History.h"
#include "GeneratedYear.h"
#include "history/CsvExport.h"
#include "history/RowOrder.h"
#include "record/PeriodReader.h"
#include "record/RecordReader.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using history::History;
using history::LineKey;
using record::Direction;
using record::RowKind;

namespace {

// Adds the year's rows one at a time, day after day; each test that calls this gets figures of its
// own to check.
History yearFigures() {
    History figures;
    for (const record::PassageRow& row : testyear::rows())
        figures.add(row);
    return figures;
}

// The four lines of the timetable in the generated year. A line is its planned time and its train
// text together, so both must match GeneratedYear.cpp to the letter. This First is a line;
// testyear::First is a date.
const LineKey First{QTime(7, 30), "Trein van 07:30 Amersfoort"};
const LineKey Second{QTime(8, 0), "Trein van 08:00 Utrecht"};
const LineKey Third{QTime(17, 45), "Trein van 17:45 Zwolle"};
const LineKey Night{QTime(22, 10), "Trein van 22:10 Nachttrein"};

TEST(HistoryTest, PassagesPerHourWeekdaysAndWeekendApart) {
    const History figures = yearFigures();
    EXPECT_EQ(figures.days(), testyear::Days);
    EXPECT_EQ(figures.weekdays(), testyear::Weekdays);
    EXPECT_EQ(figures.weekendDays(), testyear::WeekendDays);
    // The hour is that of the passage, not of the plan. The delays are small enough that both
    // agree: the 17:45 passes at 17:44:20 and the 22:10 at 22:20:20.
    std::array<int, 24> weekdays{}, weekend{};
    for (int hour : {3, 7, 8, 17, 22})
        weekdays[size_t(hour)] = testyear::Weekdays;
    for (int hour : {3, 7, 8, 12})
        weekend[size_t(hour)] = testyear::WeekendDays;
    // The 17:45 isn't seen on Sundays, which leaves the Saturdays: 104 - 52 = 52.
    weekend[17] = testyear::WeekendDays - testyear::Sundays;
    EXPECT_EQ(figures.seenByHour(false), weekdays);
    EXPECT_EQ(figures.seenByHour(true), weekend);
    // The divisor is the number of days of that sort: 261 / 261 on weekdays at 22, 52 / 104 on
    // weekend days at 17, and 0 / 104 at 22, where no weekend train runs.
    EXPECT_DOUBLE_EQ(figures.averageByHour(false)[22], 1.0);
    EXPECT_DOUBLE_EQ(figures.averageByHour(true)[17], 0.5);
    EXPECT_DOUBLE_EQ(figures.averageByHour(true)[22], 0.0);
    // On weekend days (4 × 104 + 52) / 104 = 4.5. Several hours tie at an average of 1 (on
    // weekdays 3, 7, 8, 17 and 22), and the text has to name the earliest of them.
    EXPECT_EQ(history::hoursText(figures),
              "Passages per hour of the day, on average per day with rows: on 261 weekdays 5 "
              "trains a day, most at 03:00\u201304:00 (1); on 104 weekend days 4.5 trains a day, "
              "most at 03:00\u201304:00 (1).");

    // One day of each, one train on it.
    History one;
    // A Monday and a Saturday, so each group has a single day with a single train, and the text
    // must turn to "1 weekday" and "1 train".
    for (const QDate day : {QDate(2026, 6, 15), QDate(2026, 6, 20)}) {
        record::PassageRow row;
        row.date = day;
        row.time = QTime(9, 5);
        row.kind = RowKind::Extra;
        one.add(row);
    }
    EXPECT_EQ(history::hoursText(one),
              "Passages per hour of the day, on average per day with rows: on 1 weekday 1 train "
              "a day, most at 09:00\u201310:00 (1); on 1 weekend day 1 train a day, most at "
              "09:00\u201310:00 (1).");
}

TEST(HistoryTest, PassagesPerDayAndTheExtraTrainsByHour) {
    const History figures = yearFigures();
    EXPECT_EQ(figures.first(), testyear::First);
    EXPECT_EQ(figures.last(), testyear::Last);
    ASSERT_EQ(figures.perDay().size(), size_t(testyear::Days));
    // Monday, Saturday, Sunday.
    const auto day = [&](QDate date) { return figures.perDay().at(date); };
    // Seen is matched plus extra, and a train not seen stands apart from it. Monday has the four
    // timetable trains and the 03:12; Saturday loses the 22:10 but gains the 12:40; Sunday also
    // misses the 17:45, so 2 + 2 = 4 are seen and 1 is not.
    const history::DayCount monday = day(QDate(2026, 6, 8)), saturday = day(QDate(2026, 6, 13)),
                            sunday = day(QDate(2026, 6, 14));
    EXPECT_EQ((std::array{monday.seen, monday.matched, monday.extra, monday.notSeen}),
              (std::array{5, 4, 1, 0}));
    EXPECT_EQ((std::array{saturday.seen, saturday.matched, saturday.extra, saturday.notSeen}),
              (std::array{5, 3, 2, 0}));
    EXPECT_EQ((std::array{sunday.seen, sunday.matched, sunday.extra, sunday.notSeen}),
              (std::array{4, 2, 2, 1}));
    // All 1825 rows less the 52 not seen give 1773. Of these 365 + 365 + 313 + 261 = 1304 are
    // matched and 365 + 104 = 469 are extra.
    EXPECT_EQ(figures.seen(), 1773);
    EXPECT_EQ(figures.matched(), 1304);
    EXPECT_EQ(figures.extra(), 469);
    EXPECT_EQ(figures.notSeen(), testyear::Sundays);
    std::array<int, 24> extra{};
    extra[3] = testyear::Days;
    extra[12] = testyear::WeekendDays;
    EXPECT_EQ(figures.extraByHour(), extra);
    // 1773 / 365 = 4.86, shown as 4.9. Many days share the most and the fewest; the first of each
    // is named, and 2025-06-22 is the first Sunday.
    EXPECT_EQ(history::daysText(figures),
              "Passages per day, 2025-06-16 to 2026-06-15: 365 days with rows, 4.9 trains seen a "
              "day on average, most 5 on 2025-06-16, fewest 4 on 2025-06-22; 52 trains not seen.");
    // The night takes in the 365 trains of 03:12, while the 104 of 12:40 fall outside it.
    EXPECT_EQ(history::extraText(figures),
              "Extra trains by hour of the day: 469 in the period, most at 03:00\u201304:00 "
              "(365); 365 at night, from 22:00 to 06:00.");
}

TEST(HistoryTest, EachLinesPunctuality) {
    const History figures = yearFigures();
    const std::vector<history::LinePunctuality> lines = figures.lines();
    ASSERT_EQ(lines.size(), 4u);
    struct Expected {
        LineKey line;
        int matched, notSeen;
        double median;
        int worst;
        double withinOne, withinFive;
    };
    // Of the 365 sorted delays of the 07:30 the middle one is the 183rd; 92 zeros and 91 ones
    // reach exactly that far, so the median is 1 and 183 are within 1 min. The 08:00 is 6 min late
    // on 104 weekend days, beyond both bounds. The 17:45 has early passages only, so its worst is
    // -1 and must not stop at 0, and its 52 trains not seen don't lower its shares.
    const Expected expected[] = {
        // 92 days late by 0 min, 91 each by 1, 2 and 3.
        {First, 365, 0, 1, 3, 183.0 / 365, 1},
        {Second, 365, 0, 0, 6, 261.0 / 365, 261.0 / 365},
        {Third, 313, 52, -1, -1, 1, 1},
        {Night, 261, 0, 10, 10, 0, 0},
    };
    // The lines are compared by index, so they have to come in the order of their planned times.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].line.train.toStdString());
        EXPECT_EQ(lines[i].line, expected[i].line);
        EXPECT_EQ(lines[i].matched, expected[i].matched);
        EXPECT_EQ(lines[i].notSeen, expected[i].notSeen);
        EXPECT_DOUBLE_EQ(lines[i].medianDelay, expected[i].median);
        EXPECT_EQ(lines[i].worstDelay, expected[i].worst);
        EXPECT_DOUBLE_EQ(lines[i].withinOne, expected[i].withinOne);
        EXPECT_DOUBLE_EQ(lines[i].withinFive, expected[i].withinFive);
    }
    const history::LinePunctuality all = figures.overall();
    EXPECT_EQ(all.matched, 1304);
    EXPECT_EQ(all.notSeen, 52);
    // Within 1 min: 183 + 261 + 313 = 757. Within 5 min: 365 + 261 + 313 = 939. Both are shares of
    // the 1304 passages, with the trains not seen left out.
    EXPECT_DOUBLE_EQ(all.withinOne, 757.0 / 1304);
    EXPECT_DOUBLE_EQ(all.withinFive, 939.0 / 1304);
    // The overall median is that of all delays together, not of the lines' medians: 313 times -1
    // and 353 times 0 cover the first 666 of 1304, so the middle two, the 652nd and 653rd, are
    // both 0.
    EXPECT_EQ(history::punctualityText(figures),
              "Punctuality: 1304 passages matched to the timetable's lines, 58.1 % within 1 min "
              "and 72 % within 5 min of their time, median on time; 52 trains not seen; the "
              "latest as a rule: 22:10 Trein van 22:10 Nachttrein, median 10 min late.");
}

// An even number of delays has the mean of the middle two as its median; a row from before
// the kind column with a delay counts as a line's.
TEST(HistoryTest, MedianOfAnEvenCountAndRowsWithoutAKind) {
    History figures;
    // Given out of order on purpose: sorted they are 0, 1, 3, 8, and (1 + 3) / 2 = 2. Taking the
    // middle two as they came, 3 and 1, would give 2 as well, so the next test has the cases that
    // tell these apart.
    for (int delay : {0, 3, 1, 8}) {
        record::PassageRow row;
        row.date = QDate(2026, 6, 15);
        row.planned = QTime(9, 0);
        row.time = QTime(9, delay, 5);
        row.delayMin = delay;
        row.train = "Trein van 09:00";
        figures.add(row);
    }
    ASSERT_EQ(figures.lines().size(), 1u);
    EXPECT_DOUBLE_EQ(figures.lines()[0].medianDelay, 2.0);
    EXPECT_EQ(history::minutesText(2.0), "2 min late");
    // The sign turns into "early" and the half minute is kept.
    EXPECT_EQ(history::minutesText(-1.5), "1.5 min early");
    EXPECT_EQ(figures.matched(), 4);
    // Without rows there is no day to divide by, so the text has a form of its own.
    EXPECT_EQ(history::hoursText(History()),
              "Passages per hour of the day: no train seen in the period.");
}

// Delays kept as counts per minute: the middle two fall on one minute, on two, or the count is
// odd; early ones count within 1 and 5 min as late ones do.
TEST(HistoryTest, AMedianAndSharesFromDelaysThatRepeat) {
    struct Case {
        std::vector<int> delays;
        double median;
        int worst;
        double withinOne, withinFive;
    };
    // Sorted, {5, 2, 5, 2} is 2, 2, 5, 5 with median (2 + 5) / 2 = 3.5. {9, -1, 4, -3, -1} is -3,
    // -1, -1, 4, 9: the middle is -1, two of five are within 1 min and four of five within 5. In
    // the last case -6 lies outside the 5 min just as 8 does, which leaves 3 of 6.
    for (const Case& c : std::vector<Case>{{{5}, 5, 5, 0, 1},
                                           {{0, 0}, 0, 0, 1, 1},
                                           {{5, 2, 5, 2}, 3.5, 5, 0, 1},
                                           {{1, 7, 1, 1}, 1, 7, 0.75, 0.75},
                                           {{9, -1, 4, -3, -1}, -1, 9, 0.4, 0.8},
                                           {{-6, -6, 2, 2, 2, 8}, 2, 8, 0, 0.5}}) {
        History figures;
        for (int delay : c.delays) {
            record::PassageRow row;
            row.date = QDate(2026, 6, 15);
            row.planned = QTime(9, 0);
            // Keeps time and delay in agreement for early trains too: -6 gives 08:54.
            row.time = QTime(9, 0).addSecs(delay * 60);
            row.delayMin = delay;
            row.kind = RowKind::Matched;
            row.train = "Trein van 09:00";
            figures.add(row);
        }
        // With a single line, its own figures and the overall ones cover the same delays, so both
        // must give the same results.
        for (const history::LinePunctuality& line : {figures.lines().at(0), figures.overall()}) {
            SCOPED_TRACE(testing::PrintToString(c.delays));
            EXPECT_EQ(line.matched, int(c.delays.size()));
            EXPECT_DOUBLE_EQ(line.medianDelay, c.median);
            EXPECT_EQ(line.worstDelay, c.worst);
            EXPECT_DOUBLE_EQ(line.withinOne, c.withinOne);
            EXPECT_DOUBLE_EQ(line.withinFive, c.withinFive);
        }
    }
}

TEST(HistoryTest, FiltersGiveTheRowsTheyShould) {
    const std::vector<record::PassageRow> rows = testyear::rows();
    // The counts below are parts of this total, so a wrong number of rows ends the test here.
    ASSERT_EQ(rows.size(), size_t(testyear::Rows));
    struct Case {
        const char* name;
        history::RowFilter filter;
        int rows;
    };
    // A filter is line, direction and kind in that order, and an empty part lets everything
    // through. Going 1→2 are the 07:30, the 17:45 when seen and the 12:40: 365 + 313 + 104 = 782.
    // The direction is not told for the 261 night trains, nor for the 52 trains not seen, whose
    // rows leave it unset.
    const Case cases[] = {
        {"none", {}, testyear::Rows},
        {"extra", {{}, {}, RowKind::Extra}, 469},
        {"not seen", {{}, {}, RowKind::NotSeen}, 52},
        {"matched", {{}, {}, RowKind::Matched}, 1304},
        {"1→2", {{}, Direction::OneToTwo, {}}, 365 + 313 + 104},
        {"2→1", {{}, Direction::TwoToOne, {}}, 365 + 365},
        {"not told", {{}, Direction::Unknown, {}}, 261 + 52},
        {"17:45", {Third, {}, {}}, 365},
        {"17:45 not seen", {Third, {}, RowKind::NotSeen}, 52},
        {"07:30 going 2→1", {First, Direction::TwoToOne, {}}, 0},
        {"08:00 matched 2→1", {Second, Direction::TwoToOne, RowKind::Matched}, 365},
        {"a line not there", {LineKey{QTime(9, 0), "x"}, {}, {}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> order = history::rowOrder(rows, c.filter, {});
        // The count and the check of each row belong together: the first would notice a row left
        // out, the second a wrong row taken in its stead.
        EXPECT_EQ(int(order.size()), c.rows);
        for (int i : order)
            EXPECT_TRUE(c.filter.accepts(rows[size_t(i)]));
        // Unsorted asked: the order of the clock, as the file has them.
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

TEST(HistoryTest, SortsByAnyColumnEmptyValuesFirstWhenAscending) {
    const std::vector<record::PassageRow> rows = testyear::rows();
    // Gives indices into rows, not rows, so each check below looks its row up through the order.
    const auto sorted = [&](history::RowColumn column, bool descending) {
        return history::rowOrder(rows, {}, {column, descending});
    };
    // Fastest first: of the trains at 149 km/h the earliest first; trains without a speed last.
    std::vector<int> order = sorted(history::SpeedCol, true);
    ASSERT_EQ(order.size(), rows.size());
    EXPECT_EQ(rows[size_t(order.front())].speedKmh, 149);
    // 100 + d % 50 reaches 149 first at d = 49; the same speed comes back on day 99 and later, and
    // those must follow.
    EXPECT_EQ(rows[size_t(order.front())].date, testyear::First.addDays(49));
    EXPECT_FALSE(rows[size_t(order.back())].speedKmh.has_value());
    order = sorted(history::SpeedCol, false);
    // Index 1460: the 1825 - 365 rows without a speed fill 0 to 1459, and the slowest train comes
    // right after them.
    EXPECT_EQ(rows[size_t(order[365 * 5 - 365])].speedKmh, 100);
    // By delay: the 469 extra trains and 52 not seen have none.
    order = sorted(history::DelayCol, false);
    // 469 + 52 = 521 rows have no delay and fill the indices 0 to 520, so 521 is the first with
    // one: the 17:45, a minute early.
    EXPECT_FALSE(rows[size_t(order[520])].delayMin.has_value());
    EXPECT_EQ(rows[size_t(order[521])].delayMin, -1);
    EXPECT_EQ(rows[size_t(order.back())].delayMin, 10);
    order = sorted(history::DelayCol, true);
    EXPECT_EQ(rows[size_t(order.front())].delayMin, 10);
    // The night train is 10 min late on each weekday, and of those equal rows the earliest day
    // comes first, also when descending.
    EXPECT_EQ(rows[size_t(order.front())].date, testyear::First);
    // By time: the trains not seen (no time) first, then the extra trains of 03:12.
    order = sorted(history::TimeCol, false);
    // The 52 rows without a time fill the indices 0 to 51.
    EXPECT_EQ(rows[size_t(order[51])].kind, RowKind::NotSeen);
    EXPECT_EQ(rows[size_t(order[52])].time, QTime(3, 12));
    EXPECT_EQ(rows[size_t(order[52])].date, testyear::First);
    order = sorted(history::TrainCol, true);
    EXPECT_EQ(rows[size_t(order.front())].train, "Trein van 22:10 Nachttrein");
    order = sorted(history::KindCol, false);
    EXPECT_EQ(rows[size_t(order.front())].kind, RowKind::Extra);
    EXPECT_EQ(rows[size_t(order.back())].kind, RowKind::NotSeen);
}

// Turned round, a column keeps the rows of one value in the order of the clock.
TEST(HistoryTest, RowsOfEqualValueKeepTheClocksOrderEitherWay) {
    const std::vector<record::PassageRow> rows = testyear::rows();
    // The order of the clock as a pair: the date decides, and the time in the day only between
    // rows of one date.
    const auto key = [](const record::PassageRow& row) {
        return std::pair(row.date, record::timeInDay(row).msecsSinceStartOfDay());
    };
    // Each column is paired with the value that makes two of its rows equal. Rows without a speed
    // all get -1, so they count as ties too, and train names are compared without regard to case.
    for (const auto& [column, value] : std::vector<
             std::pair<history::RowColumn, std::function<QVariant(const record::PassageRow&)>>>{
             {history::SpeedCol,
              [](const auto& r) { return QVariant::fromValue(r.speedKmh.value_or(-1)); }},
             {history::TrainCol, [](const auto& r) { return QVariant(r.train.toLower()); }},
             {history::KindCol, [](const auto& r) { return QVariant(int(r.kind)); }}})
        for (bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << column << (descending ? " descending" : ""));
            const std::vector<int> order = history::rowOrder(rows, {}, {column, descending});
            int ties = 0;
            for (size_t i = 1; i < order.size(); ++i) {
                const record::PassageRow& before = rows[size_t(order[i - 1])];
                const record::PassageRow& after = rows[size_t(order[i])];
                // Equal values stand next to each other once sorted, so looking at neighbours is
                // enough.
                if (value(before) != value(after))
                    continue;
                ++ties;
                ASSERT_LE(key(before), key(after)) << i;
            }
            // Without a single tie the loop would have checked nothing and passed all the same.
            EXPECT_GT(ties, 0);
        }
    // By date, turned round: the newest first, and within a day the latest first.
    const std::vector<int> newest = history::rowOrder(rows, {}, {history::DateCol, true});
    for (size_t i = 1; i < newest.size(); ++i)
        ASSERT_GE(key(rows[size_t(newest[i - 1])]), key(rows[size_t(newest[i])])) << i;
}

// A row added in its place gives the order sorting all of them again gives.
TEST(HistoryTest, ARowAddedGoesWhereSortingPutsIt) {
    std::vector<record::PassageRow> rows = testyear::rows();
    const history::RowFilter filter{{}, Direction::OneToTwo, {}};
    for (const history::RowSort sort :
         {history::RowSort{history::SpeedCol, true}, history::RowSort{history::DateCol, false},
          history::RowSort{history::TrainCol, false}}) {
        // A fresh copy for each sort, so that the row added for one isn't there for the next.
        std::vector<record::PassageRow> all = rows;
        std::vector<int> order = history::rowOrder(all, filter, sort);
        // Index 1 is the first day's 07:30, after the 03:12 at index 0. It goes 1→2 and so passes
        // the filter; a row the filter turns down would be missing from the order sorted anew.
        record::PassageRow row = all[1];
        row.date = QDate(2026, 1, 1);
        // Ties with the trains that already run at 120 km/h, day 20, 70 and so on, so the place
        // among equals is tested too. The row gets the last index, 1825, though its date lies in
        // the middle of the year.
        row.speedKmh = 120;
        all.push_back(row);
        const int position = int(all.size()) - 1;
        // The row has to be in the list before its place is asked for, as placeOf is given only
        // its index.
        order.insert(history::placeOf(order, all, position, sort), position);
        EXPECT_EQ(order, history::rowOrder(all, filter, sort)) << sort.column;
    }
}

TEST(HistoryTest, TheExportReadsBackAsTheRowsShown) {
    const std::vector<record::PassageRow> rows = testyear::rows();
    std::vector<record::PassageRow> shown;
    // One line, fastest first: an order other than the file's, so the export has to keep the order
    // it is given.
    for (int i : history::rowOrder(rows, {First, {}, {}}, {history::SpeedCol, true}))
        shown.push_back(rows[size_t(i)]);
    const QByteArray csv = history::rowsCsv(shown);
    // The literal is split after the byte order mark because a hex escape takes every hex digit
    // that follows, and the "da" of "date" would be read as part of it.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"
                               "date,time,train,planned,delay_min,"));
    const record::RecordContents read = record::parseRecord(csv);
    EXPECT_EQ(read.skipped, 0);
    // Whole rows are compared, so empty fields must come back empty and not as 0.
    EXPECT_EQ(read.rows, shown);

    // Splitting at the line feed leaves the carriage return on each line and an empty piece after
    // the last one.
    const QList<QByteArray> lines = history::linesCsv(yearFigures().lines()).split('\n');
    ASSERT_EQ(lines.size(), 6); // header, four lines, the end
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF"
                        "planned,train,matched,not_seen,median_delay_min,worst_delay_min,"
                        "within_1_min_percent,within_5_min_percent\r");
    // 183 / 365 is 50.14 %, written with one decimal.
    EXPECT_EQ(lines[1], "07:30,Trein van 07:30 Amersfoort,365,0,1.0,3,50.1,100.0\r");
    EXPECT_EQ(lines[3], "17:45,Trein van 17:45 Zwolle,313,52,-1.0,-1,100.0,100.0\r");
}

// Whole or not at all: a file that was there stays as it was when the new one can't be written.
TEST(HistoryTest, AnExportThatCannotBeWrittenHarmsNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("export.csv");
    const QByteArray big = history::rowsCsv(testyear::rows());
    // An empty text means the file was written; otherwise the text says why it wasn't.
    EXPECT_EQ(history::writeWhole(path, "old\r\n"), "");
    {
        // The export is far longer than 4096 bytes, so writing fails partway. The limit must end
        // with this block, as the same export has to succeed below.
        const testsupport::FileSizeLimit full(4096);
        EXPECT_NE(history::writeWhole(path, big), "");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old\r\n");
    file.close();
    // Nothing half written may stay behind beside the old file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"export.csv"}));
    // A missing folder is an error; it isn't made on the way.
    EXPECT_NE(history::writeWhole(dir.filePath("no/such/folder/export.csv"), big), "");
    EXPECT_EQ(history::writeWhole(dir.path(), big), "it is not a regular file");
    // After the failures the same path still takes the whole export in place of the old text.
    EXPECT_EQ(history::writeWhole(path, big), "");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), big);
}

} // namespace
