// The "setup" menu on the window, and a remembered setup at start: over the start values, scan
// resumed as a tick starts it, a damaged file named in the status bar and never in a box.
#include "support/AppTest.h"

#include "app/Program.h"
#include "app/SteadyRunner.h"
#include "app/Wiring.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/Paths.h"
#include "record/RecordOptions.h"
#include "setup/SetupMenu.h"
#include "steady/SteadyDetector.h"
#include "stitch/Band.h"
#include "support/FileSizeLimit.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QLabel>

using namespace testsupport;

namespace {

const QString VersionText = QStringLiteral("versie 1.4   22-9-2000");

class SetupMenuTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        writeTimetable("08:00\n");
    }

    static setup::SetupMenu* menuOf(TForm1& form) { return &form.wiring().setupMenu(); }
    static QString note(TForm1& form) { return form.StatusBar1->panelText(TForm1::NoticePanel); }
    static QString noteDetail(TForm1& form) {
        return form.StatusBar1->findChildren<QLabel*>().at(TForm1::NoticePanel)->toolTip();
    }
    bool setupExists() const { return QFileInfo::exists(dataPath("setup.ini")); }

    // A window in use: every remembered value away from its start value, "geel", scanning.
    static void useNonDefaults(TForm1& form) {
        blok1x = 30;
        blok1y = 40;
        blok2x = 50;
        blok2y = 60;
        settings.trainby = 25;
        settings.redmin = 1;
        settings.redmax = 2;
        settings.greenmin = 3;
        settings.greenmax = 4;
        settings.bluemin = 5;
        settings.bluemax = 6;
        form.RadioButton1->setChecked(true);
        form.CheckBox3->setChecked(true);
    }
};

TEST_F(SetupMenuTest, TheMenuFollowsFileAndOffersForgetOnlyWithSomethingToForget) {
    auto form = createForm();
    // After "file" and "view".
    const auto menus = form->MainMenu1->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->menu(), form->file1);
    setup::SetupMenu* menu = menuOf(*form);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menus[2]->menu(), menu);
    EXPECT_EQ(menu->title(), "setup");
    // "steady detection", "notifications", a line, then "remember" and "forget"; then the
    // stitching band's two after a line.
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0], menu->steadyItem);
    EXPECT_EQ(items[1]->text(), "notifications");
    EXPECT_TRUE(items[1]->isCheckable());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items.mid(3, 2), (QList<QAction*>{menu->rememberItem, menu->forgetItem}));
    EXPECT_TRUE(items[5]->isSeparator());
    EXPECT_EQ(items[6]->text(), "place the stitching band");
    EXPECT_EQ(items[7]->text(), "stitching band from the blocks");
    EXPECT_EQ(menu->steadyItem->text(), "steady detection");
    EXPECT_TRUE(menu->steadyItem->isCheckable());
    EXPECT_FALSE(menu->steadyItem->isChecked());
    EXPECT_EQ(menu->rememberItem->text(), "remember");
    EXPECT_EQ(menu->forgetItem->text(), "forget");

    emit menu->aboutToShow();
    EXPECT_FALSE(menu->forgetItem->isEnabled());
    menu->rememberItem->trigger();
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->forgetItem->isEnabled());
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SetupMenuTest, WithoutSetupIniTheStartIsAsBefore) {
    auto form = createForm();
    EXPECT_EQ(blok1x, 100);
    EXPECT_EQ(blok2y, 110);
    EXPECT_EQ(settings.redmin, 220);
    EXPECT_EQ(settings.trainby, 12);
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_FALSE(form->CheckBox3->isChecked());
    EXPECT_EQ(note(*form), VersionText);
    EXPECT_EQ(noteDetail(*form), QString());
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_FALSE(setupExists()) << "nothing is written unless the user asks";
}

TEST_F(SetupMenuTest, ARememberedSetupComesBackAtTheNextStartAndScans) {
    {
        auto form = createForm();
        useNonDefaults(*form);
        menuOf(*form)->rememberItem->trigger();
        EXPECT_TRUE(boxes_.boxes.empty());
    }
    ASSERT_TRUE(setupExists());
    detect::resetState();
    // A train inside block 2 and block 2 armed, as a tick of "scan" must clear them.
    inblok2 = detect::True;

    auto form = createForm();
    EXPECT_EQ((std::vector<int32_t>{blok1x, blok1y, blok2x, blok2y}),
              (std::vector<int32_t>{30, 40, 50, 60}));
    EXPECT_EQ(settings.trainby, 25);
    EXPECT_EQ((std::vector<int32_t>{settings.redmin, settings.redmax, settings.greenmin,
                                    settings.greenmax, settings.bluemin, settings.bluemax}),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_EQ(inblok2, detect::False);
    EXPECT_FALSE(form->CheckBox2->isChecked());
    EXPECT_EQ(note(*form), VersionText);
    EXPECT_TRUE(boxes_.boxes.empty());

    // The next tick scans: the colour filter and the block-1 measure leave a score.
    writeFrame(solidPicture(320, 240, bgr(200, 180, 60)));
    form->scanTick();
    EXPECT_EQ(form->Edit4->text(), "0%");
    EXPECT_TRUE(boxes_.boxes.empty());
}

// Steady detection is remembered with the rest, and the next start watches with it, the menu's
// item ticked.
TEST_F(SetupMenuTest, SteadyDetectionIsRememberedAndTakenUpAgain) {
    {
        auto form = createForm();
        menuOf(*form)->steadyItem->trigger();
        EXPECT_TRUE(form->steadyDetection());
        form->CheckBox3->setChecked(true);
        menuOf(*form)->rememberItem->trigger();
    }
    EXPECT_TRUE(readFile("setup.ini").contains("steady=true"));
    auto form = createForm();
    EXPECT_TRUE(form->steadyDetection());
    EXPECT_TRUE(menuOf(*form)->steadyItem->isChecked());
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_TRUE(form->wiring().steady().watching());
    // Unticked in the menu: the detector of the scan ticks again.
    menuOf(*form)->steadyItem->trigger();
    EXPECT_FALSE(form->steadyDetection());
    EXPECT_FALSE(form->wiring().steady().watching());
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The stitching band placed is remembered and placed again at the next start; a setup.ini of
// before, without it, starts with the band from the blocks.
TEST_F(SetupMenuTest, ThePlacedStitchingBandIsRememberedAndOlderFilesFollowTheBlocks) {
    const QRect placed(QPoint(10, 60), QPoint(300, 150));
    {
        auto form = createForm();
        form->wiring().steady().setBand(placed);
        menuOf(*form)->rememberItem->trigger();
        EXPECT_TRUE(boxes_.boxes.empty());
    }
    const QByteArray file = readFile("setup.ini");
    EXPECT_TRUE(file.contains("bandleft=10") && file.contains("bandtop=60") &&
                file.contains("bandwidth=291") && file.contains("bandheight=91"))
        << file.toStdString();
    {
        auto form = createForm();
        EXPECT_EQ(form->wiring().steady().band(), placed);
        EXPECT_EQ(note(*form), VersionText);
    }

    QByteArray older;
    for (const QByteArray& line : file.split('\n'))
        if (!line.startsWith("band"))
            older += line + '\n';
    writeFile("setup.ini", older);
    auto form = createForm();
    EXPECT_EQ(
        form->wiring().steady().band(),
        stitch::defaultBand({blok1x, blok1y}, {blok2x, blok2y}, steady::BlockSize, {320, 240}));
    EXPECT_EQ(note(*form), VersionText);
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The matching window and the distance between the blocks are remembered with the rest and
// taken up at the next start; the command line goes over them.
TEST_F(SetupMenuTest, TheRecordsOptionsAreRememberedAndTheCommandLineGoesOverThem) {
    {
        auto form = createForm();
        record::matchMinutes = 4;
        record::blockDistanceM = 35;
        menuOf(*form)->rememberItem->trigger();
        EXPECT_TRUE(boxes_.boxes.empty());
    }
    const QByteArray file = readFile("setup.ini");
    EXPECT_TRUE(file.contains("matchminutes=4")) << file.toStdString();
    EXPECT_TRUE(file.contains("blockdistance=35")) << file.toStdString();

    record::matchMinutes = record::DefaultMatchMinutes;
    record::blockDistanceM = 0;
    {
        auto form = createForm();
        EXPECT_EQ(record::matchMinutes, 4);
        EXPECT_EQ(record::blockDistanceM, 35);
        EXPECT_EQ(note(*form), VersionText);
    }

    CommandLine line;
    line.dataDir = dir_.path();
    line.matchMinutes = 15;
    ASSERT_TRUE(prepareProgram(line));
    auto form = createForm();
    applyOverSetup(line, *form);
    EXPECT_EQ(record::matchMinutes, 15);
    EXPECT_EQ(record::blockDistanceM, 35) << "not given on the command line: setup.ini's";
    line.blockDistance = 0;
    applyOverSetup(line, *form);
    EXPECT_EQ(record::blockDistanceM, 0);
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SetupMenuTest, RememberedValuesGoOverAStartWithoutTimetable) {
    writeFile("setup.ini", "blok1x=30\ntrainby=25\n");
    QFile::remove(dataPath("tijden.txt"));
    auto form = createForm();
    EXPECT_EQ(blok1x, 30);
    EXPECT_EQ(settings.trainby, 25);
    EXPECT_EQ(blok1y, 125);
    EXPECT_EQ(settings.redmax, 256);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith("Cannot open file"));
}

TEST_F(SetupMenuTest, ADamagedSetupIsNamedInTheStatusBarUntilRememberedAnew) {
    writeFile("setup.ini", "blok1x=abc\nblok2x=50\nredmin=250\nredmax=230\nmode=yellow\n"
                           "scan=true\n");
    auto form = createForm();
    EXPECT_EQ(blok1x, 100);
    EXPECT_EQ(blok2x, 50);
    EXPECT_EQ(settings.redmin, 220);
    EXPECT_EQ(settings.redmax, 256);
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_TRUE(boxes_.boxes.empty());

    EXPECT_EQ(note(*form), "setup.ini partly ignored");
    EXPECT_EQ(noteDetail(*form), "Not taken from setup.ini:\n"
                                 "blok1x \"abc\" is not a whole number\n"
                                 "redmin 250 is above redmax 230\n"
                                 "mode \"yellow\" is neither geel nor change");
    // The clock has a panel of its own.
    form->clockTick();
    EXPECT_EQ(note(*form), "setup.ini partly ignored");

    menuOf(*form)->rememberItem->trigger();
    EXPECT_EQ(note(*form), VersionText);
    EXPECT_EQ(noteDetail(*form), QString());
    EXPECT_TRUE(setup::readSetup(setup::setupPath(), {}).ignored.isEmpty());
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SetupMenuTest, ValuesTheNextStartWillNotTakeAreNamedWhenRemembered) {
    auto form = createForm();
    // The settings dialog allows an upside-down range, and an enlarged window a block further
    // out than the window opens.
    settings.redmin = 250;
    settings.redmax = 230;
    blok1x = 700;
    menuOf(*form)->rememberItem->trigger();
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(note(*form), "setup.ini partly ignored");
    EXPECT_EQ(noteDetail(*form), "Not taken from setup.ini:\n"
                                 "blok1x 700 lies outside the picture (0 to 535)\n"
                                 "redmin 250 is above redmax 230");
    // The window keeps what it uses.
    EXPECT_EQ(blok1x, 700);
    EXPECT_EQ(settings.redmin, 250);
}

TEST_F(SetupMenuTest, ForgetRemovesTheFileAndKeepsTheValuesInUse) {
    auto form = createForm();
    useNonDefaults(*form);
    menuOf(*form)->rememberItem->trigger();
    ASSERT_TRUE(setupExists());

    menuOf(*form)->forgetItem->trigger();
    EXPECT_FALSE(setupExists());
    EXPECT_EQ(blok1x, 30);
    EXPECT_TRUE(form->CheckBox3->isChecked());
    menuOf(*form)->forgetItem->trigger();
    EXPECT_TRUE(boxes_.boxes.empty());

    form.reset();
    detect::resetState();
    form = createForm();
    EXPECT_EQ(blok1x, 100);
    EXPECT_FALSE(form->CheckBox3->isChecked());
}

TEST_F(SetupMenuTest, AFolderInItsPlaceIsNamedAndTheMenuSaysWhyItCannotHelp) {
    ASSERT_TRUE(QDir().mkdir(dataPath("setup.ini")));
    auto form = createForm();
    EXPECT_EQ(blok1x, 100);
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(note(*form), "setup.ini not read");
    EXPECT_EQ(noteDetail(*form), "setup.ini is a folder, not a file");

    // A command the user chose may say why it failed, in its one box.
    menuOf(*form)->rememberItem->trigger();
    menuOf(*form)->forgetItem->trigger();
    const QString path = dataPath("setup.ini");
    EXPECT_EQ(boxes_.texts(),
              (QStringList{"Cannot save the setup to " + path + ": a folder stands in its place.",
                           "Cannot remove " + path + ": it is a folder."}));
    EXPECT_EQ(note(*form), "setup.ini not read");
}

#if defined(Q_OS_UNIX)
TEST_F(SetupMenuTest, RememberOnAFullDiskSaysSoAndKeepsTheEarlierSetup) {
    auto form = createForm();
    menuOf(*form)->rememberItem->trigger();
    const QByteArray earlier = readFile("setup.ini");
    useNonDefaults(*form);
    {
        const FileSizeLimit full(0);
        menuOf(*form)->rememberItem->trigger();
    }
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(boxes_.boxes[0].text, "Cannot save the setup to " + dataPath("setup.ini") +
                                        ": the disk is full or the folder is read-only.");
    EXPECT_EQ(readFile("setup.ini"), earlier);
}
#endif

struct StartCase {
    const char* name;
    QByteArray file; // empty: no setup.ini
    QString commandLine;
    QString camera;
};

class ProgramStartTest : public SetupMenuTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ProgramStartTest, ChoosesTheCamera) {
    const StartCase& c = GetParam();
    if (!c.file.isEmpty())
        writeFile("setup.ini", c.file);
    CommandLine line;
    line.dataDir = dir_.path();
    line.camera = c.commandLine;
    ASSERT_TRUE(prepareProgram(line));
    EXPECT_EQ(capture::driverSource(), c.camera);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ProgramStartTest,
    ::testing::Values(StartCase{"TheCommandLineWins", "source=/dev/video9\n", "demo", "demo"},
                      StartCase{"TheRememberedCamera", "source=/dev/video9\n", "", "/dev/video9"},
                      StartCase{"NeitherMeansTheFirstDevice", "", "", ""},
                      StartCase{"ARememberedFirstDevice", "source=\n", "", ""},
                      StartCase{"ADamagedRememberedCamera", "source=a,b\n", "", ""},
                      // setup.ini never starts a pipeline: the first device instead.
                      StartCase{"ARememberedPipeline",
                                "source=\"gst:filesrc location=a ! filesink location=b "
                                "videotestsrc\"\n",
                                "", ""},
                      StartCase{"APipelineOnTheCommandLine", "source=/dev/video9\n",
                                "gst:videotestsrc", "gst:videotestsrc"}),
    testsupport::RowName());

// A pipeline the command line gave is used for this run; "remember" keeps everything else and
// says, in the middle panel, that the pipeline is not remembered.
TEST_F(SetupMenuTest, RememberKeepsAllButAPipelineAndSaysSo) {
    const QString pipeline = QStringLiteral("gst:videotestsrc ! video/x-raw,width=32,height=24");
    capture::setDriverSource(pipeline);
    {
        auto form = createForm();
        useNonDefaults(*form);
        menuOf(*form)->rememberItem->trigger();
        EXPECT_TRUE(boxes_.boxes.empty());
        EXPECT_EQ(note(*form), "setup.ini partly ignored");
        EXPECT_EQ(noteDetail(*form), "Not taken from setup.ini:\nsource \"" + pipeline +
                                         "\" is a GStreamer pipeline, which only --camera starts");
        EXPECT_EQ(capture::driverSource(), pipeline) << "this run goes on with it";
    }
    EXPECT_FALSE(readFile("setup.ini").contains("gst:"));

    // The next start without --camera: everything else comes back, the first device is watched.
    detect::resetState();
    CommandLine line;
    line.dataDir = dir_.path();
    ASSERT_TRUE(prepareProgram(line));
    EXPECT_EQ(capture::driverSource(), QString());
    auto form = createForm();
    EXPECT_EQ(blok1x, 30);
    EXPECT_EQ(settings.trainby, 25);
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_EQ(note(*form), VersionText);
    capture::setDriverSource(QString());
}

// A setup.ini someone handed on, whose camera is a pipeline that copies a file: nothing is
// copied, the rest of the setup is used, and the middle panel says why the camera wasn't.
TEST_F(SetupMenuTest, ARememberedPipelineRunsNothing) {
    writeFile("original", "private");
    const QByteArray pipeline = "gst:filesrc location=" + dataPath("original").toUtf8() +
                                " ! filesink location=" + dataPath("copy").toUtf8() +
                                " videotestsrc";
    writeFile("setup.ini", "blok1x=30\nscan=true\nsource=\"" + pipeline + "\"\n");
    CommandLine line;
    line.dataDir = dir_.path();
    ASSERT_TRUE(prepareProgram(line));
    auto form = createForm();
    for (int tick = 0; tick < 3; ++tick)
        form->scanTick();
    EXPECT_NE(capture::driverSource(), QString::fromUtf8(pipeline));
    EXPECT_FALSE(QFileInfo::exists(dataPath("copy")));
    EXPECT_EQ(blok1x, 30);
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_EQ(note(*form), "setup.ini partly ignored");
    EXPECT_EQ(noteDetail(*form), "Not taken from setup.ini:\nsource \"" + pipeline +
                                     "\" is a GStreamer pipeline, which only --camera starts");
    EXPECT_TRUE(boxes_.boxes.empty());
    capture::setDriverSource(QString());
}

TEST_F(SetupMenuTest, TheRememberedCameraIsTheOneConnectedAtStart) {
    QDir(dir_.path()).mkdir("camera");
    const QImage frame = solidPicture(320, 240, bgr(10, 200, 30));
    ASSERT_TRUE(frame.save(dataPath("camera/001.png")));
    writeFile("setup.ini", "source=\"" + dataPath("camera").toUtf8() + "\"\n");
    CommandLine line;
    line.dataDir = dir_.path();
    ASSERT_TRUE(prepareProgram(line));

    auto form = createForm();
    form->grabframe(); // no connect in between: the one the creation handler made
    const QImage saved(dataPath("train.bmp"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(pixelColour(saved, 5, 5), bgr(10, 200, 30));
}

} // namespace
