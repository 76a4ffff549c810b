// A small feed made here, imported for a stop and a date: the timetable line for line, the
// service days that feed the date, and the input that must be refused.
#include "gtfs/GtfsImport.h"
#include "FeedFiles.h"
#include "gtfs/CsvStream.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The marks that end a timetable line when a rule gives the train a direction; without a matching
// rule the line ends after the headsign.
const QString OneToTwo = QStringLiteral("1\u21922"), TwoToOne = QStringLiteral("2\u21921");

// Every test gets a folder of its own with the small feed in it, so a test may overwrite the zip
// without touching another's.
class GtfsImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        feed_ = dir_.filePath(QStringLiteral("feed.zip"));
        ASSERT_TRUE(writeFeed(feed_, smallFeed()));
    }

    // An empty feed path stands for the fixture's zip, which lets the case tables be written
    // without knowing the temporary folder. Each call makes a new Importer, so no state of one run
    // reaches the next.
    gtfs::ImportResult import(gtfs::ImportOptions options) {
        if (options.feed.isEmpty())
            options.feed = feed_;
        gtfs::Importer importer;
        return importer.run(options);
    }

    static QString text(const gtfs::ImportResult& result) {
        return QString::fromUtf8(gtfs::timetableText(result.trains, QStringLiteral(":")));
    }

    // Deletes the folder and what the test wrote there when the fixture goes.
    QTemporaryDir dir_;
    QString feed_;
};

// The feed in the options stays empty, so import() fills in the small one.
struct DayCase {
    const char* name;
    gtfs::ImportOptions options;
    QString timetable;
};

// Lines are ordered by the minute on the asked date, not by service day: Monday's 00:22 stands
// before the 00:42 that comes from Sunday's service. An empty route name or trip number is left
// out of the line without a gap, as in "1405 Nachttrein" and "08:17 SPR Utrecht Centraal".
TEST_F(GtfsImportTest, TheTimetableOfADayLineForLine) {
    // Rules for a direction_id and rules for a headsign share one list; the key is compared as
    // text with either.
    const std::vector<gtfs::DirectionRule> byId{{"0", record::Direction::OneToTwo},
                                                {"1", record::Direction::TwoToOne}};
    const DayCase cases[] = {
        // Monday: Sunday's night train at 24:40 is Monday's 00:42; Monday's at 25:10 is
        // Tuesday's, and so is 23:58 moved by the offset to 24:00. The bus stays out.
        {"monday_with_offset_and_directions",
         {.feed = {},
          .stop = "amersfoort centraal",
          .date = QDate(2026, 6, 15),
          .offsetMinutes = 2,
          .directions = byId},
         "00:22 1405 Nachttrein " + TwoToOne +
             "\n"
             "00:42 1401 Nachttrein " +
             TwoToOne +
             "\n"
             "07:03 IC 3500 Utrecht Centraal " +
             OneToTwo +
             "\n"
             "07:14 IC 3541 Zwolle " +
             TwoToOne +
             "\n"
             "08:17 SPR Utrecht Centraal " +
             OneToTwo + "\n"},
        // Tuesday: the weekdays' service is off and the weekend's on; Monday's 25:10 comes.
        {"tuesday_by_the_exceptions",
         {.feed = {}, .stop = "AMF", .date = QDate(2026, 6, 16)},
         "01:10 1403 Nachttrein\n"
         "10:00 IC 3600 Utrecht Centraal\n"},
        // Half an hour before the stop: Monday's 25:10 is 00:40, Wednesday's 00:20 is
        // Tuesday's 23:50.
        {"tuesday_half_an_hour_before",
         {.feed = {}, .stop = "AMF", .date = QDate(2026, 6, 16), .offsetMinutes = -30},
         "00:40 1403 Nachttrein\n"
         "09:30 IC 3600 Utrecht Centraal\n"
         "23:50 1405 Nachttrein\n"},
        // A headsign's rule wins over its direction_id's.
        {"headsign_over_direction_id",
         {.feed = {},
          .stop = "AMF:2",
          .date = QDate(2026, 6, 15),
          .directions = {{"1", record::Direction::TwoToOne},
                         {"zwolle", record::Direction::OneToTwo}}},
         "07:12 IC 3541 Zwolle " + OneToTwo + "\n"},
        // A platform by its stop_id is that platform alone; the bus only on request.
        {"bus_on_request",
         {.feed = {}, .stop = "schothorst", .date = QDate(2026, 6, 15), .allRoutes = true},
         "08:00 5 Centrum\n"},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const gtfs::ImportResult result = import(c.options);
        // An assertion, not an expectation: without a result there is no text to compare, and the
        // trace names the case that ended the test.
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(text(result).toStdString(), c.timetable.toStdString());
    }
}

// The trip's first call by stop_sequence is UT:5 at 23:00, and it leaves AMF:1 at 23:21, so each
// run calls at Amersfoort 21 minutes after its start. The clock times in stop_times.txt matter
// only as such differences.
TEST_F(GtfsImportTest, ATripByFrequencyCallsOnEveryRun) {
    FeedTexts feed = smallFeed();
    feed["trips.txt"] += "SPR,WD,m1,9000,Metro,0\n";
    // Its times count from its first stop time, wherever that row stands.
    feed["stop_times.txt"] = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                             "m1,23:20:00,23:21:00,AMF:1,2\n"
                             "m1,23:00:00,23:00:00,UT:5,1\n";
    // The end time is exclusive. 1200 seconds from 06:00 to 06:40 gives runs at 06:00 and 06:20;
    // 1800 seconds from 23:30 to 24:30 gives 23:30 and 24:00. The row with "bad" is there to be
    // skipped.
    feed["frequencies.txt"] = "trip_id,start_time,end_time,headway_secs\n"
                              "m1,06:00:00,06:40:00,1200\n"
                              "m1,23:30:00,24:30:00,1800\n"
                              "m1,bad,07:00:00,600\n";
    ASSERT_TRUE(writeFeed(feed_, feed));
    const gtfs::ImportResult result =
        import({.feed = {}, .stop = "AMF", .date = QDate(2026, 6, 16)});
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // Tuesday's weekday service is off: only Monday's runs after midnight come.
    EXPECT_EQ(text(result).toStdString(), "00:21 SPR 9000 Metro\n"); // 24:30 ends the runs
    // Monday's four runs call at 06:21, 06:41, 23:51 and 24:21; the last is Tuesday's 00:21,
    // checked above. Sunday adds nothing, as the trip runs on the weekday service.
    const gtfs::ImportResult monday =
        import({.feed = {}, .stop = "AMF", .date = QDate(2026, 6, 15)});
    ASSERT_TRUE(monday.ok()) << monday.error.toStdString();
    EXPECT_EQ(text(monday).toStdString(),
              "06:21 SPR 9000 Metro\n06:41 SPR 9000 Metro\n23:51 SPR 9000 Metro\n");
    // The replaced stop_times.txt has no malformed rows, so the bad frequency is the only entry.
    ASSERT_EQ(monday.skipped.size(), 1u);
    EXPECT_EQ(monday.skipped[0].file, "frequencies.txt");
}

// Malformed rows don't fail the import; they are counted per file. The six trains leave at 00:20,
// 00:40, 07:01, 07:12, 08:15 and 23:58. The last one counts here because no offset moves it past
// midnight.
TEST_F(GtfsImportTest, MalformedRowsAreLeftOutAndCounted) {
    const gtfs::ImportResult result =
        import({.feed = {}, .stop = "AMF", .date = QDate(2026, 6, 15)});
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].file, "stop_times.txt");
    EXPECT_EQ(result.skipped[0].count, 2);
    EXPECT_EQ(gtfs::summary(result, QDate(2026, 6, 15)).toStdString(),
              "6 trains at Amersfoort Centraal (AMF) on 2026-06-15; 2 malformed rows left out "
              "(stop_times.txt 2)");
}

// A case that gives a path in its options keeps it, since import() replaces only an empty one.
struct BadCase {
    const char* name;
    FeedTexts feed; // empty: the small feed; {"": text}: a file that is no zip at all
    gtfs::ImportOptions options;
    const char* error; // a part of the message
};

TEST_F(GtfsImportTest, BadInputIsRefusedWithAClearMessage) {
    FeedTexts noStopTimes = smallFeed();
    // Three files go at once, so the message has to list all that is missing and not stop at the
    // first.
    noStopTimes.erase("stop_times.txt");
    noStopTimes.erase("calendar.txt");
    noStopTimes.erase("calendar_dates.txt");
    FeedTexts noTripId = smallFeed();
    // The row itself is complete for its header; only the required column is absent, which must
    // refuse the feed and not count as a malformed row.
    noTripId["trips.txt"] = "route_id,service_id,trip_short_name\nIC,WD,3500\n";
    const QDate monday(2026, 6, 15);
    const BadCase cases[] = {
        {"not_a_zip",
         {{"", "stop_id,stop_name\n"}},
         {.feed = {}, .stop = "AMF", .date = monday},
         "is not a zip file"},
        {"no_such_file",
         {},
         {.feed = "/nonexistent/feed.zip", .stop = "AMF", .date = monday},
         "cannot open /nonexistent/feed.zip"},
        {"files_missing",
         noStopTimes,
         {.feed = {}, .stop = "AMF", .date = monday},
         "is not a GTFS feed: it has no stop_times.txt, calendar.txt or calendar_dates.txt"},
        {"column_missing",
         noTripId,
         {.feed = {}, .stop = "AMF", .date = monday},
         "trips.txt in the feed has no column trip_id"},
        {"no_stop",
         {},
         {.feed = {}, .stop = "Groningen", .date = monday},
         "no stop in the feed is called \"Groningen\""},
        {"several_stops",
         {},
         {.feed = {}, .stop = "amersfoort", .date = monday},
         "\"amersfoort\" matches 2 stops; give one of their stop_ids:\n"
         "  AMF  Amersfoort Centraal\n"
         "  AMFS  Amersfoort Schothorst"},
        {"before_the_calendar",
         {},
         {.feed = {}, .stop = "AMF", .date = QDate(2026, 5, 31)},
         "2026-05-31 lies outside the feed's calendar, which runs from 2026-06-01 to 2026-06-30"},
        {"after_the_calendar",
         {},
         {.feed = {}, .stop = "AMF", .date = QDate(2026, 7, 1)},
         "lies outside the feed's calendar"},
        {"only_a_bus_there",
         {},
         {.feed = {}, .stop = "AMFS", .date = monday},
         "no train (rail route) calls at Amersfoort Schothorst (AMFS) on 2026-06-15"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        gtfs::ImportOptions options = c.options;
        if (!c.feed.empty()) {
            // The zip is named after its case, so the fixture's feed.zip stays as it was for the
            // cases that use it.
            options.feed = dir_.filePath(QString::fromLatin1(c.name) + ".zip");
            // The empty name marks raw text to be written as the file itself. The QFile closes at
            // the end of this block, so the text is on disk before the import opens it.
            if (c.feed.count("")) {
                QFile file(options.feed);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(c.feed.at("").c_str());
            } else {
                ASSERT_TRUE(writeFeed(options.feed, c.feed));
            }
        }
        const gtfs::ImportResult result = import(options);
        EXPECT_FALSE(result.ok());
        // A refused import must not hand over trains it had already gathered.
        EXPECT_TRUE(result.trains.empty());
        // Looks for a part of the message, so a case can leave out the path or the rest of the
        // wording.
        EXPECT_NE(result.error.indexOf(QString::fromUtf8(c.error)), -1)
            << result.error.toStdString();
    }
}

// Six rows of stops.txt have "Centraal" in their names, but platforms and the entrance fold into
// their stations, leaving AMF and UT. Case is ignored. A platform's own stop_id still finds that
// platform alone.
TEST_F(GtfsImportTest, AStationStandsForItsPlatformsInTheSearch) {
    const gtfs::StopSearch found = gtfs::findStops(feed_, QStringLiteral("CENTRAAL"));
    ASSERT_TRUE(found.error.isEmpty());
    ASSERT_EQ(found.stops.size(), 2);
    EXPECT_EQ(found.stops[0].id, "AMF");
    EXPECT_EQ(found.stops[1].id, "UT");
    EXPECT_EQ(gtfs::findStops(feed_, QStringLiteral("AMF:1")).stops.size(), 1);
}

// The cancel comes before run(), so run() must not clear a request made earlier. The importer is
// made here because import() keeps its own out of reach.
TEST_F(GtfsImportTest, ACancelledImportGivesNothing) {
    gtfs::Importer importer;
    importer.cancel();
    const gtfs::ImportResult result =
        importer.run({.feed = feed_, .stop = "AMF", .date = QDate(2026, 6, 15)});
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.trains.empty());
}

// writeTimetable returns an error text, empty on success. A write that fails halfway must leave
// the old file's bytes in place.
TEST_F(GtfsImportTest, TheOldTimetableStaysWholeUntilTheNewOneIs) {
    const QString path = dir_.filePath(QStringLiteral("tijden.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("07:45 kept\n");
    old.close();
    // Each line takes 22 bytes, such as "10:00 IC 3500 Utrecht" and its line end, so 2000 of them
    // need 44000 bytes, far over the limit of 4096 below.
    std::vector<gtfs::ImportedTrain> many(
        2000, {.minute = 600, .name = QStringLiteral("IC 3500 Utrecht")});
    {
        // The limit lasts only as long as this block, so the later write is free of it.
        const FileSizeLimit full(4096);
        EXPECT_FALSE(gtfs::writeTimetable(path, many, QStringLiteral(":")).isEmpty());
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "07:45 kept\n");
    // A third file would be a half-written one left behind by the failed write.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2); // the feed and the timetable

    // Minutes count from midnight: 61 is one hour and one minute, written 01.01 with this
    // separator.
    EXPECT_TRUE(
        gtfs::writeTimetable(path, {{.minute = 61, .name = "IC"}}, QStringLiteral(".")).isEmpty());
    after.seek(0);
    // Opened again by its path, because the earlier handle may still belong to the file that was
    // replaced.
    after.close();
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "01.01 IC\n");
}

// The unterminated row counts from 0: in "quote_left_open" the line "a" is row 0 and the open
// quote is row 1.
struct CsvCase {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> rows;
    int unterminatedRow; // -1: none
};

// Some cases go beyond the RFC: a byte order mark and blank lines are dropped, and spaces around
// an unquoted field are trimmed, so " b " becomes "b". A quote left open takes in commas and line
// ends up to the end of the text.
TEST(CsvStreamTest, RowsAsRfc4180HasThem) {
    const CsvCase cases[] = {
        {"plain_lf", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, -1},
        {"crlf_bom_blank_lines",
         "\xEF\xBB\xBF"
         "a,b\r\n\r\n1,2\r\n",
         {{"a", "b"}, {"1", "2"}},
         -1},
        {"no_line_end_at_the_end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}, -1},
        {"quotes",
         "\"x, y\",\"say \"\"hi\"\"\",\"two\nlines\"\n",
         {{"x, y", "say \"hi\"", "two\nlines"}},
         -1},
        {"empty_fields_and_spaces", ",, b ,\n", {{"", "", "b", ""}}, -1},
        {"quote_left_open", "a\n\"never closed,1\n", {{"a"}, {"never closed,1\n"}}, 1},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two bytes a read, so that every token is cut somewhere.
        std::size_t at = 0;
        gtfs::CsvStream stream([&](char* into, std::int64_t room) -> std::int64_t {
            // The smallest of the room offered, two bytes and what is left. The seven bytes of
            // "a,b\n1,2" come as 2, 2, 2 and 1; then 0 tells the stream that the text has ended.
            const std::size_t n = std::min<std::size_t>({std::size_t(room), 2, c.text.size() - at});
            std::copy_n(c.text.data() + at, n, into);
            at += n;
            return std::int64_t(n);
        });
        std::vector<std::vector<std::string>> rows;
        int unterminated = -1;
        while (stream.next()) {
            // Asked before the row is added, so the size of rows is this row's own index.
            if (stream.unterminated())
                unterminated = int(rows.size());
            rows.emplace_back(stream.fields().begin(), stream.fields().end());
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(unterminated, c.unterminatedRow);
        // An open quote is told by unterminated() alone; it is no read failure.
        EXPECT_FALSE(stream.failed());
    }
}

} // namespace
