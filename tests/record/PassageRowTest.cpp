/*
 * Pins the text a record row is written as: the column names in order, the form of each value, and
 * the empty text of values not set. One row is filled step by step, so each later check also shows
 * that the earlier fields kept their places. The label is the one field tested for an apostrophe
 * in front.
 */
#include "record/PassageRow.h"

#include <gtest/gtest.h>

namespace {

TEST(PassageRowTest, FieldsInTheirFixedForms) {
    EXPECT_EQ(
        record::columnNames(),
        QStringList({"date", "time", "train", "planned", "delay_min", "block2_s", "picture",
                     "direction", "seen_s", "kind", "speed_kmh", "length_m", "train_picture"}));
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
    // Without a planned time there is no delay either, and both columns stay empty; a "0" there
    // would read as a train on time.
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
    // Skips the seven fields compared above and starts at the direction; the last one is still
    // empty, as no train picture is set yet.
    EXPECT_EQ(record::rowFields(row).mid(7),
              QStringList({"2\u21921", "11", "matched", "87", "212", ""}));
    // The whole train's picture, last.
    row.trainPicture = QStringLiteral("passages/2026-06-05/09-05-07-train.jpg");
    EXPECT_EQ(record::rowFields(row).last(), row.trainPicture);
}

// A label typed as a formula stays text in a spreadsheet; the numbers stay numbers, a train that
// came early keeps its negative delay.
TEST(PassageRowTest, ALabelLikeAFormulaIsWrittenAsTextAndNumbersAsTheyAre) {
    record::PassageRow row{.date = QDate(2026, 6, 5),
                           .time = QTime(9, 0, 30),
                           .train = "=HYPERLINK(\"http://127.0.0.1\")",
                           .planned = QTime(9, 5),
                           .delayMin = -5,
                           .block2S = 2,
                           .kind = record::RowKind::Matched};
    // Only the label is changed, by a leading apostrophe; its inner quotes stay single here, as
    // these are field values and not yet CSV text.
    EXPECT_EQ(record::rowFields(row),
              QStringList({"2026-06-05", "09:00:30", "'=HYPERLINK(\"http://127.0.0.1\")", "09:05",
                           "-5", "2", "", "", "", "matched", "", "", ""}));
    // Together with "=" above these are the first characters tested as the start of a formula.
    for (const char* label : {"+1", "-1", "@x"}) {
        row.train = QLatin1String(label);
        EXPECT_EQ(record::rowFields(row)[2], QLatin1Char('\'') + QLatin1String(label));
    }
}

} // namespace
