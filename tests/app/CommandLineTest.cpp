#include "app/CommandLine.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "spoorwacht");
    return parseCommandLine(int(args.size()), args.data());
}

TEST(CommandLineTest, OptionsAreReadInBothForms) {
    struct Case {
        std::vector<const char*> args;
        QString camera, dataDir, error;
        bool help, version;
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
        {{"--camera"}, "", "", "--camera needs a value", false, false},
        {{"--bogus"}, "", "", "unknown option: --bogus", false, false},
        {{"demo"}, "", "", "unknown option: demo", false, false},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.camera, c.camera);
        EXPECT_EQ(line.dataDir, c.dataDir);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
    }
}

TEST(CommandLineTest, KeepDaysIsAWholeNumberOfDaysZeroOrMore) {
    struct Case {
        std::vector<const char*> args;
        int keepDays;
        QString error;
    };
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

struct ProgramRun {
    int status;
    QString out, err;
};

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
    EXPECT_TRUE(
        help.out.startsWith("usage: spoorwacht [--camera SOURCE] [--data-dir DIR] [--keep-days N] "
                            "[--help] [--version]\n"));
    EXPECT_TRUE(help.out.contains("  --keep-days N "));

    const ProgramRun version = runProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("spoorwacht %1\n").arg(SPOORWACHT_VERSION));

    const ProgramRun unknown = runProgram({"--frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("unknown option: --frobnicate"));
    EXPECT_TRUE(unknown.err.contains("usage: spoorwacht"));
}

} // namespace
