// A delay_min as a hand may have typed it: one beyond a day is left out as unreadable, so the
// day's summary, which negates and compares delays, never overflows.
#include "passages/DaySummary.h"
#include "record/PassageRow.h"

#include <gtest/gtest.h>

namespace {

TEST(RowDelayTest, DelaysBeyondADayAreLeftOut) {
    struct Case {
        const char* text;
        std::optional<int> delay;
    } const cases[] = {
        {"5", 5},
        {"-3", -3},
        {"1440", 1440},
        {"-1440", -1440},
        {"1441", std::nullopt},
        {"-1441", std::nullopt},
        {"2147483647", std::nullopt},
        {"-2147483648", std::nullopt},
        {"-9999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QStringList fields{
            "2026-06-15", "14:07:33", "Trein van 14:05", "14:05", c.text, "9", "",
            "",           "",         "matched",         "",      ""};
        const std::optional<record::PassageRow> row = record::rowFromFields(fields);
        ASSERT_TRUE(row) << "the rest of the row is read";
        EXPECT_EQ(row->delayMin, c.delay);
        const QString summary = passages::daySummary(QDate(2026, 6, 15), {*row});
        EXPECT_TRUE(summary.startsWith("2026-06-15: 1 train seen")) << summary.toStdString();
        EXPECT_FALSE(summary.contains("-2147483648") || summary.contains("2147483647"))
            << summary.toStdString();
    }
}

} // namespace
