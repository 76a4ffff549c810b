// setup.ini without a window: every good value is taken, every bad one keeps the value it had and
// is named; what is not a plain file is never read; a save replaces the file whole or not at all.
#include "setup/SetupFile.h"
#include "notify/ProgramSeal.h"
#include "support/FileSizeLimit.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

using setup::Mode;
using setup::readSetup;
using setup::Values;
using setup::writeSetup;

namespace {

// The start values, as the window has them when it reads setup.ini.
const Values base{100, 125, 140, 110, 12, 220, 256, 180, 250, 0, 120, Mode::Change, false, {}};

class SetupFileTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid() && config.isValid());
        // The seal of a remembered program is made under the test's own key.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    QString path(const QString& name = QStringLiteral("setup.ini")) const {
        return QDir(dir.path()).filePath(name);
    }
    void write(const QByteArray& bytes, const QString& name = QStringLiteral("setup.ini")) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray bytes(const QString& name = QStringLiteral("setup.ini")) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QTemporaryDir config;
};

TEST_F(SetupFileTest, WithoutTheFileNothingIsFoundAndNothingChanges) {
    const setup::ReadResult read = readSetup(path(), base);
    EXPECT_FALSE(read.found);
    EXPECT_EQ(read.values, base);
    EXPECT_TRUE(read.ignored.isEmpty());
}

struct ReadCase {
    const char* name;
    QByteArray file;
    std::function<void(Values&)> taken; // what the file changes in base
    QStringList ignored;
};

class ReadSetupTest : public SetupFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSetupTest, GoodValuesAreTakenAndBadOnesNamed) {
    const ReadCase& c = GetParam();
    write(c.file);
    Values expected = base;
    if (c.taken)
        c.taken(expected);

    const setup::ReadResult read = readSetup(path(), base);
    EXPECT_TRUE(read.found);
    EXPECT_TRUE(read.readable);
    EXPECT_EQ(read.values, expected);
    EXPECT_EQ(read.ignored, c.ignored);
}

const ReadCase readCases[] = {
    // The edges of every range are good values.
    {"EveryValueAtTheEdgeOfItsRange",
     "blok1x=0\nblok1y=409\nblok2x=535\nblok2y=0\ntrainby=100\nredmin=0\nredmax=256\n"
     "greenmin=10\ngreenmax=10\nbluemin=256\nbluemax=256\nmode=geel\nscan=true\n"
     "source=/dev/video2\n",
     [](Values& s) {
         s = Values{0, 409, 535, 0, 100, 0, 256, 10, 10, 256, 256, Mode::Geel, true, "/dev/video2"};
     },
     {}},
    {"OnlyTheCamera", "source=demo\n", [](Values& s) { s.source = "demo"; }, {}},
    {"EmptyFile", "", nullptr, {}},
    {"TextWhereANumberBelongs",
     "blok1x=abc\nblok1y=200\n",
     [](Values& s) { s.blok1y = 200; },
     {R"(blok1x "abc" is not a whole number)"}},
    {"NumbersThatAreNotWholeOrTooLong",
     "trainby=12.5\nredmin=0x10\ngreenmin=1e2\nblok2y=99999999999\nbluemax=\n",
     nullptr,
     {R"(blok2y "99999999999" is not a whole number)", R"(trainby "12.5" is not a whole number)",
      R"(redmin "0x10" is not a whole number)", R"(greenmin "1e2" is not a whole number)",
      R"(bluemax "" is not a whole number)"}},
    {"BlocksOutsideThePicture",
     "blok1x=-1\nblok1y=410\nblok2x=536\nblok2y=399\n",
     [](Values& s) { s.blok2y = 399; },
     {"blok1x -1 lies outside the picture (0 to 535)",
      "blok1y 410 lies outside the picture (0 to 409)",
      "blok2x 536 lies outside the picture (0 to 535)"}},
    {"ThresholdAndColoursOutsideTheirRanges",
     "trainby=101\nredmax=257\nbluemin=-1\ngreenmax=256\n",
     [](Values& s) { s.greenmax = 256; },
     {"trainby 101 lies outside 0 to 100", "redmax 257 lies outside 0 to 256",
      "bluemin -1 lies outside 0 to 256"}},
    // Both bounds of an upside-down range keep their values; the other ranges are taken.
    {"MinimumAboveItsMaximum",
     "redmin=250\nredmax=230\nbluemax=50\n",
     [](Values& s) { s.bluemax = 50; },
     {"redmin 250 is above redmax 230"}},
    {"MinimumAboveTheMaximumItKept",
     "greenmin=251\n",
     nullptr,
     {"greenmin 251 is above greenmax 250"}},
    {"SpacesAndCapitals",
     "blok1x =  120 \nmode = GEEL \nscan=  True\n",
     [](Values& s) {
         s.blok1x = 120;
         s.mode = Mode::Geel;
         s.scan = true;
     },
     {}},
    {"ScanAsADigit", "scan=1\nmode=change\n", [](Values& s) { s.scan = true; }, {}},
    {"SteadyDetection", "steady=true\n", [](Values& s) { s.steady = true; }, {}},
    {"MatchingWindowAndBlockDistanceAtTheEdges",
     "matchminutes=0\nblockdistance=10000\n",
     [](Values& s) {
         s.matchminutes = 0;
         s.blockdistance = 10000;
     },
     {}},
    {"MatchingWindowAndBlockDistanceOutsideTheirRanges",
     "matchminutes=121\nblockdistance=-3\n",
     nullptr,
     {"matchminutes 121 lies outside 0 to 120", "blockdistance -3 lies outside 0 to 10000"}},
    {"MatchingWindowAndBlockDistanceNotWhole",
     "matchminutes=7.5\nblockdistance=12 m\n",
     nullptr,
     {R"(matchminutes "7.5" is not a whole number)",
      R"(blockdistance "12 m" is not a whole number)"}},
    {"StitchingBand",
     "bandleft=10\nbandtop=60\nbandwidth=291\nbandheight=91\n",
     [](Values& s) {
         s.bandleft = 10;
         s.bandtop = 60;
         s.bandwidth = 291;
         s.bandheight = 91;
     },
     {}},
    {"StitchingBandOutsideThePicture",
     "bandleft=536\nbandtop=-1\nbandwidth=537\nbandheight=20\n",
     [](Values& s) { s.bandheight = 20; },
     {"bandleft 536 lies outside the picture (0 to 535)",
      "bandtop -1 lies outside the picture (0 to 409)", "bandwidth 537 lies outside 0 to 536"}},
    {"ModeScanAndSteadyNeitherOne",
     "mode=yellow\nscan=maybe\nsteady=yes\n",
     nullptr,
     {R"(mode "yellow" is neither geel nor change)", R"(scan "maybe" is neither true nor false)",
      R"(steady "yes" is neither true nor false)"}},
    {"NumbersAsLists",
     "blok1x=1,2\ntrainby=@Rect(1 2 3 4)\n",
     nullptr,
     {R"(blok1x "1,2" is not a whole number)", "trainby is not a whole number"}},
    {"CameraWithACommaOutsideQuotes",
     "source=gst:videotestsrc ! video/x-raw,width=320\n",
     nullptr,
     {R"(source "gst:videotestsrc ! video/x-raw,width=320" has a comma outside double quotes)"}},
    // The message quotes the camera, never its password.
    {"CameraWithACommaAndAPasswordOutsideQuotes",
     "source=rtsp://watcher:s3cr,et@127.0.0.1/stream1\n",
     nullptr,
     {R"(source "rtsp://***@127.0.0.1/stream1" has a comma outside double quotes)"}},
    {"CameraWithACommaInsideQuotes",
     "source=\"http://127.0.0.1/video.cgi?resolution=640,480\"\n",
     [](Values& s) { s.source = "http://127.0.0.1/video.cgi?resolution=640,480"; },
     {}},
    // A file that was handed on must not run anything: a pipeline could copy, overwrite or send
    // files as well as show a camera. Only --camera starts one.
    {"APipelineIsNeverTaken",
     "blok1x=7\nsource=\"gst:filesrc location=/etc/hostname ! filesink location=copy\"\n",
     [](Values& s) { s.blok1x = 7; },
     {R"(source "gst:filesrc location=/etc/hostname ! filesink location=copy" is a GStreamer )"
      "pipeline, which only --camera starts"}},
    {"APipelineWithAPasswordIsNamedWithoutIt",
     "source=\"gst:rtspsrc location=rtsp://u:s3cret@127.0.0.1/x user-pw=s3cret\"\n",
     nullptr,
     {R"(source "gst:rtspsrc location=rtsp://***@127.0.0.1/x user-pw=***" is a GStreamer )"
      "pipeline, which only --camera starts"}},
    {"UnknownKeysAndSections",
     "blok3x=5\nblok1x=7\n[camera]\nsource=demo\n",
     [](Values& s) { s.blok1x = 7; },
     {R"(unknown key "blok3x")", R"(unknown key "camera/source")"}},
    {"LinesThatAreNotSettings",
     "blok1x=7\nthis is not a setting\nblok1y=8\n",
     [](Values& s) {
         s.blok1x = 7;
         s.blok1y = 8;
     },
     {"lines that are not key=value were skipped"}},
    {"ByteOrderMarkAndWindowsLineEnds",
     "\xEF\xBB\xBF"
     "blok1x=7\r\nsource=/media/\xC3\xA9\xC3\xA9n camera\r\n",
     [](Values& s) {
         s.blok1x = 7;
         s.source = QStringLiteral("/media/\u00E9\u00E9n camera");
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadSetupTest, ::testing::ValuesIn(readCases),
                         testsupport::RowName());

struct UnreadCase {
    const char* name;
    std::function<void(SetupFileTest&)> make;
    QString why;
};

class UnreadSetupTest : public SetupFileTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadSetupTest, IsNamedAndNothingOfItIsUsed) {
    const UnreadCase& c = GetParam();
    c.make(*this);
    if (HasFatalFailure() || IsSkipped())
        return;

    const setup::ReadResult read = readSetup(path(), base);
    EXPECT_TRUE(read.found);
    EXPECT_FALSE(read.readable);
    EXPECT_EQ(read.values, base);
    EXPECT_EQ(read.ignored, QStringList{c.why});
}

const UnreadCase unreadCases[] = {
    {"AFolder", [](SetupFileTest& t) { ASSERT_TRUE(QDir().mkdir(t.path())); },
     "setup.ini is a folder, not a file"},
    // Far larger than any setup: not even its first line is taken.
    {"TooLarge",
     [](SetupFileTest& t) {
         t.write("blok1x=7\n");
         ASSERT_TRUE(QFile::resize(t.path(), 1 << 20));
     },
     "setup.ini is too large for a setup (1048576 bytes)"},
#if defined(Q_OS_UNIX)
    {"ALinkToNothing",
     [](SetupFileTest& t) { ASSERT_TRUE(QFile::link(t.path("gone.ini"), t.path())); },
     "setup.ini is a link to nothing"},
    // Reading a pipe would wait for a writer for ever, and a device may never end.
    {"APipe",
     [](SetupFileTest& t) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(t.path()).constData(), 0600), 0);
     },
     "setup.ini is not a plain file"},
    {"ALinkToADevice", [](SetupFileTest& t) { ASSERT_TRUE(QFile::link("/dev/zero", t.path())); },
     "setup.ini is not a plain file"},
    {"NoRightToReadIt",
     [](SetupFileTest& t) {
         if (::geteuid() == 0)
             GTEST_SKIP() << "root reads a file without read rights";
         t.write("blok1x=7\n");
         ASSERT_TRUE(QFile::setPermissions(t.path(), QFile::WriteOwner));
     },
     "setup.ini can't be read"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Files, UnreadSetupTest, ::testing::ValuesIn(unreadCases),
                         testsupport::RowName());

// Every value away from its start value, so that one left out shows.
Values remembered(const QString& source) {
    // clang-format off
    return Values{7,      8,    300,  400, 35, 1, 2, 3, 4, 5, 6, Mode::Geel, true,
                  source, true, 15,   40,  true, "/home/watcher/bin/train to phone",
                  10,     60,   291,  91};
    // clang-format on
}

class SourceRoundTripTest : public SetupFileTest, public ::testing::WithParamInterface<QString> {};

TEST_P(SourceRoundTripTest, WhatIsSavedIsReadBackAndNothingIsLeftBeside) {
    const Values saved = remembered(GetParam());
    ASSERT_EQ(writeSetup(path(), saved), QString());

    const setup::ReadResult read = readSetup(path(), base);
    EXPECT_TRUE(read.readable);
    EXPECT_EQ(read.values, saved);
    EXPECT_TRUE(read.ignored.isEmpty()) << read.ignored.join('\n').toStdString();
    EXPECT_EQ(entries(), QStringList{"setup.ini"});
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceRoundTripTest,
                         ::testing::Values(QString(), "/dev/video2",
                                           "http://127.0.0.1/video.cgi?resolution=640,480",
                                           R"(rtsp://user:p;a=ss@127.0.0.1/cam?x="1")",
                                           " spaces around ", R"(C:\back\slash)",
                                           QStringLiteral("/media/\u00E9\u00E9n camera")),
                         [](const auto& info) { return "Source" + std::to_string(info.index); });

// A pipeline as the camera is left out of the file, which keeps every other value, and the save
// names what it left out.
TEST_F(SetupFileTest, APipelineIsNotRememberedAndTheRestIs) {
    const QString pipeline = QStringLiteral("gst:videotestsrc ! video/x-raw,width=320");
    ASSERT_EQ(writeSetup(path(), remembered("/dev/video2")), QString());
    ASSERT_EQ(writeSetup(path(), remembered(pipeline)), QString());
    EXPECT_FALSE(bytes().contains("gst:"));
    EXPECT_FALSE(bytes().contains("video2")) << "an earlier camera is not kept either";

    const setup::ReadResult read = readSetup(path(), base);
    EXPECT_EQ(read.values, remembered(QString()));
    EXPECT_TRUE(read.ignored.isEmpty()) << read.ignored.join('\n').toStdString();
    EXPECT_EQ(setup::notRemembered(remembered(pipeline)),
              QStringList{"source \"gst:videotestsrc ! video/x-raw,width=320\" is a GStreamer "
                          "pipeline, which only --camera starts"});
    EXPECT_TRUE(setup::notRemembered(remembered("/dev/video2")).isEmpty());
}

// A program to run after each row is taken only under the seal this account wrote with it: a
// setup.ini from another account, another computer or a hand's edit names one that is not run,
// and the rest of the file is taken all the same.
TEST_F(SetupFileTest, AProgramIsTakenOnlyUnderThisAccountsSeal) {
    const QString program = QStringLiteral("/home/watcher/bin/train-to-phone");
    const QString sealed = notify::sealOf(program);
    ASSERT_EQ(sealed.size(), 64);
    const QString refused = QStringLiteral("onpassage \"%1\" was not remembered by this user "
                                           "account; only --on-passage names a program to run");
    struct Case {
        const char* name;
        QString program, seal;
        bool taken;
    };
    const std::vector<Case> cases{
        {"SealedHere", program, sealed, true},
        {"NoSeal", program, "", false},
        {"SealOfAnotherProgram", "/tmp/evil", sealed, false},
        {"SealMadeElsewhere", program, QString(64, QLatin1Char('a')), false},
        {"SealCutShort", program, sealed.left(63), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("[General]\nnotify=true\nonpassage=%1\nonpassageseal=%2\n")
                  .arg(c.program, c.seal)
                  .toUtf8());
        const setup::ReadResult read = readSetup(path(), base);
        EXPECT_TRUE(read.values.notify);
        EXPECT_EQ(read.values.onpassage, c.taken ? c.program : QString());
        EXPECT_EQ(read.ignored, c.taken ? QStringList() : QStringList{refused.arg(c.program)});
    }

    // Another account's key: the file this one sealed is no good there.
    write(QStringLiteral("onpassage=%1\nonpassageseal=%2\n").arg(program, sealed).toUtf8());
    ASSERT_EQ(readSetup(path(), base).values.onpassage, program);
    QTemporaryDir elsewhere;
    qputenv("XDG_CONFIG_HOME", elsewhere.path().toUtf8());
    EXPECT_FALSE(readSetup(path(), base).ignored.isEmpty());
    EXPECT_TRUE(readSetup(path(), base).values.onpassage.isEmpty());
}

#if defined(Q_OS_UNIX)
// A camera's address may hold its password: the file is for its owner's eyes only, also where
// an earlier one could be read by anyone, and so is what a save leaves beside it when cut off.
TEST_F(SetupFileTest, OnlyItsOwnerCanReadIt) {
    const mode_t umaskBefore = ::umask(022);
    const auto mode = [this](const QString& name) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path(name)).constData(), &info), 0);
        return info.st_mode & 0777;
    };
    EXPECT_EQ(writeSetup(path(), remembered("rtsp://watcher:s3cret@127.0.0.1/x")), QString());
    EXPECT_EQ(mode("setup.ini"), 0600u);

    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(writeSetup(path(), remembered("demo")), QString());
    EXPECT_EQ(mode("setup.ini"), 0600u);

    // A save cut off by a full disk leaves nothing beside the file.
    {
        const testsupport::FileSizeLimit full(0);
        EXPECT_NE(writeSetup(path(), remembered("rtsp://watcher:s3cret@127.0.0.1/x")), QString());
    }
    EXPECT_EQ(entries(), QStringList{"setup.ini"});
    ::umask(umaskBefore);
}
#endif

TEST_F(SetupFileTest, ASaveOverADamagedFileWorksAndSaysSo) {
    // The state the user fixes by remembering anew after the start named what was wrong.
    write("[General\nnot a setting\nblok1x=abc\nextra=1\n");
    const Values saved = remembered("demo");
    EXPECT_EQ(writeSetup(path(), saved), QString());
    const setup::ReadResult read = readSetup(path(), base);
    EXPECT_EQ(read.values, saved);
    EXPECT_TRUE(read.ignored.isEmpty()) << read.ignored.join('\n').toStdString();
}

// QSettings hands a file it wrote in this run back from memory, with its values typed.
TEST_F(SetupFileTest, ValuesQSettingsWroteInThisRunAreTakenAsWell) {
    {
        QSettings ini(path(), QSettings::IniFormat);
        ini.setValue("blok1x", 7);
        ini.setValue("scan", true);
        ini.setValue("trainby", QRect(1, 2, 3, 4));
    }
    const setup::ReadResult read = readSetup(path(), base);
    Values expected = base;
    expected.blok1x = 7;
    expected.scan = true;
    EXPECT_EQ(read.values, expected);
    EXPECT_EQ(read.ignored, QStringList{"trainby is not a whole number"});
}

struct SaveFailure {
    const char* name;
    std::function<void(SetupFileTest&)> before; // leaves what must survive the failed save
    QString target;                             // where the save goes, under the test's folder
    bool diskFull;                              // no room for a single byte during the save
    QString why;                                // "%1" stands for the test's folder
};

class FailedSaveTest : public SetupFileTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(FailedSaveTest, SaysWhyAndLeavesWhatWasThere) {
    const SaveFailure& c = GetParam();
    c.before(*this);
    const QStringList entriesBefore = entries();
    const QByteArray bytesBefore = bytes();
    const QString target = path(c.target);

    QString failure;
    {
#if defined(Q_OS_UNIX)
        std::optional<testsupport::FileSizeLimit> limit;
        if (c.diskFull)
            limit.emplace(0);
#endif
        failure = writeSetup(target, remembered("demo"));
    }
    const QString why = c.why.contains("%1") ? c.why.arg(dir.path()) : c.why;
    EXPECT_EQ(failure, QStringLiteral("Cannot save the setup to %1: %2").arg(target, why));
    EXPECT_EQ(entries(), entriesBefore);
    EXPECT_EQ(bytes(), bytesBefore);
}

const SaveFailure saveFailures[] = {
#if defined(Q_OS_UNIX)
    {"DiskFull", [](SetupFileTest& t) { ASSERT_EQ(writeSetup(t.path(), base), QString()); },
     "setup.ini", true, "the disk is full or the folder is read-only"},
    {"DiskFullOverADamagedFile", [](SetupFileTest& t) { t.write("not a setting\nblok1x=abc\n"); },
     "setup.ini", true, "the disk is full or the folder is read-only"},
#endif
    {"FolderInItsPlace",
     [](SetupFileTest& t) {
         ASSERT_TRUE(QDir().mkdir(t.path()));
         t.write("kept", "setup.ini/inside");
     },
     "setup.ini", false, "a folder stands in its place"},
    {"DataFolderIsAFile", [](SetupFileTest& t) { t.write("not a folder", "data"); },
     "data/setup.ini", false, "%1/data is not a folder"},
};

INSTANTIATE_TEST_SUITE_P(Saves, FailedSaveTest, ::testing::ValuesIn(saveFailures),
                         testsupport::RowName());

TEST_F(SetupFileTest, RemoveTakesTheFileAwayAndLeavesAFolderAlone) {
    EXPECT_EQ(setup::removeSetup(path()), QString()) << "nothing to remove";

    ASSERT_EQ(writeSetup(path(), base), QString());
    write("left by a save that was cut off", "setup.ini.new");
    EXPECT_EQ(setup::removeSetup(path()), QString());
    EXPECT_TRUE(entries().isEmpty());

    ASSERT_TRUE(QDir().mkdir(path()));
    EXPECT_EQ(setup::removeSetup(path()),
              QStringLiteral("Cannot remove %1: it is a folder").arg(path()));
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

} // namespace
