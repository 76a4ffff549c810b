/*
 * Checks the functions that make up a passage's row: reading a planned time off the start of a
 * timetable line, counting a delay in whole minutes, and turning a row into its text fields. The
 * first two run over tables of cases, where a wrong result shows the case's name. The field tests
 * build one row, compare it and then change it in place, so their later checks rest on values set
 * earlier in the same test.
 */
#include "record/PassageRecord.h"
#include "record/PassageRow.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

namespace {

// A default QTime is invalid and two invalid ones compare equal, so a single comparison covers
// both a time that is read and a line that holds none.
struct PlannedCase {
    const char* name;
    QString line;
    QString separator;
    QTime planned; // invalid: none
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a failing case is printed as raw bytes.
void PrintTo(const PlannedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlannedTimeTest : public ::testing::TestWithParam<PlannedCase> {};

TEST_P(PlannedTimeTest, IsReadFromTheStartOfTheLine) {
    // The separator is passed in, so the cases give the same result whatever the locale of the
    // machine.
    EXPECT_EQ(record::plannedTime(GetParam().line, GetParam().separator), GetParam().planned);
}

// A colon is read whatever the separator, a dot only when it is the separator given. The hour may
// have one or two digits, the minutes need exactly two: "14:055" gives no time rather than 14:05.
// Well-formed text out of range, such as 24:00, gives none either.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlannedTimeTest,
    ::testing::Values(PlannedCase{"TimeAlone", "14:05", ":", QTime(14, 5)},
                      PlannedCase{"TimeAndStation", "14:05 Zwolle", ":", QTime(14, 5)},
                      PlannedCase{"OneDigitHour", "9:30", ":", QTime(9, 30)},
                      PlannedCase{"Midnight", "00:00", ":", QTime(0, 0)},
                      PlannedCase{"LocaleSeparator", "14.05", ".", QTime(14, 5)},
                      PlannedCase{"ColonWhateverTheLocale", "14:05", ".", QTime(14, 5)},
                      PlannedCase{"OtherSeparator", "14.05", ":", QTime()},
                      PlannedCase{"Empty", "", ":", QTime()},
                      PlannedCase{"TextFirst", "IC 14:05", ":", QTime()},
                      PlannedCase{"NoMinutes", "14:", ":", QTime()},
                      PlannedCase{"OneMinuteDigit", "14:5", ":", QTime()},
                      PlannedCase{"ThreeMinuteDigits", "14:055", ":", QTime()},
                      PlannedCase{"ThreeHourDigits", "114:05", ":", QTime()},
                      PlannedCase{"HourPastTheDay", "24:00", ":", QTime()},
                      PlannedCase{"MinutePastTheHour", "12:60", ":", QTime()}),
    testsupport::RowName());

// The delay is signed: positive when the actual time is after the planned one, negative when
// before.
struct DelayCase {
    const char* name;
    QTime planned, actual;
    int minutes;
};
void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.name;
}

class DelayTest : public ::testing::TestWithParam<DelayCase> {};

// Neither time carries a date, so a difference could be read either way round the clock. The
// shorter way is taken, which keeps the result within -720 to 719.
TEST_P(DelayTest, CountsWholeMinutesTheShortWayRoundMidnight) {
    EXPECT_EQ(record::delayMinutes(GetParam().planned, GetParam().actual), GetParam().minutes);
}

// Seconds never round up: 14:05:59 is still 0 late, while 14:04:30 falls in the minute before and
// gives -1. From 23:58 to 00:03 is 3 - 1438 = -1435 minutes, and a day of 1440 added makes 5.
// Exactly half a day could be either sign and counts as early.
INSTANTIATE_TEST_SUITE_P(
    Times, DelayTest,
    ::testing::Values(DelayCase{"Late", QTime(14, 5), QTime(14, 7, 33), 2},
                      DelayCase{"OnTimeWithinTheMinute", QTime(14, 5), QTime(14, 5, 59), 0},
                      DelayCase{"Early", QTime(14, 5), QTime(14, 4, 30), -1},
                      DelayCase{"LateAcrossMidnight", QTime(23, 58), QTime(0, 3), 5},
                      DelayCase{"EarlyAcrossMidnight", QTime(0, 3), QTime(23, 58, 59), -5},
                      DelayCase{"JustUnderHalfADayLate", QTime(0, 0), QTime(11, 59), 719},
                      DelayCase{"HalfADay", QTime(0, 0), QTime(12, 0), -720}),
    testsupport::RowName());

TEST(PassageRecordTest, FieldsInTheirFixedForms) {
    EXPECT_EQ(record::header(), QStringList({"date", "time", "train", "planned", "delay_min",
                                             "block2_s", "picture", "direction", "seen_s", "kind",
                                             "speed_kmh", "length_m", "train_picture"}));
    record::PassageRow row{.date = QDate(2026, 6, 5),
                           .time = QTime(9, 5, 7),
                           .train = "Trein van 09:04",
                           .planned = QTime(9, 4),
                           .delayMin = 1,
                           .block2S = 4,
                           .picture = "passages/2026-06-05/09-05-07.jpg",
                           .kind = record::RowKind::Matched};
    EXPECT_EQ(record::rowFields(row),
              QStringList({"2026-06-05", "09:05:07", "Trein van 09:04", "09:04", "1", "4",
                           "passages/2026-06-05/09-05-07.jpg", "", "", "matched", "", "", ""}));
    // Fields left unset come out as empty text, not as 0 or a midnight time, and still take their
    // place, so each row keeps thirteen fields.
    EXPECT_EQ(record::rowFields({.date = QDate(2026, 6, 5),
                                 .time = QTime(9, 5, 7),
                                 .train = "Edit5",
                                 .kind = record::RowKind::Extra}),
              QStringList({"2026-06-05", "09:05:07", "Edit5", "", "", "", "", "", "", "extra", "",
                           "", ""}));
    // Steady detection's direction and seconds in view, speed and length.
    row.direction = record::Direction::TwoToOne;
    row.seenS = 11;
    row.speedKmh = 87;
    row.lengthM = 212;
    // Index 7 is the direction, so the list runs from there to the end; "matched" stands between
    // the seconds and the speed because kind keeps its column.
    EXPECT_EQ(record::rowFields(row).mid(7),
              QStringList({"2\u21921", "11", "matched", "87", "212", ""}));
    // The whole train's picture, last.
    row.trainPicture = QStringLiteral("passages/2026-06-05/09-05-07-train.jpg");
    EXPECT_EQ(record::rowFields(row).last(), row.trainPicture);
}

// A label typed as a formula stays text in a spreadsheet; the numbers stay numbers, a train that
// came early keeps its negative delay.
TEST(PassageRecordTest, ALabelLikeAFormulaIsWrittenAsTextAndNumbersAsTheyAre) {
    record::PassageRow row{.date = QDate(2026, 6, 5),
                           .time = QTime(9, 0, 30),
                           .train = "=HYPERLINK(\"http://127.0.0.1\")",
                           .planned = QTime(9, 5),
                           .delayMin = -5,
                           .block2S = 2,
                           .kind = record::RowKind::Matched};
    EXPECT_EQ(record::rowFields(row),
              QStringList({"2026-06-05", "09:00:30", "'=HYPERLINK(\"http://127.0.0.1\")", "09:05",
                           "-5", "2", "", "", "", "matched", "", "", ""}));
    // The label "-1" gets an apostrophe while the delay "-5" above does not: the quoting goes by
    // column, not by the first character alone.
    for (const char* label : {"+1", "-1", "@x"}) {
        row.train = QLatin1String(label);
        EXPECT_EQ(record::rowFields(row)[2], QLatin1Char('\'') + QLatin1String(label));
    }
}

} // namespace
