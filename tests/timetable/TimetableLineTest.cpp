/*
 * Tests timetable reading in layers. A table of cases feeds single lines to parseLine and compares
 * the time, name and direction it returns. The later tests pass whole lists of raw bytes to
 * matchableLines and check the trains it yields, their line numbers and labels, and its count of
 * lines without a time. The last one hands those trains to a TrainMatcher and asks it for a
 * passage.
 */
#include "timetable/TimetableLine.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

using record::Direction;

namespace {

struct LineCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* line; // UTF-8
    const char* separator;
    QTime time; // invalid: none
    const char* trainName;
    Direction direction;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase; without it a failure would print the struct as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, TimeNameAndDirection) {
    const LineCase& c = GetParam();
    const timetable::LineParts parts =
        timetable::parseLine(QString::fromUtf8(c.line), QString::fromLatin1(c.separator));
    // Two invalid QTime values compare equal, so the QTime() rows really check that no time was
    // found.
    EXPECT_EQ(parts.time, c.time);
    EXPECT_EQ(parts.name, QString::fromUtf8(c.trainName));
    EXPECT_EQ(parts.direction, c.direction);
}

const auto None = Direction::Unknown;

// A row without a time also expects an empty name and None, even when the line ends in a
// direction: "IC 3500 1>2" gives nothing. With a time, the direction counts only as the last word,
// and otherwise stays in the name.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{"TimeAlone", "14:05", ":", QTime(14, 5), "", None},
        LineCase{"TimeAndName", "14:05 IC 3500 Utrecht", ":", QTime(14, 5), "IC 3500 Utrecht",
                 None},
        LineCase{"OneDigitHour", "9:30 Sprinter", ":", QTime(9, 30), "Sprinter", None},
        LineCase{"Midnight", "00:00", ":", QTime(0, 0), "", None},
        LineCase{"LastMinute", "23:59", ":", QTime(23, 59), "", None},
        LineCase{"SpacesAndTabs", "  07:45\tIC 3512  ", ":", QTime(7, 45), "IC 3512", None},
        LineCase{"TimeAfterText", "IC 3500 14:05 Utrecht", ":", QTime(14, 5), "Utrecht", None},
        LineCase{"Arrow", "14:05 IC 3500 Utrecht 1\u21922", ":", QTime(14, 5), "IC 3500 Utrecht",
                 Direction::OneToTwo},
        LineCase{"AsciiArrow", "14:05 Zwolle 2>1", ":", QTime(14, 5), "Zwolle",
                 Direction::TwoToOne},
        LineCase{"AsciiDashArrow", "14:05 Zwolle 1->2", ":", QTime(14, 5), "Zwolle",
                 Direction::OneToTwo},
        LineCase{"DirectionWithoutName", "14:05 2\u21921", ":", QTime(14, 5), "",
                 Direction::TwoToOne},
        LineCase{"DirectionNotLast", "14:05 1>2 Zwolle", ":", QTime(14, 5), "1>2 Zwolle", None},
        LineCase{"NotQuiteADirection", "14:05 Route 1>2a", ":", QTime(14, 5), "Route 1>2a", None},
        LineCase{"DirectionWithoutTime", "IC 3500 1>2", ":", QTime(), "", None},
        LineCase{"HourPastTheDay", "24:00 Zwolle", ":", QTime(), "", None},
        LineCase{"NoSuchTime", "25:61 Zwolle", ":", QTime(), "", None},
        LineCase{"MinutePastTheHour", "12:60", ":", QTime(), "", None},
        LineCase{"TheFirstTimeDecides", "25:61 or 14:05", ":", QTime(), "", None},
        LineCase{"NoTime", "IC 3500", ":", QTime(), "", None},
        LineCase{"Empty", "", ":", QTime(), "", None},
        LineCase{"ThreeHourDigits", "114:05", ":", QTime(), "", None},
        LineCase{"ThreeMinuteDigits", "14:055", ":", QTime(), "", None},
        LineCase{"OneMinuteDigit", "14:5", ":", QTime(), "", None},
        LineCase{"SecondsArePassedOver", "14:05:30 Zwolle", ":", QTime(14, 5), "Zwolle", None},
        LineCase{"LocaleSeparator", "14.05 Helsinki", ".", QTime(14, 5), "Helsinki", None},
        LineCase{"ColonWhateverTheLocale", "14:05", ".", QTime(14, 5), "", None},
        LineCase{"OtherSeparator", "14.05", ":", QTime(), "", None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimetableLineTest, TheExampleTimetableIsATrainEveryQuarterHour) {
    const QList<QByteArray> lines = platform::readTextLines(QStringLiteral(EXAMPLE_TIMETABLE));
    const timetable::MatchableLines matchable = timetable::matchableLines(lines, ":");
    EXPECT_EQ(matchable.withoutTime, 0);
    // 24 hours of four trains; an ASSERT, since the loop below relies on the size.
    ASSERT_EQ(matchable.trains.size(), 96u);
    for (size_t i = 0; i < matchable.trains.size(); ++i) {
        const record::PlannedTrain& train = matchable.trains[i];
        EXPECT_EQ(train.line, int(i) + 1);
        // Index 57 gives 57 * 900 = 51300 seconds, which is 14:15; the last, 95, gives 23:45.
        EXPECT_EQ(train.time, QTime(0, 0).addSecs(qint64(i) * 15 * 60));
        EXPECT_EQ(train.direction, None);
        EXPECT_EQ(train.label, QStringLiteral("Trein van ") + train.time.toString(u"HH:mm"));
    }
}

// The byte E8 followed by "v" is not valid UTF-8, so that name can only be read as Latin-1, while
// C3 A9 is a valid pair.
TEST(TimetableLineTest, LinesAreLabelledAsTheLogLabelsThem) {
    // Latin-1 and UTF-8 names, an empty line, a line with no time.
    const QList<QByteArray> lines{"07:00 Gen\xE8ve", "", "07:30 Caf\xC3\xA9 1>2", "zondag"};
    const timetable::MatchableLines matchable = timetable::matchableLines(lines, ":");
    ASSERT_EQ(matchable.trains.size(), 2u);
    EXPECT_EQ(matchable.withoutTime, 1);
    EXPECT_EQ(matchable.trains[0].label, QStringLiteral("Trein van 07:00 Gen\u00e8ve"));
    EXPECT_EQ(matchable.trains[1].line, 3);
    // The label keeps the "1>2" that is also parsed as the direction.
    EXPECT_EQ(matchable.trains[1].label, QStringLiteral("Trein van 07:30 Caf\u00e9 1>2"));
    EXPECT_EQ(matchable.trains[1].direction, Direction::OneToTwo);
}

// A timetable of 100 000 lines: every one is read, and a passage finds its train among them.
TEST(TimetableLineTest, AHundredThousandLines) {
    // The times wrap after 1440 lines: i = 845 and i = 2285 both give 14:05.
    QList<QByteArray> lines;
    for (int i = 0; i < 100000; ++i)
        lines.append(QStringLiteral("%1:%2 train %3")
                         .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(i)
                         .toLatin1());
    const timetable::MatchableLines matchable = timetable::matchableLines(lines, ":");
    ASSERT_EQ(matchable.trains.size(), 100000u);
    record::TrainMatcher matcher(matchable.trains);
    const record::Match match =
        matcher.passage(QDateTime(QDate(2026, 6, 15), QTime(14, 5, 20)), Direction::Unknown);
    EXPECT_EQ(match.kind, record::RowKind::Matched);
    EXPECT_EQ(match.planned, QTime(14, 5));
    // Twenty seconds past the planned minute is still no delay.
    EXPECT_EQ(match.delayMin, 0);
    // The first of the lines at 14:05 (line 845, 2285, ... every 1440).
    EXPECT_EQ(match.line, 14 * 60 + 5 + 1);
}

} // namespace
