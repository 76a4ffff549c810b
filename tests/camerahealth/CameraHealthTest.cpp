// The camera's health in the status bar's third panel, and outages of a minute or more kept in
// outages.csv; never a box.
#include "camerahealth/CameraHealth.h"
#include "camerahealth/StillPicture.h"
#include "capture/CaptureWindow.h"
#include "capture/FrameSource.h"
#include "support/AppTest.h"
#include "support/CsvRows.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

using camerahealth::CameraHealth;
using camerahealth::Outage;

namespace {

constexpr qint64 S = 1000;

// Grabs that fail from second 10 on, and what the panel and the record make of them.
TEST(CameraHealthTest, NoPictureFromFiveSecondsOfFailedGrabs) {
    CameraHealth health;
    for (qint64 second = 0; second < 10; ++second)
        health.delivered(second * S);
    for (qint64 second = 10; second < 15; ++second) {
        health.failed(second * S, "cam", "no frames came");
        EXPECT_FALSE(health.noPictureSince(second * S)) << second;
    }
    health.failed(15 * S, "cam", "");
    EXPECT_EQ(health.noPictureSince(15 * S), 10 * S);
    EXPECT_EQ(health.reason(), "no frames came") << "an attempt that says nothing keeps the last";
    health.delivered(16 * S);
    EXPECT_FALSE(health.noPictureSince(16 * S));
    EXPECT_TRUE(health.takeEndedOutages().isEmpty()) << "six seconds are no outage to keep";
}

TEST(CameraHealthTest, OutagesOfAMinuteOrMoreAreKept) {
    struct Case {
        const char* name;
        qint64 failFrom, endAt;
        bool endsByFrame; // else grabs stop (scan unticked, the window closing)
        bool kept;
    } const cases[] = {
        {"FiftyNineSeconds", 10, 69, true, false},
        {"SixtySeconds", 10, 70, true, true},
        {"EndedByUntickingScan", 10, 100, false, true},
        {"ShortAndStopped", 10, 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraHealth health;
        for (qint64 second = c.failFrom; second < c.endAt; ++second)
            health.failed(second * S, "rtsp://cam", second == 12 ? "Could not connect" : "");
        if (c.endsByFrame)
            health.delivered(c.endAt * S);
        else
            health.stopped(c.endAt * S);
        const QList<Outage> outages = health.takeEndedOutages();
        ASSERT_EQ(outages.size(), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(outages[0].startMs, c.failFrom * S);
            EXPECT_EQ(outages[0].endMs, c.endAt * S);
            EXPECT_EQ(outages[0].source, "rtsp://cam");
            EXPECT_EQ(outages[0].reason, "Could not connect");
        }
        EXPECT_TRUE(health.takeEndedOutages().isEmpty()) << "taken once";
        EXPECT_FALSE(health.noPictureSince(c.endAt * S));
    }
}

// A picture exactly the same grab after grab: not watched from its first repeat (no train is
// taken as not seen on it), no picture once it has stood still for half a minute, counted from
// the grab that first gave it, and an outage that the next changed frame ends. A shorter run,
// or one that a failed grab interrupts, is no outage.
TEST(CameraHealthTest, APictureStandingStillIsNoPicture) {
    CameraHealth health;
    health.delivered(0, false);
    health.delivered(1 * S, false); // the frame that then repeats
    for (qint64 second = 2; second <= 30; ++second) {
        health.delivered(second * S, true);
        EXPECT_FALSE(health.watching(second * S)) << second;
        EXPECT_FALSE(health.noPictureSince(second * S)) << second;
        EXPECT_FALSE(health.stillTooLong(second * S)) << second;
    }
    health.delivered(31 * S, true);
    EXPECT_EQ(health.noPictureSince(31 * S), 1 * S);
    EXPECT_TRUE(health.stillTooLong(31 * S));
    EXPECT_TRUE(health.reason().startsWith("the picture has not changed since "))
        << health.reason().toStdString();
    // Relinked: a few grabs fail, then the same frame comes again. Still frozen.
    for (qint64 second = 32; second < 35; ++second)
        health.failed(second * S, "cam", "no frames came");
    for (qint64 second = 35; second < 80; ++second)
        health.delivered(second * S, true);
    EXPECT_EQ(health.noPictureSince(79 * S), 1 * S);
    EXPECT_TRUE(health.takeEndedOutages().isEmpty());
    health.delivered(80 * S, false);
    EXPECT_TRUE(health.watching(80 * S));
    const QList<Outage> outages = health.takeEndedOutages();
    ASSERT_EQ(outages.size(), 1);
    EXPECT_EQ(outages[0].startMs, 1 * S);
    EXPECT_EQ(outages[0].endMs, 80 * S);
    EXPECT_TRUE(outages[0].reason.startsWith("the picture has not changed since "));

    // Twenty seconds still, then a change: watched again at once, nothing kept.
    for (qint64 second = 81; second < 100; ++second)
        health.delivered(second * S, true);
    health.delivered(100 * S, false);
    EXPECT_TRUE(health.watching(100 * S));
    EXPECT_FALSE(health.noPictureSince(100 * S));
    EXPECT_TRUE(health.takeEndedOutages().isEmpty());
}

// Exactly the same pixels, nothing less: one channel of one pixel off by one is a new picture,
// as a real sensor's noise makes every frame.
TEST(StillPictureTest, OnlyTheSamePixelsAreTheSamePicture) {
    QImage first(33, 7, QImage::Format_BGR888); // rows padded to four bytes
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            first.setPixel(x, y, qRgb(x * 7, y * 30, 90));
    QImage noise = first.copy();
    noise.setPixel(32, 6, qRgb(32 * 7, 6 * 30, 91));
    QImage otherPadding = first.copy();
    // The padding bytes after each row are no pixels.
    for (int y = 0; y < otherPadding.height(); ++y)
        otherPadding.scanLine(y)[otherPadding.bytesPerLine() - 1] ^= 0xff;
    camerahealth::StillPicture still;
    EXPECT_FALSE(still.same(first)) << "nothing before it";
    EXPECT_TRUE(still.same(first.copy()));
    EXPECT_TRUE(still.same(otherPadding));
    EXPECT_FALSE(still.same(noise));
    EXPECT_FALSE(still.same(first));
    EXPECT_FALSE(still.same(first.convertToFormat(QImage::Format_RGB32)));
    EXPECT_FALSE(still.same(first.copy(0, 0, 32, 7)));
    EXPECT_FALSE(still.same(QImage()));
    EXPECT_FALSE(still.same(first)) << "a missing frame in between starts over";
    EXPECT_TRUE(still.same(first));
}

// A camera's password never shows: not in the panel, not in the record. Nothing connects here:
// the addresses are names only.
TEST(CameraHealthTest, TheSourceIsNamedWithoutItsPassword) {
    struct Case {
        const char* source;
        const char* shown;
    } const cases[] = {
        {"rtsp://watcher:s3cret@127.0.0.1:554/stream1", "rtsp://***@127.0.0.1:554/stream1"},
        {"http://admin:pa%40ss@cam.local/video.mjpg", "http://***@cam.local/video.mjpg"},
        {"gst:rtspsrc location=rtsp://u:p@127.0.0.1/x ! rtph264depay ! avdec_h264",
         "gst:rtspsrc location=rtsp://***@127.0.0.1/x ! rtph264depay ! avdec_h264"},
        {"http://127.0.0.1/video.cgi?user=admin&pwd=s3cret",
         "http://127.0.0.1/video.cgi?user=admin&pwd=***"},
        {"rtsp://127.0.0.1/stream1", "rtsp://127.0.0.1/stream1"},
        {"/dev/video0", "/dev/video0"},
        {"demo", "demo"},
    };
    for (const Case& c : cases) {
        capture::setDriverSource(QString::fromUtf8(c.source));
        EXPECT_EQ(capture::sourceName(), QString::fromUtf8(c.shown)) << c.source;
    }
    capture::setDriverSource(QString());
}

// A camera named with its password, or with a text a spreadsheet would calculate, and a reason
// that quotes it: the third panel and its tool tip name it without the password, and its row in
// outages.csv holds neither the password nor a formula.
struct NamedCamera {
    const char* name;
    const char* source;
    const char* reason;      // as GStreamer might say it
    const char* shownSource; // in the panel and its tool tip once grabs have stopped
    const char* shownReason; // in the tool tip while there is no picture
    const char* keptSource;  // in outages.csv
    const char* keptReason;
    friend void PrintTo(const NamedCamera& c, std::ostream* os) { *os << c.name; }
};

class NamedCameraTest : public testsupport::AppTest,
                        public ::testing::WithParamInterface<NamedCamera> {
protected:
    void TearDown() override {
        capture::setDriverSource(QString());
        AppTest::TearDown();
    }
};

TEST_P(NamedCameraTest, ThePanelAndTheRecordHoldNoPasswordAndNoFormula) {
    const NamedCamera& c = GetParam();
    writeTimetable("13:00\n");
    // Neither opens: no such element, no such file.
    capture::setDriverSource(QString::fromUtf8(c.source));
    writeFrame(testsupport::solidPicture(32, 24, 0));
    auto form = createForm();
    form->CheckBox3->setChecked(true);
    capture::noteLinkProblem(QString::fromUtf8(c.reason), capture::ProblemSaidBy::GStreamer);
    const auto second = [&] {
        clock_.advance(1);
        form->scanTick();
        form->clockTick();
    };
    for (int s = 1; s <= 6; ++s)
        second();
    const auto toolTip = [&] { return form->StatusBar1->findChildren<QLabel*>().at(2)->toolTip(); };
    EXPECT_EQ(form->StatusBar1->panelText(2), "no picture since 12:00:01");
    EXPECT_EQ(toolTip(), QString::fromUtf8(c.shownReason));

    for (int s = 7; s <= 70; ++s)
        second();
    form->CheckBox3->setChecked(false);
    form->clockTick();
    EXPECT_EQ(form->StatusBar1->panelText(2), QString::fromUtf8(c.shownSource));
    EXPECT_EQ(toolTip(), QString::fromUtf8(c.shownSource));
    const testsupport::CsvRows record =
        testsupport::readCsv(readFile(QString(camerahealth::OutagesFile)));
    ASSERT_EQ(record.error, "");
    ASSERT_EQ(record.rows.size(), 2);
    EXPECT_EQ(record.rows[1].mid(2),
              (QStringList{QString::fromUtf8(c.keptSource), QString::fromUtf8(c.keptReason)}));
    EXPECT_FALSE(readFile(QString(camerahealth::OutagesFile)).contains("s3cret"));
    EXPECT_TRUE(boxes_.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, NamedCameraTest,
    ::testing::Values(
        NamedCamera{"WithItsPassword",
                    "gst:spoorwachtnosuchsrc location=rtsp://watcher:s3cret@127.0.0.1/x "
                    "user-pw=s3cret",
                    "Could not open rtsp://watcher:s3cret@127.0.0.1/x for reading.",
                    "gst:spoorwachtnosuchsrc location=rtsp://***@127.0.0.1/x user-pw=***",
                    "Could not open rtsp://***@127.0.0.1/x for reading.",
                    "gst:spoorwachtnosuchsrc location=rtsp://***@127.0.0.1/x user-pw=***",
                    "Could not open rtsp://***@127.0.0.1/x for reading."},
        NamedCamera{"LikeAFormula", "=SUM(1,2)", "@SUM(3,4)", "=SUM(1,2)", "@SUM(3,4)",
                    "'=SUM(1,2)", "'@SUM(3,4)"}),
    testsupport::RowName());

class CameraHealthWindowTest : public testsupport::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        writeTimetable("13:00\n");
        folder_ = dataPath(QStringLiteral("frames"));
        ASSERT_TRUE(QDir().mkpath(folder_));
        addPicture();
        capture::setDriverSource(folder_);
        form_ = createForm();
        form_->CheckBox3->setChecked(true);
    }
    void TearDown() override {
        form_.reset();
        capture::setDriverSource(QString());
        AppTest::TearDown();
    }

    // A camera that delivers again: one more picture in the replay folder.
    void addPicture() {
        const QString name =
            QStringLiteral("%1/%2.png").arg(folder_).arg(++pictures_, 4, 10, QChar(u'0'));
        ASSERT_TRUE(
            testsupport::solidPicture(16, 16, testsupport::bgr(pictures_ * 20, 0, 0)).save(name));
    }
    // A second of the program: a scan tick, then the clock's tick.
    void second() {
        clock_.advance(1);
        form_->scanTick();
        form_->clockTick();
    }
    QString panel() const { return form_->StatusBar1->panelText(2); }
    testsupport::CsvRows outages() const {
        return testsupport::readCsv(readFile(QString(camerahealth::OutagesFile)));
    }

    QString folder_;
    int pictures_ = 0;
    std::unique_ptr<TForm1> form_;
};

// The folder's one picture at 12:00:01, then nothing: from 12:00:02 on grabs fail, five seconds
// later the panel says so, and when a picture comes again after a minute and more it shows the
// source again and the outage is in the record.
TEST_F(CameraHealthWindowTest, ThePanelShowsTheSourceNoPictureSinceAndTheRecordTheOutage) {
    form_->clockTick();
    EXPECT_EQ(panel(), folder_);
    second();
    EXPECT_EQ(panel(), folder_);
    for (int s = 2; s <= 6; ++s) {
        second();
        EXPECT_EQ(panel(), folder_) << "12:00:0" << s;
    }
    second();
    EXPECT_EQ(panel(), "no picture since 12:00:02");
    EXPECT_FALSE(QFile::exists(dataPath(QString(camerahealth::OutagesFile))));

    for (int s = 8; s <= 80; ++s)
        second();
    EXPECT_EQ(panel(), "no picture since 12:00:02");
    addPicture();
    second(); // 12:01:21
    EXPECT_EQ(panel(), folder_);

    const testsupport::CsvRows record = outages();
    ASSERT_EQ(record.error, "");
    ASSERT_EQ(record.rows.size(), 2);
    EXPECT_EQ(record.rows[0], (QStringList{"start", "end", "source", "reason"}));
    EXPECT_EQ(record.rows[1], (QStringList{"2026-06-15 12:00:02", "2026-06-15 12:01:21", folder_,
                                           "no new picture in the folder"}));
    EXPECT_TRUE(boxes_.boxes.empty());
}

// Unticking "scan" or closing the window ends an outage there; a short one is not kept.
TEST_F(CameraHealthWindowTest, UntickingScanOrClosingEndsAnOutage) {
    for (int s = 1; s <= 65; ++s)
        second();
    form_->CheckBox3->setChecked(false);
    form_->clockTick();
    EXPECT_EQ(panel(), folder_) << "nothing is grabbed, nothing is claimed";
    ASSERT_EQ(outages().rows.size(), 2);
    EXPECT_EQ(outages().rows[1].mid(0, 2),
              (QStringList{"2026-06-15 12:00:02", "2026-06-15 12:01:05"}));

    form_->CheckBox3->setChecked(true);
    for (int s = 0; s < 70; ++s)
        second();
    form_->close();
    ASSERT_EQ(outages().rows.size(), 3);
    EXPECT_EQ(outages().rows[2].mid(0, 2),
              (QStringList{"2026-06-15 12:01:06", "2026-06-15 12:02:15"}));
    EXPECT_TRUE(boxes_.boxes.empty());
}

// A folder where outages.csv belongs: no box, the middle panel says why, the row waits, and is
// written on the first tick after the folder has gone.
TEST_F(CameraHealthWindowTest, AnOutageThatCannotBeWrittenWaitsAndSaysWhy) {
    ASSERT_TRUE(QDir().mkpath(dataPath(QString(camerahealth::OutagesFile))));
    const QString version = form_->StatusBar1->panelText(1);
    for (int s = 1; s <= 70; ++s)
        second();
    addPicture();
    second();
    EXPECT_TRUE(form_->StatusBar1->panelText(1).startsWith("outages: "))
        << form_->StatusBar1->panelText(1).toStdString();
    EXPECT_EQ(form_->StatusBar1->notice(2), "");
    EXPECT_TRUE(boxes_.boxes.empty());

    ASSERT_TRUE(QDir(dataPath(QString(camerahealth::OutagesFile))).removeRecursively());
    form_->clockTick();
    EXPECT_EQ(form_->StatusBar1->panelText(1), version);
    ASSERT_EQ(outages().rows.size(), 2);
    EXPECT_EQ(outages().rows[1][0], "2026-06-15 12:00:02");
}

} // namespace
