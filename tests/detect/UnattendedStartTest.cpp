// An unattended start with "scan" remembered (a reboot, a USB camera still waking, an IP camera
// still booting): until this run has had a frame, a scan tick that finds no frame file measures
// nothing and opens no box; the camera panel says why, and the camera is linked anew, so one that
// wakes up later is watched. Once a frame has come, a frame file that goes is a fault as before,
// and a person who ticks scan is told of a missing frame file by its box.
#include "support/AppTest.h"

#include "capture/CaptureWindow.h"

#include <QDir>
#include <QFile>

using namespace testsupport;

namespace {

class UnattendedStartTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        writeTimetable("13:00\n");
        writeFile("setup.ini", "scan=true\n");
    }
    void TearDown() override {
        form.reset();
        capture::setDriverSource(QString());
        AppTest::TearDown();
    }
    // A second of the program: a scan tick, then the clock's tick.
    void second() {
        clock_.advance(1);
        form->scanTick();
        form->clockTick();
    }
    void cameraWithAFrame(const QString& folder) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(solidPicture(320, 240, bgr(40, 60, 30)).save(folder + "/0001.png"));
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(UnattendedStartTest, ACameraThatWakesUpLaterIsWatchedWithoutABox) {
    const QString camera = dataPath("camera"); // not there yet
    capture::setDriverSource(camera);
    form = createForm();
    ASSERT_TRUE(form->CheckBox3->isChecked());
    form->Edit4->setText("-");
    for (int s = 1; s <= 8; ++s)
        second();
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(form->Edit4->text(), "-") << "something was measured";
    EXPECT_FALSE(QFile::exists(dataPath("train.bmp")));
    EXPECT_EQ(form->StatusBar1->panelText(2), "no picture since 12:00:01");

    // The camera is there: the next step of the reconnect back-off takes it, and its first frame
    // is measured.
    cameraWithAFrame(camera);
    for (int s = 0; s < 40 && form->Edit4->text() == "-"; ++s)
        second();
    EXPECT_NE(form->Edit4->text(), "-");
    EXPECT_TRUE(QFile::exists(dataPath("train.bmp")));
    EXPECT_EQ(form->StatusBar1->panelText(2), camera);
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(UnattendedStartTest, OnceTheCameraDeliveredAFrameFileThatGoesIsAFault) {
    const QString camera = dataPath("camera");
    cameraWithAFrame(camera);
    capture::setDriverSource(camera);
    form = createForm();
    form->Edit4->setText("-");
    second();
    ASSERT_NE(form->Edit4->text(), "-");
    ASSERT_TRUE(QFile::remove(dataPath("train.bmp")));

    second(); // the folder has no new picture
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Cannot open file " + dataPath("train.bmp") + ".");
}

// Someone at the screen ticks scan with no camera and no frame file: one box names the frame
// file (the ticks while it is open are skipped), and the camera panel still says why.
TEST_F(UnattendedStartTest, ScanTickedByHandOpensTheBoxThatNamesTheFrameFile) {
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "ticked again after a remembered start" : "ticked by hand");
        boxes_.boxes.clear();
        if (!remembered) {
            ASSERT_TRUE(QFile::remove(dataPath("setup.ini")));
        }
        capture::setDriverSource(dataPath("camera")); // not there
        form = createForm();
        ASSERT_EQ(form->CheckBox3->isChecked(), remembered);
        if (remembered) {
            second();
            ASSERT_TRUE(boxes_.boxes.empty());
            form->CheckBox3->click();
        }
        form->CheckBox3->click();
        ASSERT_TRUE(form->CheckBox3->isChecked());
        boxes_.whileOpen = [this](const RecordedBox&) {
            for (int s = 0; s < 8; ++s)
                second();
        };
        second();
        boxes_.whileOpen = nullptr;
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, "Cannot open file " + dataPath("train.bmp") + ".");
        EXPECT_FALSE(QFile::exists(dataPath("train.bmp")));
        EXPECT_TRUE(form->StatusBar1->panelText(2).startsWith("no picture since "))
            << form->StatusBar1->panelText(2).toStdString();
        form.reset();
        writeFile("setup.ini", "scan=true\n");
    }
}

// The frame file an earlier run left is measured from the first tick, camera or not, as it was.
TEST_F(UnattendedStartTest, AFrameFileOfAnEarlierRunIsMeasured) {
    writeFrame(solidPicture(320, 240, bgr(40, 60, 30)));
    capture::setDriverSource(dataPath("camera")); // not there
    form = createForm();
    form->Edit4->setText("-");
    second();
    EXPECT_NE(form->Edit4->text(), "-");
    EXPECT_TRUE(boxes_.boxes.empty());
}

} // namespace
