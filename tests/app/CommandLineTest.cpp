/*
 * Checks how arguments become a CommandLine, and what the built program prints and returns for a
 * few options. Most tests are tables: a row holds the arguments, the expected fields and the
 * expected outcome, and a loop sends it through parse and compares. Two tests go further: one
 * starts the real program through runProgram, the other moves the test process to another
 * directory and back to see where a relative path ends up.
 */
#include "app/CommandLine.h"
#include "platform/Paths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts a program name in front, as in main's argv, so the rows hold options only. The vector is
// taken by value: the insertion leaves a row's own args as they were for the checks that read them
// afterwards.
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "spoorwacht");
    return parseCommandLine(int(args.size()), args.data());
}

TEST(CommandLineTest, OptionsAreReadInBothForms) {
    struct Case {
        std::vector<const char*> args;
        QString camera, dataDir, error;
        bool help, version;
        bool steady = false;
    };
    const std::vector<Case> cases{
        {{}, "", "", "", false, false},
        {{"--camera", "/dev/video2"}, "/dev/video2", "", "", false, false},
        {{"--camera=gst:videotestsrc", "--data-dir", "/tmp/x"},
         "gst:videotestsrc",
         "/tmp/x",
         "",
         false,
         false},
        {{"--help"}, "", "", "", true, false},
        {{"--version"}, "", "", "", false, true},
        {{"--steady", "--camera", "demo:night"}, "demo:night", "", "", false, false, true},
        {{"--camera"}, "", "", "--camera needs a value", false, false},
        {{"--bogus"}, "", "", "unknown option: --bogus", false, false},
        {{"demo"}, "", "", "unknown option: demo", false, false},
    };
    // Fields are compared on refused rows too: --camera without a value must also leave camera
    // empty.
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.camera, c.camera);
        EXPECT_EQ(line.dataDir, c.dataDir);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.steady, c.steady);
    }
}

// A frame size is two whole numbers with an x between; anything else is refused with the usage,
// before the program starts.
TEST(CommandLineTest, AFrameSizeIsWidthByHeight) {
    struct Case {
        std::vector<const char*> args;
        QSize size;
        bool accepted;
    };
    // The rows stand on both sides of the limits: 64x48 is taken while 63x48 and 64x47 are not,
    // and 8192x8192 is taken while 8193x100 is not. The width in 99999999999x1 doesn't fit a
    // 32-bit int and must be refused, not wrapped round to a smaller number.
    const std::vector<Case> cases{
        {{"--size", "320x240"}, {320, 240}, true},
        {{"--size=1280x720"}, {1280, 720}, true},
        {{"--size", "64x48"}, {64, 48}, true},
        {{"--size", "8192x8192"}, {8192, 8192}, true},
        {{}, {}, true},
        {{"--size"}, {}, false},
        {{"--size", "320"}, {}, false},
        {{"--size", "320x"}, {}, false},
        {{"--size", "0x240"}, {}, false},
        // Smaller, one sample of the blocks would cost most of a second.
        {{"--size", "1x1"}, {}, false},
        {{"--size", "63x48"}, {}, false},
        {{"--size", "64x47"}, {}, false},
        {{"--size", "320x240x3"}, {}, false},
        {{"--size", "+320x240"}, {}, false},
        {{"--size", " 320x240"}, {}, false},
        {{"--size", "320X240"}, {}, false},
        {{"--size", "8193x100"}, {}, false},
        {{"--size", "99999999999x1"}, {}, false},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        // Names the row in a failure by its last argument; back() on an empty vector is undefined,
        // so the row without arguments gets an empty name.
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
        EXPECT_EQ(line.error.isEmpty(), c.accepted) << line.error.toStdString();
        // A refused size must leave the field at a default QSize, which is -1 by -1 and so
        // invalid; the same holds when --size isn't given.
        EXPECT_EQ(line.size, c.size);
        // With two arguments the last one is the value, and the message must repeat it. In the row
        // with --size alone there is no value to repeat.
        if (!c.accepted && c.args.size() == 2) {
            EXPECT_TRUE(line.error.contains(QLatin1String(c.args.back())));
        }
    }
}

TEST(CommandLineTest, KeepDaysIsAWholeNumberOfDaysZeroOrMore) {
    struct Case {
        std::vector<const char*> args;
        int keepDays;
        QString error;
    };
    // 30 is what keepDays holds when the option isn't given; 0 is a value in its own right and
    // must not be taken for a missing one.
    const std::vector<Case> cases{
        {{}, 30, ""},
        {{"--keep-days", "7"}, 7, ""},
        {{"--keep-days=0"}, 0, ""},
        {{"--keep-days", "-1"}, 30, "--keep-days needs a whole number of days, 0 or more"},
        {{"--keep-days", "a week"}, 30, "--keep-days needs a whole number of days, 0 or more"},
        {{"--keep-days=2.5"}, 30, "--keep-days needs a whole number of days, 0 or more"},
        {{"--keep-days"}, 30, "--keep-days needs a value"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(line.keepDays, c.keepDays);
        }
    }
}

// The matching window and the distance between the blocks: whole numbers in their ranges; not
// given, setup.ini's (or the default) stays.
TEST(CommandLineTest, MatchMinutesAndBlockDistanceAreWholeNumbersInTheirRanges) {
    struct Case {
        std::vector<const char*> args;
        // nullopt stands for an option not given, which has to stay apart from a given 0: only
        // then can --block-distance 0 replace a setting that leaving the option out would keep.
        std::optional<int> matchMinutes, blockDistance;
        QString error;
    };
    const QString minutes = "--match-minutes needs a whole number of minutes from 0 to 120, not ";
    const QString metres = "--block-distance needs a whole number of metres from 0 to 10000, not ";
    // 0 and 10000 are accepted as ends of their ranges, while 121 and 10001 are the first values
    // past them. +5 is refused although it reads as a number, and an empty value gets the range
    // message where a missing one gets its own.
    const std::vector<Case> cases{
        {{}, std::nullopt, std::nullopt, ""},
        {{"--match-minutes", "5"}, 5, std::nullopt, ""},
        {{"--match-minutes=0", "--block-distance=10000"}, 0, 10000, ""},
        {{"--block-distance", "42"}, std::nullopt, 42, ""},
        {{"--block-distance", "0"}, std::nullopt, 0, ""},
        {{"--match-minutes", "121"}, std::nullopt, std::nullopt, minutes + "\"121\""},
        {{"--match-minutes", "-1"}, std::nullopt, std::nullopt, minutes + "\"-1\""},
        {{"--match-minutes", "ten"}, std::nullopt, std::nullopt, minutes + "\"ten\""},
        {{"--match-minutes=+5"}, std::nullopt, std::nullopt, minutes + "\"+5\""},
        {{"--block-distance", "12.5"}, std::nullopt, std::nullopt, metres + "\"12.5\""},
        {{"--block-distance", "10001"}, std::nullopt, std::nullopt, metres + "\"10001\""},
        {{"--block-distance", "99999999999"},
         std::nullopt,
         std::nullopt,
         metres + "\"99999999999\""},
        {{"--block-distance="}, std::nullopt, std::nullopt, metres + "\"\""},
        {{"--match-minutes"}, std::nullopt, std::nullopt, "--match-minutes needs a value"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
        EXPECT_EQ(line.error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(line.matchMinutes, c.matchMinutes);
            EXPECT_EQ(line.blockDistance, c.blockDistance);
        }
    }
}

// --replay names a recording; --blocks and --fps go with it, --camera doesn't.
TEST(CommandLineTest, ReplayTakesARecordingAndFourNumbersForTheBlocks) {
    using Blocks = std::array<QPoint, 2>;
    struct Case {
        std::vector<const char*> args;
        QString replay;
        std::optional<Blocks> blocks;
        std::optional<int> fps;
        QString error;
    };
    const QString four = "--blocks needs four whole numbers X1,Y1,X2,Y2, the top-left pixels of "
                         "block 1 and block 2, not ";
    const QString rate = "--fps needs a whole number of pictures a second from 1 to 1000, not ";
    // The numbers are paired in order: 1,2,3,4 gives the points (1,2) and (3,4). --replay followed
    // by --steady differs from --replay at the end: there is a next argument, but it is an option,
    // so the message asks for a recording. The last rows are refused for their combination, though
    // each option is well formed by itself.
    const std::vector<Case> cases{
        {{"--replay", "a.mp4"}, "a.mp4", std::nullopt, std::nullopt, ""},
        {{"--replay=frames", "--blocks", "1,2,3,4", "--fps", "12"},
         "frames",
         Blocks{QPoint(1, 2), QPoint(3, 4)},
         12,
         ""},
        {{"--replay", "a.mp4", "--blocks=100,125,140,110"},
         "a.mp4",
         Blocks{QPoint(100, 125), QPoint(140, 110)},
         std::nullopt,
         ""},
        {{"--replay", "a.mp4", "--blocks", "1,2,3"},
         "",
         std::nullopt,
         std::nullopt,
         four + "\"1,2,3\""},
        {{"--replay", "a.mp4", "--blocks", "1,2,3,4,5"},
         "",
         std::nullopt,
         std::nullopt,
         four + "\"1,2,3,4,5\""},
        {{"--replay", "a.mp4", "--blocks", "-1,2,3,4"},
         "",
         std::nullopt,
         std::nullopt,
         four + "\"-1,2,3,4\""},
        {{"--replay", "a.mp4", "--blocks", "1,2,,4"},
         "",
         std::nullopt,
         std::nullopt,
         four + "\"1,2,,4\""},
        {{"--replay", "a.mp4", "--fps", "0"}, "", std::nullopt, std::nullopt, rate + "\"0\""},
        {{"--replay"}, "", std::nullopt, std::nullopt, "--replay needs a value"},
        {{"--replay", "--steady"},
         "",
         std::nullopt,
         std::nullopt,
         "--replay needs a recording: a video file or a folder of pictures"},
        {{"--blocks", "1,2,3,4"}, "", std::nullopt, std::nullopt, "--blocks goes with --replay"},
        {{"--fps", "10"}, "", std::nullopt, std::nullopt, "--fps goes with --replay"},
        {{"--replay", "a.mp4", "--camera", "demo"},
         "",
         std::nullopt,
         std::nullopt,
         "--replay and --camera can't go together: a replay's camera is its recording"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
        EXPECT_EQ(line.error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(line.replay, c.replay);
            EXPECT_EQ(line.blocks, c.blocks);
            EXPECT_EQ(line.framesPerSecond, c.fps);
        }
    }
}

// A program named by its path is kept as an absolute path (it is remembered, and run from the
// data directory); a bare name is left for PATH; an empty one runs none over setup.ini's.
TEST(CommandLineTest, NotifyAndOnPassage) {
    // Read at run time, because a program given by a relative path is expected under whatever
    // directory the tests run in.
    const QString here = QDir::currentPath();
    struct Case {
        std::vector<const char*> args;
        bool notify;
        std::optional<QString> program;
        QString error;
    };
    // bin/../train word holds a slash, so it is a path: it becomes absolute, bin/.. cancels out
    // and the space is kept. train-word has no slash and stays as it is.
    const std::vector<Case> cases{
        {{}, false, std::nullopt, ""},
        {{"--notify"}, true, std::nullopt, ""},
        {{"--on-passage", "/usr/local/bin/train-word"}, false, "/usr/local/bin/train-word", ""},
        {{"--on-passage=bin/../train word"}, false, here + "/train word", ""},
        {{"--on-passage", "train-word", "--notify"}, true, "train-word", ""},
        {{"--on-passage", ""}, false, "", ""},
        {{"--on-passage"}, false, std::nullopt, "--on-passage needs a value"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        // Refused rows count in full here: --on-passage without a value must leave the program
        // unset, not empty, since empty means run none.
        EXPECT_EQ(line.notify, c.notify);
        EXPECT_EQ(line.onPassage, c.program);
        EXPECT_EQ(line.error, c.error);
    }
}

struct ProgramRun {
    int status;
    QString out, err;
};

// Waits up to 30 seconds; a program that doesn't start or finish in that time fails the test. It
// is EXPECT because ASSERT can't be used in a function that returns a value.
ProgramRun runProgram(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(SPOORWACHT_EXE), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(CommandLineTest, TheProgramAnswersHelpVersionAndUnknownOptions) {
    const ProgramRun help = runProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    // Compares the whole usage text up to its line end, so a new, renamed or reordered option
    // needs this string changed with it.
    EXPECT_TRUE(help.out.startsWith("usage: spoorwacht [--camera SOURCE] [--size WxH] "
                                    "[--data-dir DIR] [--keep-days N] [--steady] "
                                    "[--match-minutes N] [--block-distance METRES] [--notify] "
                                    "[--on-passage PROGRAM] [--replay FILE [--blocks X1,Y1,X2,Y2] "
                                    "[--fps N]] [--import-gtfs FEED.zip --stop NAME_OR_ID --date "
                                    "YYYY-MM-DD [--offset MINUTES] [--out FILE] [--all-routes] "
                                    "[--direction KEY=DIR]] [--help] [--version]\n"));
    EXPECT_TRUE(help.out.contains("  --replay FILE "));
    EXPECT_TRUE(help.out.contains("  --blocks X1,Y1,X2,Y2\n"));
    EXPECT_TRUE(help.out.contains("  --notify "));
    EXPECT_TRUE(help.out.contains("  --on-passage PROGRAM\n"));
    EXPECT_TRUE(help.out.contains("  --steady "));
    EXPECT_TRUE(help.out.contains("  --match-minutes N\n"));
    EXPECT_TRUE(help.out.contains("  --block-distance METRES\n"));
    EXPECT_TRUE(help.out.contains("  --size WxH "));
    EXPECT_TRUE(help.out.contains("  --keep-days N "));

    const ProgramRun version = runProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("spoorwacht %1\n").arg(SPOORWACHT_VERSION));

    // An unknown option must end with status 2, and both the message and the usage are looked for
    // on standard error, where --help answers on standard output.
    const ProgramRun unknown = runProgram({"--frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("unknown option: --frobnicate"));
    EXPECT_TRUE(unknown.err.contains("usage: spoorwacht"));
}

} // namespace

// A relative --data-dir is the folder it names from where the program started, in full: the
// file manager and every message get the whole path, and a later change of the current
// directory moves nothing.
TEST(CommandLineTest, ARelativeDataDirectoryIsMadeAbsoluteAtStart) {
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(start.path()));
    // Parsed while the current directory is start, since watch/data has to be resolved from there.
    const CommandLine line = parse({"--data-dir", "watch/data"});
    platform::setDataDir(line.dataDir);
    // Moving away before asking is the point: a path still kept as relative would now resolve
    // under the temp directory and not under start.
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
    EXPECT_EQ(platform::dataDir(), QDir(start.path()).absoluteFilePath("watch/data"));
    EXPECT_TRUE(QDir::isAbsolutePath(platform::dataDir()));
    // Back before start goes out of scope, because its destructor removes the directory.
    ASSERT_TRUE(QDir::setCurrent(before));
    // The data directory is shared by the whole process, so the temporary path must not stay set
    // for later tests.
    platform::setDataDir(QString());
}
