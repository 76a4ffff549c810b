// The passage record and the pictures as the running program writes them.
#include "support/PassageTest.h"

#include "app/Wiring.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "record/PassageKeeper.h"
#include "record/PassageRecord.h"
#include "support/RowName.h"
#include "timetable/Timetable.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

using namespace testsupport;

namespace {

const QString VersionPanel = QStringLiteral("versie 1.4   22-9-2000");

class PassageKeeperTest : public PassageTest {
protected:
    QStringList memoLines(TForm1& form) const {
        return form.Memo1->toPlainText().split(QLatin1Char('\n'));
    }
    // "kwam om 12:00:05" -> "12:00:05"
    static QString loggedTime(const QString& line) { return line.section(QLatin1Char(' '), -1); }
    static QString loggedLabel(const QString& line) {
        return line.left(line.lastIndexOf(QStringLiteral(" kwam om ")));
    }
    QImage picture(const QString& relative) const {
        QImageReader reader(dataPath(relative));
        EXPECT_EQ(reader.format(), "jpeg") << relative.toStdString();
        return reader.read();
    }
    static void waitForPictures(TForm1& form) { form.wiring().keeper().waitForWorkers(); }
};

// The demo camera, its pictures straight from the grab: two trains, each a row that says what
// its log line says.
struct DemoCase {
    const char* name;
    QByteArray timetable;
    QStringList trains, planned;
};
void PrintTo(const DemoCase& c, std::ostream* os) {
    *os << c.name;
}

class DemoPassagesTest : public PassageKeeperTest,
                         public ::testing::WithParamInterface<DemoCase> {};

TEST_P(DemoPassagesTest, TwoTrainsTwoRows) {
    if (!GetParam().timetable.isNull())
        writeTimetable(GetParam().timetable);
    capture::setDriverSource(QStringLiteral("demo"));
    auto form = createForm();
    boxes_.boxes.clear(); // without a timetable the start-up reports the missing file
    form->CheckBox3->setChecked(true);
    for (int second = 0; second < 2 * 45; ++second) {
        clock_.advance(1);
        form->clockTick();
        form->scanTick();
    }
    EXPECT_TRUE(boxes_.boxes.empty());

    const QStringList lines = memoLines(*form);
    ASSERT_EQ(lines.size(), 3);
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 3);
    for (int train = 1; train <= 2; ++train) {
        SCOPED_TRACE(train);
        const QStringList& row = rows[train];
        ASSERT_EQ(row.size(), 9);
        EXPECT_EQ(row[0], "2026-06-15");
        EXPECT_EQ(row[1], loggedTime(lines[train]));
        EXPECT_EQ(row[2], loggedLabel(lines[train]));
        EXPECT_EQ(row[2], GetParam().trains[train - 1]);
        EXPECT_EQ(row[3], GetParam().planned[train - 1]);
        const QString delay =
            row[3].isEmpty()
                ? QString()
                : QString::number(record::delayMinutes(QTime::fromString(row[3], u"HH:mm"),
                                                       QTime::fromString(row[1], u"HH:mm:ss")));
        EXPECT_EQ(row[4], delay);
        // From the tick the train reached block 2: the demo train covers it for about ten
        // seconds.
        bool whole = false;
        EXPECT_GE(row[5].toInt(&whole), 5);
        EXPECT_LE(row[5].toInt(), 15);
        EXPECT_TRUE(whole) << row[5].toStdString();
        EXPECT_EQ(row[6], QStringLiteral("passages/2026-06-15/%1.jpg")
                              .arg(QString(row[1]).replace(QLatin1Char(':'), QLatin1Char('-'))));
        EXPECT_EQ(picture(row[6]).size(), QSize(320, 240));
        // The direction and the seconds in view are steady detection's alone.
        EXPECT_EQ(row[7], "");
        EXPECT_EQ(row[8], "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timetables, DemoPassagesTest,
    ::testing::Values(DemoCase{"WithTimetable",
                               "11:59\n12:01\n12:02\n",
                               {"Trein van 12:01", "Trein van 12:02"},
                               {"12:01", "12:02"}},
                      // No file: the label is the field's own text, then stays so.
                      DemoCase{"WithoutTimetable", QByteArray(), {"Edit5", "Edit5"}, {"", ""}}),
    RowName());

TEST_F(PassageKeeperTest, ALabelWithACommaAQuoteAndALatin1Name) {
    writeTimetable("12:01 Z\xFCrich, \"IC 2\"\n");
    auto form = watchingForm();
    drivePassage(*form);

    const QString label = QString::fromUtf8("Trein van 12:01 Zürich, \"IC 2\"");
    ASSERT_EQ(memoLines(*form).size(), 2);
    EXPECT_EQ(loggedLabel(memoLines(*form)[1]), label);
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][2], label);
    EXPECT_EQ(rows[1][3], "12:01");
    EXPECT_EQ(rows[1][4], "-1");
    // As it lies in the file: UTF-8, quoted, its quotes doubled.
    EXPECT_TRUE(
        readFile("passages.csv").contains("\"Trein van 12:01 Z\xC3\xBCrich, \"\"IC 2\"\"\""));
}

// When the passage comes, relative to the line that was expected.
struct TimingCase {
    const char* name;
    QDateTime start; // when the program starts and chooses the expected train
    QByteArray timetable;
    QDateTime watchFrom; // when the train comes into sight
    QString typedLabel;  // typed over the field before the train, if any
    QString date, planned, delay;
};
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

class PassageTimingTest : public PassageKeeperTest,
                          public ::testing::WithParamInterface<TimingCase> {};

TEST_P(PassageTimingTest, PlannedAndDelay) {
    const TimingCase& c = GetParam();
    clock_.set(c.start);
    writeTimetable(c.timetable);
    auto form = createForm();
    clock_.set(c.watchFrom);
    form->CheckBox3->setChecked(true);
    tick(*form, emptyScene());
    form->CheckBox3->setChecked(false);
    form->CheckBox3->setChecked(true);
    tick(*form, frontInBlock1());
    tick(*form, trainInBothBlocks());
    if (!c.typedLabel.isEmpty())
        form->Edit5->setText(c.typedLabel);
    writeFrame(emptyScene());
    clock_.advance(1);
    form->scanTick();

    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0], c.date);
    EXPECT_EQ(rows[1][3], c.planned);
    EXPECT_EQ(rows[1][4], c.delay);
    // From the tick the train reached block 2 (one after the arming) to the passage.
    EXPECT_EQ(rows[1][5], "1");
}

const QDate Day(2026, 6, 15);

INSTANTIATE_TEST_SUITE_P(
    Cases, PassageTimingTest,
    ::testing::Values(TimingCase{"LateAcrossMidnight", QDateTime(Day, QTime(23, 57)), "23:58\n",
                                 QDateTime(Day.addDays(1), QTime(0, 2, 58)), "", "2026-06-16",
                                 "23:58", "5"},
                      TimingCase{"OnTime", QDateTime(Day, QTime(12, 0)), "12:01 Zwolle\n",
                                 QDateTime(Day, QTime(12, 1, 0)), "", "2026-06-15", "12:01", "0"},
                      TimingCase{"LabelTypedOver", QDateTime(Day, QTime(12, 0)), "12:01\n",
                                 QDateTime(Day, QTime(12, 1, 0)), "Sprinter", "2026-06-15", "", ""},
                      TimingCase{"LineWithoutATime", QDateTime(Day, QTime(12, 0)), "Sprinter\n",
                                 QDateTime(Day, QTime(12, 1, 0)), "", "2026-06-15", "", ""}),
    RowName());

TEST_F(PassageKeeperTest, TimeHasColonsWhateverTheLocaleAndThePlannedTimeItsSeparator) {
    // Finnish writes times as 12.01.
    platform::setLocale(QLocale(QLocale::Finnish, QLocale::Finland));
    writeTimetable("12.01\n");
    auto form = watchingForm();
    drivePassage(*form);
    ASSERT_EQ(memoLines(*form).size(), 2);
    EXPECT_EQ(loggedTime(memoLines(*form)[1]), "12.00.04");
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][1], "12:00:04");
    EXPECT_EQ(rows[1][3], "12:01");
    EXPECT_EQ(rows[1][4], "-1");
}

TEST_F(PassageKeeperTest, AnExistingRecordIsAddedToWithoutASecondHeader) {
    const QByteArray before = "\xEF\xBB\xBF"
                              "date,time,train,planned,delay_min,block2_s,picture\r\n"
                              "2026-06-14,18:30:02,Trein van 18:30,18:30,0,9,\r\n";
    writeFile("passages.csv", before);
    writeTimetable("12:01\n12:02\n");
    auto form = watchingForm();
    drivePassage(*form);
    drivePassage(*form);

    EXPECT_TRUE(readFile("passages.csv").startsWith(before));
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2][2], "Trein van 12:01");
    EXPECT_EQ(rows[3][2], "Trein van 12:02");
    EXPECT_EQ(readFile("passages.csv").count("date,time"), 1);
}

// A record that can't be written costs the passage nothing else: the log line, the detector's
// state and the expected train all go on, no box opens, and the status bar says why until a row
// is written again.
struct UnwritableCase {
    const char* name;
    std::function<void(const QString& path)> block;
    QString reason;
};
void PrintTo(const UnwritableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnwritableRecordTest : public PassageKeeperTest,
                             public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableRecordTest, ThePassageGoesOnAndTheStatusBarSaysWhy) {
    const QString path = dataPath("passages.csv");
    GetParam().block(path);
    writeTimetable("12:01\n12:02\n");
    auto form = watchingForm();
    drivePassage(*form);

    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join('\n').toStdString();
    ASSERT_EQ(memoLines(*form).size(), 2);
    EXPECT_EQ(nexttrain, 2);
    EXPECT_FALSE(form->CheckBox2->isChecked());
    EXPECT_EQ(inblok2, detect::False);
    EXPECT_EQ(form->StatusBar1->panelText(TForm1::NoticePanel), "record: " + GetParam().reason);
    // The clock keeps its panel.
    EXPECT_EQ(form->StatusBar1->panelText(0).left(10), "15-06-2026");

    // The notice stays until a row is written again; the next passage tries again.
    tick(*form, emptyScene());
    EXPECT_FALSE(form->StatusBar1->notice(TForm1::NoticePanel).isEmpty());
    QFile::remove(path);
    QDir(path).removeRecursively();
    drivePassage(*form);
    EXPECT_EQ(form->StatusBar1->panelText(TForm1::NoticePanel), VersionPanel);
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][2], "Trein van 12:02");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UnwritableRecordTest,
    ::testing::Values(UnwritableCase{"FolderInItsPlace",
                                     [](const QString& p) { QDir().mkpath(p + "/inside"); },
                                     qt_error_string(EISDIR)},
                      // Every write to /dev/full fails as on a full disk.
                      UnwritableCase{"FullDisk",
                                     [](const QString& p) { QFile::link("/dev/full", p); },
                                     qt_error_string(ENOSPC)}),
    RowName());

TEST_F(PassageKeeperTest, ThePictureIsTheFullFrameThatArmedBlockTwo) {
    auto form = watchingForm();
    drivePassage(*form);
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][6], "passages/2026-06-15/12-00-04.jpg");
    const QImage shot = picture(rows[1][6]);
    ASSERT_EQ(shot.size(), QSize(320, 240));

    // Where the arming frame and the passage's own frame differ, and where they don't.
    const QImage armed = frontInBlock1(), passage = emptyScene();
    // Away from the train's edges, where JPEG blurs colours.
    for (QPoint at : {QPoint(105, 130), QPoint(104, 150), QPoint(60, 200), QPoint(250, 30)}) {
        SCOPED_TRACE(at.x());
        const QColor want = armed.pixelColor(at), got = shot.pixelColor(at);
        EXPECT_NEAR(got.red(), want.red(), 12);
        EXPECT_NEAR(got.green(), want.green(), 12);
        EXPECT_NEAR(got.blue(), want.blue(), 12);
    }
    EXPECT_GT(std::abs(shot.pixelColor(105, 130).blue() - passage.pixelColor(105, 130).blue()), 30);
    // Nothing but the picture in the day folder: no file left from writing it.
    EXPECT_EQ(QDir(dataPath("passages/2026-06-15"))
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"12-00-04.jpg"}));
}

TEST_F(PassageKeeperTest, ASecondPassageInTheSameSecondGetsASuffix) {
    auto form = watchingForm();
    drivePassage(*form);
    tick(*form, frontInBlock1());
    tick(*form, trainInBothBlocks());
    clock_.advance(-2);
    writeFrame(emptyScene());
    form->scanTick();

    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][6], "passages/2026-06-15/12-00-04.jpg");
    EXPECT_EQ(rows[2][1], "12:00:04");
    EXPECT_EQ(rows[2][6], "passages/2026-06-15/12-00-04-2.jpg");
    EXPECT_FALSE(picture(rows[2][6]).isNull());
}

TEST_F(PassageKeeperTest, AFailedPictureLeavesItsColumnEmptyAndTheRowWritten) {
    // A file where the day's folder would go.
    QDir().mkpath(dataPath("passages"));
    writeFile("passages/2026-06-15", "not a folder");
    writeTimetable("12:01\n");
    auto form = watchingForm();
    drivePassage(*form);

    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join('\n').toStdString();
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][6], "");
    EXPECT_TRUE(form->StatusBar1->notice(TForm1::NoticePanel).startsWith("picture: "));

    QFile::remove(dataPath("passages/2026-06-15"));
    drivePassage(*form);
    EXPECT_EQ(recordRows().value(2).value(6), "passages/2026-06-15/12-00-07.jpg");
    EXPECT_EQ(form->StatusBar1->panelText(TForm1::NoticePanel), VersionPanel);
}

// Block 2 unticked without a passage (scan ticked again): that arming's picture and time are not
// the next train's.
TEST_F(PassageKeeperTest, AnArmingThatEndsWithoutAPassageIsForgotten) {
    auto form = watchingForm();
    tick(*form, frontInBlock1());
    tick(*form, trainInBothBlocks());
    form->CheckBox3->setChecked(false);
    form->CheckBox3->setChecked(true);
    // Armed by hand, the train leaves: a passage with nothing known of its arming.
    form->CheckBox2->setChecked(true);
    inblok2 = detect::True;
    tick(*form, emptyScene());

    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][5], "");
    EXPECT_EQ(rows[1][6], "");
}

} // namespace
