#include "support/AppTest.h"

#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"

#include <QCoreApplication>
#include <QFile>

using namespace testsupport;

namespace {

class StartupTest : public AppTest {};

TEST_F(StartupTest, CreationAssignsTheDetectionDefaultsInFull) {
    writeTimetable("08:00\n");
    auto form = createForm();
    EXPECT_EQ(blok1x, 100);
    EXPECT_EQ(blok1y, 125);
    EXPECT_EQ(blok2x, 140);
    EXPECT_EQ(blok2y, 110);
    EXPECT_EQ(inblok2, 0);
    EXPECT_EQ(settings.redmin, 220);
    EXPECT_EQ(settings.redmax, 256);
    EXPECT_EQ(settings.greenmin, 180);
    EXPECT_EQ(settings.greenmax, 250);
    EXPECT_EQ(settings.bluemin, 0);
    EXPECT_EQ(settings.bluemax, 120);
    EXPECT_EQ(settings.score, 0);
    EXPECT_EQ(settings.trainby, 12);
}

// Without tijden.txt the start-up box waits for OK. Started as always, it opens in the creation
// handler, before the camera is linked; with "scan" remembered (an unattended start) it opens
// once the window is built, the camera linked and watching on, and scan ticks and the record
// go on while it waits.
TEST_F(StartupTest, WithoutATimetableAnUnattendedStartWatchesWhileTheBoxWaits) {
    struct Case {
        const char* name;
        bool scanRemembered;
    } const cases[] = {{"AsAlways", false}, {"ScanRemembered", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.boxes.clear();
        capture::setDriverSource(QStringLiteral("demo"));
        if (c.scanRemembered)
            writeFile("setup.ini", "[General]\nscan=true\n");
        struct {
            bool linked = false, scanning = false, grabbed = false;
        } whileOpen;
        boxes_.whileOpen = [&](const RecordedBox&) {
            whileOpen.linked = Form1->captureWindow() != nullptr;
            whileOpen.scanning = Form1->CheckBox3->isChecked();
            for (int tick = 0; tick < 3 && whileOpen.linked; ++tick) {
                clock_.advance(1);
                Form1->clockTick();
                Form1->scanTick();
                whileOpen.grabbed = whileOpen.grabbed || Form1->lastGrabWorked();
            }
        };
        auto form = createForm();
        EXPECT_EQ(boxes_.boxes.size(), c.scanRemembered ? 0u : 1u) << "while the window is built";
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, "Cannot open file " + dataPath("tijden.txt") + ".");
        EXPECT_EQ(whileOpen.linked, c.scanRemembered);
        EXPECT_EQ(whileOpen.scanning, c.scanRemembered);
        EXPECT_EQ(whileOpen.grabbed, c.scanRemembered);
        EXPECT_NE(form->captureWindow(), nullptr);
        EXPECT_EQ(form->CheckBox3->isChecked(), c.scanRemembered);
        boxes_.whileOpen = nullptr;
        form.reset();
        QFile::remove(dataPath("setup.ini"));
    }
}

} // namespace
