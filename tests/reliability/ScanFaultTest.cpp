// Faults a user's machine will see while the program scans: a frame file that is gone or damaged,
// a frame that can't be saved, a camera that stops, a strange timetable, a number field holding
// text. In every case the program runs on, never has two boxes open at once, and once the fault
// is over measures the next good frame as it should.
#include "support/AppTest.h"
#include "support/BmpFile.h"

#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/BitmapFile.h"
#include "platform/SpinEdit.h"
#include "settingsdialog/Unit2.h"
#include "support/RowName.h"
#include "timetable/Timetable.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <functional>
#include <random>
#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif

using namespace testsupport;

namespace {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;
constexpr int FaultTicks = 3;
// A camera that is a real pipeline is ticked until it delivers, within this bound: a pipeline
// started on a busy machine under the sanitizers can take many seconds for a frame.
constexpr int CameraWaitMs = 60000;

// The empty track, or with the first `changed` pixels of block 1 (at its default place) turned
// white, as a passing train would.
QImage scene(int changed = 0) {
    QImage picture = solidPicture(FrameWidth, FrameHeight, bgr(40, 60, 30));
    for (int i = 0; i < changed; ++i)
        picture.setPixel(100 + i % detect::BlockSize, 125 + i / detect::BlockSize,
                         qRgb(255, 255, 255));
    return picture;
}

QByteArray randomBytes(int size, unsigned seed, int lowest = 0) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(lowest, 255);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(byte(random));
    return bytes;
}

// A bitmap header that claims 60000 x 60000 pixels at 24 bits, with a few bytes of picture.
QByteArray hugeHeader() {
    return BmpFile{.width = 60000, .height = 60000, .pixels = QByteArray(64, '\0')}.bytes();
}

// The number of lines the text up to its first NUL holds, ends at CR, LF or CR LF.
int lineCount(const QByteArray& text) {
    const QByteArray body = text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
    int lines = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == '\n' || body[i] == '\r') {
            ++lines;
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
        }
    }
    if (!body.isEmpty() && body.back() != '\n' && body.back() != '\r')
        ++lines;
    return lines;
}

class ScanFaultTest;

// Where the frames come from: written into the frame file by the test (the camera delivers
// nothing), or from the camera itself.
enum class Frames { Written, FromCamera };

struct FaultCase {
    const char* name;
    Frames frames;
    // Before the window is made.
    std::function<void(ScanFaultTest&)> prepare;
    // Brings the fault about, while scanning.
    std::function<void(ScanFaultTest&)> inflict;
    // Takes it away again; may be empty.
    std::function<void(ScanFaultTest&)> mend;
    // A part of the text of every box the fault brings; nullptr: the fault passes silently.
    const char* box;
    // While the fault lasts the frame file stays as it was, and the picture reads as frozen.
    bool frozen = false;
    // Anything further to check once the fault has been mended; may be empty.
    std::function<void(ScanFaultTest&)> check = {};
};

class ScanFaultTest : public AppTest, public ::testing::WithParamInterface<FaultCase> {
public:
    using AppTest::boxes_;
    using AppTest::dataPath;
    using AppTest::readFile;
    using AppTest::writeFile;
    using AppTest::writeFrame;
    using AppTest::writeTimetable;

    void SetUp() override {
        AppTest::SetUp();
        writeTimetable("08:00\n13:00\n14:00\n");
        // The timers keep firing while a box waits: each box gets a scan tick and a clock tick.
        boxes_.whileOpen = [this](const RecordedBox&) {
            ++openBoxes_;
            maxOpenBoxes_ = std::max(maxOpenBoxes_, openBoxes_);
            if (openBoxes_ == 1) {
                tick();
                form->clockTick();
            }
            --openBoxes_;
        };
    }
    void TearDown() override {
        form.reset();
        capture::setDriverSource(QString());
        AppTest::TearDown();
    }

    // One scan tick, a second after the last as the timer runs. When it measured, block 1's
    // reference now holds the frame file's picture.
    void tick() {
        clock_.advance(1);
        form->Edit4->setText(QStringLiteral("-"));
        form->scanTick();
        if (form->Edit4->text() != QLatin1String("-"))
            lastMeasured_ = platform::loadBitmap(dataPath(QStringLiteral("train.bmp")));
    }

    QString framePath() const { return dataPath(QStringLiteral("train.bmp")); }
    // A folder of images as the camera, files named in the order they are to be taken.
    QString cameraFolder(const std::vector<std::pair<QString, QImage>>& frames) {
        const QString folder = dataPath(QStringLiteral("camera"));
        QDir().mkpath(folder);
        for (const auto& [name, picture] : frames)
            EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
        return folder;
    }

    std::unique_ptr<TForm1> form;
    QImage lastMeasured_;
    int openBoxes_ = 0;
    int maxOpenBoxes_ = 0;
};

TEST_P(ScanFaultTest, RunsOnAndMeasuresTheNextGoodFrame) {
    const FaultCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    form = createForm();
    ASSERT_EQ(boxes_.texts(), QStringList()) << "start-up";
    // Nothing arms block 2, so Edit4 always ends with block 1's measure.
    settings.trainby = 100;
    form->CheckBox3->setChecked(true);

    // A good tick first: block 1's reference holds a known picture. Until a camera has delivered
    // there is nothing to measure.
    if (c.frames == Frames::Written)
        writeFrame(scene());
    tick();
    for (const QDeadlineTimer deadline(CameraWaitMs);
         lastMeasured_.isNull() && c.frames == Frames::FromCamera && !deadline.hasExpired();)
        tick();
    ASSERT_FALSE(lastMeasured_.isNull()) << "the first tick measured nothing";
    ASSERT_EQ(boxes_.texts(), QStringList());

    c.inflict(*this);
    const QByteArray brokenFrame = readFile(QStringLiteral("train.bmp"));
    for (int i = 0; i < FaultTicks; ++i)
        tick();
    if (c.frozen) {
        EXPECT_EQ(readFile(QStringLiteral("train.bmp")), brokenFrame);
        EXPECT_EQ(form->Edit4->text(), QStringLiteral("0%"));
    }
    if (c.box) {
        EXPECT_FALSE(boxes_.boxes.empty()) << "the fault went unreported";
        for (const QString& text : boxes_.texts())
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.box))) << text.toStdString();
    } else {
        EXPECT_EQ(boxes_.texts(), QStringList());
    }
    EXPECT_LE(maxOpenBoxes_, 1) << "a box opened while another was waiting";

    if (c.mend)
        c.mend(*this);
    const size_t boxesBefore = boxes_.boxes.size();
    const QImage before = lastMeasured_;
    if (c.frames == Frames::Written)
        writeFrame(scene(10));
    const QByteArray stale = readFile(QStringLiteral("train.bmp"));
    bool measured = false;
    for (const QDeadlineTimer deadline(CameraWaitMs); !measured && !deadline.hasExpired();) {
        tick();
        measured = readFile(QStringLiteral("train.bmp")) != stale || c.frames == Frames::Written;
    }
    ASSERT_TRUE(measured) << "no new frame came after the fault was over";
    const QImage now = platform::loadBitmap(framePath());
    EXPECT_EQ(form->Edit4->text(),
              QString::number(blockScore(now, before, blok1x, blok1y)) +
                  QLatin1Char('%'));
    EXPECT_EQ(boxes_.boxes.size(), boxesBefore) << boxes_.texts().join(u'\n').toStdString();

    // Still running as before.
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_TRUE(form->CheckBox3->isChecked());
    clock_.set(QDateTime(QDate(2026, 6, 15), QTime(12, 30, 0)));
    form->clockTick();
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("15-06-2026  12:30:00"));
    // Failed saves leave nothing behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("tijden.txt"), QStringLiteral("train.bmp")}));
    if (c.check)
        c.check(*this);
}

#if defined(Q_OS_UNIX)
// Lets no file grow past `bytes`, as a full disk would; a write beyond fails instead of
// raising a signal.
void limitFileSize(rlim_t bytes) {
    static rlimit original{};
    static bool saved = false;
    if (!saved) {
        getrlimit(RLIMIT_FSIZE, &original);
        saved = true;
    }
    std::signal(SIGXFSZ, bytes == RLIM_INFINITY ? SIG_DFL : SIG_IGN);
    rlimit limit = original;
    if (bytes != RLIM_INFINITY)
        limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}
#endif

const std::vector<std::pair<QString, QImage>> replay{
    {QStringLiteral("a1.png"), scene()},   {QStringLiteral("a2.png"), scene(10)},
    {QStringLiteral("a3.png"), scene(20)}, {QStringLiteral("a4.png"), scene(30)},
    {QStringLiteral("a5.png"), scene(40)}, {QStringLiteral("a6.png"), scene(50)},
};

const FaultCase cases[] = {
    {"FrameFileDeleted",
     Frames::Written,
     {},
     [](ScanFaultTest& t) { ASSERT_TRUE(QFile::remove(t.framePath())); },
     {},
     "Cannot open file"},
    {"FrameFileTruncatedToTenBytes",
     Frames::Written,
     {},
     [](ScanFaultTest& t) { ASSERT_TRUE(QFile::resize(t.framePath(), 10)); },
     {},
     "damaged"},
    {"FrameFileOfRandomBytes",
     Frames::Written,
     {},
     [](ScanFaultTest& t) { t.writeFile("train.bmp", "PK" + randomBytes(4096, 1)); },
     {},
     "Bitmap image is not valid"},
    {"FrameFileClaimsSixtyThousandSquared",
     Frames::Written,
     {},
     [](ScanFaultTest& t) { t.writeFile("train.bmp", hugeHeader()); },
     {},
     "60000 × 60000"},

    // Tests run as root here, and root writes into a read-only folder all the same. A folder
    // standing where the frame belongs stops the save for anyone: the frame can be neither
    // written nor read.
    {"FramePathTakenByAFolder", Frames::FromCamera,
     [](ScanFaultTest& t) { capture::setDriverSource(t.cameraFolder(replay)); },
     [](ScanFaultTest& t) {
         ASSERT_TRUE(QFile::remove(t.framePath()));
         ASSERT_TRUE(QDir().mkdir(t.framePath()));
     },
     [](ScanFaultTest& t) { ASSERT_TRUE(QDir().rmdir(t.framePath())); }, "Cannot open file"},
#if defined(Q_OS_UNIX)
    // No room to save: every write fails, also root's. The last frame stays and reads as a
    // frozen picture.
    {"FrameCannotBeSaved", Frames::FromCamera,
     [](ScanFaultTest& t) { capture::setDriverSource(t.cameraFolder(replay)); },
     [](ScanFaultTest&) { limitFileSize(0); }, [](ScanFaultTest&) { limitFileSize(RLIM_INFINITY); },
     nullptr, true},
#endif

    {"PipelineEndsAfterThreeFrames",
     Frames::FromCamera,
     [](ScanFaultTest&) {
         capture::setDriverSource(QStringLiteral(
             "gst:videotestsrc pattern=snow num-buffers=3 ! video/x-raw,width=320,height=240"));
     },
     [](ScanFaultTest& t) {
         // It ends by itself: the grab after its last frame fails and the picture freezes.
         for (int i = 0; i < 10; ++i) {
             const QByteArray before = t.readFile("train.bmp");
             t.tick();
             if (t.readFile("train.bmp") == before)
                 return;
         }
         FAIL() << "the pipeline never ended";
     },
     {},
     nullptr},
    {"FolderCameraEmptied", Frames::FromCamera,
     [](ScanFaultTest& t) { capture::setDriverSource(t.cameraFolder(replay)); },
     [](ScanFaultTest& t) {
         for (const QString& name : QDir(t.dataPath("camera")).entryList(QDir::Files))
             ASSERT_TRUE(QFile::remove(QDir(t.dataPath("camera")).filePath(name)));
     },
     [](ScanFaultTest& t) {
         t.cameraFolder({{QStringLiteral("b1.png"), scene(10)}});
     },
     nullptr, true},
    // A camera unplugged before the start: the frame file still holds an earlier run's frame.
    // Plugged in again, it comes back as a replay folder.
    {"CameraDeviceMissing", Frames::FromCamera,
     [](ScanFaultTest& t) {
         t.writeFrame(scene());
         capture::setDriverSource(QStringLiteral("/dev/video-spoorwacht-absent"));
     },
     [](ScanFaultTest&) {},
     [](ScanFaultTest& t) {
         capture::setDriverSource(t.cameraFolder({{QStringLiteral("c1.png"), scene(10)}}));
     },
     nullptr, true},

    {"TimetableOf100000Lines",
     Frames::Written,
     [](ScanFaultTest& t) {
         QByteArray text;
         for (int i = 0; i < 100000; ++i)
             text += QStringLiteral("%1:%2 trein %3\n")
                         .arg(i % 1440 / 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(i)
                         .toLatin1();
         t.writeTimetable(text);
     },
     [](ScanFaultTest&) {},
     {},
     nullptr,
     false,
     [](ScanFaultTest& t) {
         EXPECT_EQ(t.form->ListBox1->count(), 100000);
         EXPECT_GE(tijden.size(), size_t(100000));
         // Line 720 reads 12:00 and a name, which sorts after 12:00.
         EXPECT_EQ(nexttrain, 721);
         EXPECT_EQ(t.form->Edit5->text(), QStringLiteral("Trein van 12:00 trein 720"));
     }},
    {"TimetableOfRandomBytes",
     Frames::Written,
     [](ScanFaultTest& t) { t.writeTimetable(randomBytes(65536, 2, 1)); },
     [](ScanFaultTest&) {},
     {},
     nullptr,
     false,
     [](ScanFaultTest& t) {
         EXPECT_EQ(t.form->ListBox1->count(), lineCount(randomBytes(65536, 2, 1)));
         EXPECT_GT(t.form->ListBox1->count(), 100);
     }},
    {"TimetableWithNulBytes",
     Frames::Written,
     [](ScanFaultTest& t) {
         const char text[] = "08:00\n13:00\n14:\0"
                             "00\n15:00\n";
         t.writeTimetable(QByteArray(text, sizeof text - 1));
     },
     [](ScanFaultTest&) {},
     {},
     nullptr,
     false,
     [](ScanFaultTest& t) {
         EXPECT_EQ(t.form->ListBox1->count(), 3);
         EXPECT_EQ(t.form->ListBox1->item(2)->text(), QStringLiteral("14:"));
         EXPECT_EQ(t.form->Edit5->text(), QStringLiteral("Trein van 13:00"));
     }},

    // "OK" with text in a field stops at that field; "Apply" likewise; the scan goes on
    // meanwhile, also while the error box waits.
    {"SettingsFieldsHoldingText",
     Frames::Written,
     {},
     [](ScanFaultTest& t) {
         bool acted = false;
         QTimer::singleShot(0, [&] {
             auto* dialog = dynamic_cast<TForm2*>(QApplication::activeModalWidget());
             if (!dialog)
                 return;
             acted = true;
             dialog->SpinEdit1->setText(QStringLiteral("200"));
             dialog->SpinEdit2->setText(QStringLiteral("geel"));
             dialog->Button2->click();
             EXPECT_TRUE(dialog->isVisible()) << "a failed OK leaves the dialog open";
             dialog->SpinEdit2->setText(QStringLiteral("250"));
             dialog->SpinEdit7->setText(QStringLiteral("1e3"));
             dialog->Button3->click();
             dialog->SpinEdit7->setText(QString());
             dialog->Button2->click();
             dialog->Button1->click();
         });
         t.form->t(nullptr);
         EXPECT_TRUE(acted) << "the settings dialog never opened";
         EXPECT_EQ(t.boxes_.boxes.size(), 3u);
     },
     {},
     "is not a valid integer value",
     false,
     [](ScanFaultTest&) {
         EXPECT_EQ(settings.redmin, 200);
         EXPECT_EQ(settings.redmax, 250);
         EXPECT_EQ(settings.trainby, 100);
     }},
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, ScanFaultTest, ::testing::ValuesIn(cases), testsupport::RowName());

} // namespace
