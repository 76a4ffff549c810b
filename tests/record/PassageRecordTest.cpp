#include "record/PassageRecord.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

namespace {

struct PlannedCase {
    const char* name;
    QString line;
    QString separator;
    QTime planned; // invalid: none
};
void PrintTo(const PlannedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlannedTimeTest : public ::testing::TestWithParam<PlannedCase> {};

TEST_P(PlannedTimeTest, IsReadFromTheStartOfTheLine) {
    EXPECT_EQ(record::plannedTime(GetParam().line, GetParam().separator), GetParam().planned);
}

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

struct DelayCase {
    const char* name;
    QTime planned, actual;
    int minutes;
};
void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.name;
}

class DelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayTest, CountsWholeMinutesTheShortWayRoundMidnight) {
    EXPECT_EQ(record::delayMinutes(GetParam().planned, GetParam().actual), GetParam().minutes);
}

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
    const QDateTime at(QDate(2026, 6, 5), QTime(9, 5, 7));
    EXPECT_EQ(record::header(), QStringList({"date", "time", "train", "planned", "delay_min",
                                             "block2_s", "picture", "direction", "seen_s"}));
    EXPECT_EQ(record::fields(
                  {at, "Trein van 09:04", QTime(9, 4), 3600, "passages/2026-06-05/09-05-07.jpg"}),
              QStringList({"2026-06-05", "09:05:07", "Trein van 09:04", "09:04", "1", "4",
                           "passages/2026-06-05/09-05-07.jpg", "", ""}));
    EXPECT_EQ(record::fields({at, "Edit5", QTime(), std::nullopt, ""}),
              QStringList({"2026-06-05", "09:05:07", "Edit5", "", "", "", "", "", ""}));
    // Steady detection's direction and seconds in view, rounded as block2_s is.
    EXPECT_EQ(record::fields({at, "Edit5", QTime(), 2500, "", "2\u21921", 11499}).mid(5),
              QStringList({"3", "", "2\u21921", "11"}));
}

// A label typed as a formula stays text in a spreadsheet; the numbers stay numbers, a train that
// came early keeps its negative delay.
TEST(PassageRecordTest, ALabelLikeAFormulaIsWrittenAsTextAndNumbersAsTheyAre) {
    const QDateTime at(QDate(2026, 6, 5), QTime(9, 0, 30));
    EXPECT_EQ(record::fields({at, "=HYPERLINK(\"http://127.0.0.1\")", QTime(9, 5), 2000, ""}),
              QStringList({"2026-06-05", "09:00:30", "'=HYPERLINK(\"http://127.0.0.1\")", "09:05",
                           "-5", "2", "", "", ""}));
    for (const char* label : {"+1", "-1", "@x"})
        EXPECT_EQ(record::fields({at, label, QTime(), std::nullopt, ""})[2],
                  QLatin1Char('\'') + QLatin1String(label));
}

} // namespace
