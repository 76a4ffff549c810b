// --import-gtfs: its options as read, and the program run without a window on a feed the test
// writes, with the exit status, the messages and the timetable left or replaced.
#include "FeedFiles.h"
#include "app/CommandLine.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The program's name goes in front, where argv[0] stands, so a test lists just the options. The
// list is taken by value: the insert leaves the caller's own list as it was, which the loop over
// refused cases needs, since it parses the same list twice.
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "spoorwacht");
    return parseCommandLine(int(args.size()), args.data());
}

TEST(GtfsCommandTest, TheImportsOptionsAsRead) {
    // Both spellings of an option are mixed here, "--stop=Amersfoort" in one argument and the
    // others in two. The "-3" must be read as the value of --offset although it starts with a
    // dash.
    const CommandLine all =
        parse({"--import-gtfs", "feed.zip", "--stop=Amersfoort", "--date", "2026-06-15", "--offset",
               "-3", "--out", "t.txt", "--all-routes", "--direction", "0=1->2", "--direction",
               "Zwolle Centraal=2\u21921"});
    ASSERT_TRUE(all.error.isEmpty()) << all.error.toStdString();
    EXPECT_EQ(all.importGtfs, "feed.zip");
    EXPECT_EQ(all.importStop, "Amersfoort");
    EXPECT_EQ(all.importDate, QDate(2026, 6, 15));
    EXPECT_EQ(all.importOffset, -3);
    EXPECT_EQ(all.importOut, "t.txt");
    EXPECT_TRUE(all.allRoutes);
    // The size is asserted because the next lines index the list. Each --direction adds an entry
    // in the order given, its key the part before "=", and both "->" and the arrow character are
    // taken.
    ASSERT_EQ(all.directions.size(), 2u);
    EXPECT_EQ(all.directions[0].key, "0");
    EXPECT_EQ(all.directions[0].direction, record::Direction::OneToTwo);
    EXPECT_EQ(all.directions[1].key, "Zwolle Centraal");
    EXPECT_EQ(all.directions[1].direction, record::Direction::TwoToOne);

    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // Each error is compared as a prefix, so some rows give just the start of the message.
    // 2026-02-30 has the right form but is no day in the calendar, 721 is one past the upper
    // limit, and "+5" is refused for its sign though 5 is in range. --stop without --import-gtfs
    // is refused too.
    const Case refused[] = {
        {{"--import-gtfs", "f.zip", "--date", "2026-06-15"},
         "--import-gtfs needs --stop and --date"},
        {{"--stop", "AMF", "--date", "2026-06-15"}, "--import-gtfs needs --stop and --date"},
        {{"--import-gtfs", "f.zip", "--stop", "AMF", "--date", "15-06-2026"},
         "--date needs a date as YYYY-MM-DD, not \"15-06-2026\""},
        {{"--import-gtfs", "f.zip", "--stop", "AMF", "--date", "2026-02-30"},
         "--date needs a date as YYYY-MM-DD"},
        {{"--import-gtfs", "f.zip", "--stop", "AMF", "--date", "2026-06-15", "--offset", "721"},
         "--offset needs a whole number of minutes from -720 to 720, not \"721\""},
        {{"--import-gtfs", "f.zip", "--stop", "AMF", "--date", "2026-06-15", "--offset", "+5"},
         "--offset needs a whole number"},
        {{"--import-gtfs", "f.zip", "--stop", "AMF", "--date", "2026-06-15", "--direction", "0"},
         "--direction needs a direction_id or headsign"},
        {{"--import-gtfs", "f.zip", "--stop", "AMF", "--date", "2026-06-15", "--direction",
          "0=north"},
         "--direction needs a direction_id or headsign"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args.back());
        EXPECT_TRUE(parse(c.args).error.startsWith(QString::fromUtf8(c.error)))
            << parse(c.args).error.toStdString();
    }
}

struct CommandRun {
    int status;
    QString out, err;
};

// A check that returns early is not possible in a function with a result, so a program that runs
// past 30 seconds is noted as a failure and the run is still handed back.
CommandRun run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(SPOORWACHT_EXE), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(GtfsCommandTest, ImportsWithoutAWindowIntoTheDataDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString feed = dir.filePath(QStringLiteral("feed.zip"));
    ASSERT_TRUE(writeFeed(feed, smallFeed()));
    const QString timetable = dir.filePath(QStringLiteral("tijden.txt"));
    QFile old(timetable);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("07:45 kept\n");
    old.close();
    // Opens the file anew at each call, so it sees what the other process wrote. A file that
    // cannot be opened gives an empty array, which matches none of the expected texts.
    const auto contents = [&timetable] {
        QFile file(timetable);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // Several stops match: they are listed, and the timetable stays.
    const CommandRun several = run({"--import-gtfs", feed, "--stop", "amersfoort", "--date",
                                    "2026-06-15", "--data-dir", dir.path()});
    EXPECT_EQ(several.status, 2);
    EXPECT_TRUE(several.err.contains("  AMF  Amersfoort Centraal\n  AMFS  Amersfoort Schothorst\n"))
        << several.err.toStdString();
    EXPECT_TRUE(several.err.contains("The timetable was left as it was."));
    EXPECT_EQ(contents(), "07:45 kept\n");

    // The timetable itself is offered as the feed: a file that exists and can be read, but holds
    // plain text.
    const CommandRun notZip = run({"--import-gtfs", timetable, "--stop", "AMF", "--date",
                                   "2026-06-15", "--data-dir", dir.path()});
    EXPECT_EQ(notZip.status, 2);
    EXPECT_TRUE(notZip.err.contains("is not a zip file"));
    EXPECT_EQ(contents(), "07:45 kept\n");

    const CommandRun done = run(
        {"--import-gtfs", feed, "--stop", "AMF", "--date", "2026-06-16", "--data-dir", dir.path()});
    EXPECT_EQ(done.status, 0) << done.err.toStdString();
    // Progress goes to standard error, which leaves standard output with the one summary line
    // compared below.
    EXPECT_TRUE(done.err.contains("reading the feed 100%"));
    EXPECT_EQ(done.out.toStdString(),
              ("2 trains at Amersfoort Centraal (AMF) on 2026-06-16; 2 malformed rows left out "
               "(stop_times.txt 2), written to " +
               timetable + "\n")
                  .toStdString());
    // The whole file is compared, so the old 07:45 line must be gone and not merged with the two
    // new trains.
    EXPECT_EQ(contents(), "01:10 1403 Nachttrein\n10:00 IC 3600 Utrecht Centraal\n");
}

} // namespace
