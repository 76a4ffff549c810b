// A timetable imported from a GTFS feed drives the matching of a scripted morning: the file the
// import writes, read as the program reads it, and the rows that reach passages.csv.
#include "FeedFiles.h"
#include "gtfs/GtfsImport.h"
#include "platform/TextFile.h"
#include "record/PassageKeeper.h"
#include "support/DataDirTest.h"
#include "timetable/TimetableLine.h"

#include <map>

using namespace testsupport;

namespace {

// The data directory, the clock that can be set and the file helpers all come from DataDirTest.
class ImportedDayTest : public DataDirTest {};

TEST_F(ImportedDayTest, TheImportedTimetableMatchesTheDaysPassages) {
    const QString feed = dataPath(QStringLiteral("feed.zip"));
    ASSERT_TRUE(writeFeed(feed, smallFeed()));
    gtfs::Importer importer;
    // The feed knows only direction ids 0 and 1; this table ties them to the directions that the
    // passages below are matched on.
    const gtfs::ImportResult result = importer.run(
        {.feed = feed,
         .stop = "Amersfoort Centraal",
         .date = QDate(2026, 6, 15),
         .offsetMinutes = 2,
         .directions = {{"0", record::Direction::OneToTwo}, {"1", record::Direction::TwoToOne}}});
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_TRUE(gtfs::writeTimetable(dataPath(QStringLiteral("tijden.txt")), result.trains,
                                     QStringLiteral(":"))
                    .isEmpty());

    const QList<QByteArray> lines = platform::readTextLines(dataPath(QStringLiteral("tijden.txt")));
    const timetable::MatchableLines matchable =
        timetable::matchableLines(lines, QStringLiteral(":"));
    ASSERT_EQ(matchable.trains.size(), 5u);
    EXPECT_EQ(matchable.withoutTime, 0);
    // The keeper gets null images, so the picture columns of the rows stay empty.
    record::PassageKeeper keeper([] { return QImage(); });
    keeper.setTimetable(matchable.trains);

    using enum record::Direction;
    const QDate day(2026, 6, 15);
    // Keyed by the exact second, which the loop below is sure to hit because it steps one second
    // at a time.
    const std::map<QDateTime, record::Direction> passages{
        {QDateTime(day, QTime(0, 23, 10)), TwoToOne}, // 00:22, a minute late
        // 00:42 does not come.
        {QDateTime(day, QTime(7, 5, 0)), OneToTwo},   // 07:03
        {QDateTime(day, QTime(7, 13, 30)), TwoToOne}, // 07:14, early
        {QDateTime(day, QTime(7, 40, 0)), OneToTwo},  // a train the feed doesn't have
        {QDateTime(day, QTime(8, 20, 0)), Unknown},   // 08:17, direction unseen
    };
    // Counts passages, not trains: the second one, at 07:05, is labelled with lines[1], while its
    // row names the 07:03 train, the third of the day. The rows therefore show the keeper's match
    // and not the label handed in.
    int nexttrain = 1;
    for (QDateTime now(day, QTime(0, 0)); now <= QDateTime(day, QTime(9, 0));
         now = now.addSecs(1)) {
        // The clock is set before the keeper is called, so that it agrees with the time passed in.
        clock_.set(now);
        if (const auto found = passages.find(now); found != passages.end())
            keeper.passage({.label = QStringLiteral("Trein van ") +
                                     platform::displayText(lines[qsizetype(nexttrain++ - 1)]),
                            .at = now,
                            .labelIsLine = true,
                            .direction = found->second});
        keeper.second(now, true);
    }

    EXPECT_EQ(readFile(QStringLiteral("passages.csv")).toStdString(),
              "\xEF\xBB\xBF"
              "date,time,train,planned,delay_min,block2_s,picture,direction,seen_s,kind,"
              "speed_kmh,length_m,train_picture\r\n"
              "2026-06-15,00:23:10,Trein van 00:22 1405 Nachttrein 2\u21921,00:22,1,,,2\u21921,,"
              "matched,,,\r\n"
              "2026-06-15,,Trein van 00:42 1401 Nachttrein 2\u21921,00:42,,,,,,not seen,,,\r\n"
              "2026-06-15,07:05:00,Trein van 07:03 IC 3500 Utrecht Centraal 1\u21922,07:03,2,,,"
              "1\u21922,,matched,,,\r\n"
              "2026-06-15,07:13:30,Trein van 07:14 IC 3541 Zwolle 2\u21921,07:14,-1,,,2\u21921,,"
              "matched,,,\r\n"
              "2026-06-15,07:40:00,,,,,,1\u21922,,extra,,,\r\n"
              "2026-06-15,08:20:00,Trein van 08:17 SPR Utrecht Centraal 1\u21922,08:17,3,,,,,"
              "matched,,,\r\n");
}

} // namespace
