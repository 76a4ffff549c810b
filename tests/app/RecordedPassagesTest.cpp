// The passage record and the pictures as the running program writes them.
#include "support/PassageTest.h"

#include "app/Wiring.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "record/PassageKeeper.h"
#include "record/PassageRecord.h"
#include "record/RecordReader.h"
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
        ASSERT_EQ(row.size(), 13);
        EXPECT_EQ(row[0], "2026-06-15");
        EXPECT_EQ(row[1], loggedTime(lines[train]));
        EXPECT_EQ(row[2], loggedLabel(lines[train]));
        EXPECT_EQ(row[2], GetParam().trains[train - 1]);
        EXPECT_EQ(row[3], GetParam().planned[train - 1]);
        // The demo's trains come in the day, far from midnight.
        const auto minuteOf = [](QTime t) { return t.hour() * 60 + t.minute(); };
        const QString delay =
            row[3].isEmpty() ? QString()
                             : QString::number(minuteOf(QTime::fromString(row[1], u"HH:mm:ss")) -
                                               minuteOf(QTime::fromString(row[3], u"HH:mm")));
        EXPECT_EQ(row[4], delay);
        EXPECT_EQ(row[9], row[3].isEmpty() ? "extra" : "matched");
        // From the tick the train reached block 2: the demo train covers it for about ten
        // seconds.
        bool whole = false;
        EXPECT_GE(row[5].toInt(&whole), 5);
        EXPECT_LE(row[5].toInt(), 15);
        EXPECT_TRUE(whole) << row[5].toStdString();
        EXPECT_EQ(row[6], QStringLiteral("passages/2026-06-15/%1.jpg")
                              .arg(QString(row[1]).replace(QLatin1Char(':'), QLatin1Char('-'))));
        EXPECT_EQ(picture(row[6]).size(), QSize(320, 240));
        // The direction, the seconds in view, speed and length are steady detection's alone.
        EXPECT_EQ(row[7], "");
        EXPECT_EQ(row[8], "");
        EXPECT_EQ(row[10], "");
        EXPECT_EQ(row[11], "");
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
                      // A typed label is the train of the line its time matches all the same.
                      TimingCase{"LabelTypedOver", QDateTime(Day, QTime(12, 0)), "12:01\n",
                                 QDateTime(Day, QTime(12, 1, 0)), "Sprinter", "2026-06-15", "12:01",
                                 "0"},
                      TimingCase{"TooFarFromTheLine", QDateTime(Day, QTime(12, 0)), "12:30\n",
                                 QDateTime(Day, QTime(12, 1, 0)), "", "2026-06-15", "", ""},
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

// A record begun by an earlier version keeps its header and its rows; the new rows come after
// them with every column, and the record reads back whole.
struct EarlierRecordCase {
    const char* name;
    QByteArray before;
};
void PrintTo(const EarlierRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class EarlierRecordTest : public PassageKeeperTest,
                          public ::testing::WithParamInterface<EarlierRecordCase> {};

TEST_P(EarlierRecordTest, IsAddedToWithoutASecondHeader) {
    const QByteArray& before = GetParam().before;
    writeFile("passages.csv", before);
    writeTimetable("12:01\n12:02\n");
    auto form = watchingForm();
    drivePassage(*form);
    drivePassage(*form);

    EXPECT_TRUE(readFile("passages.csv").startsWith(before));
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2].size(), 13);
    EXPECT_EQ(rows[2][2], "Trein van 12:01");
    EXPECT_EQ(rows[3][2], "Trein van 12:02");
    EXPECT_EQ(rows[3][9], "matched");
    EXPECT_EQ(readFile("passages.csv").count("date,time"), 1);

    const record::RecordContents read = record::readRecord(dataPath("passages.csv"));
    EXPECT_EQ(read.skipped, 0);
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_EQ(read.rows[0].train, "Trein van 18:30");
    EXPECT_EQ(read.rows[2].kind, record::RowKind::Matched);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, EarlierRecordTest,
    ::testing::Values(
        EarlierRecordCase{"SevenColumns", "\xEF\xBB\xBF"
                                          "date,time,train,planned,delay_min,block2_s,picture\r\n"
                                          "2026-06-14,18:30:02,Trein van 18:30,18:30,0,9,\r\n"},
        EarlierRecordCase{"NineColumns",
                          "\xEF\xBB\xBF"
                          "date,time,train,planned,delay_min,block2_s,picture,"
                          "direction,seen_s\r\n"
                          "2026-06-14,18:30:02,Trein van 18:30,18:30,0,9,,1\xE2\x86\x92"
                          "2,6\r\n"},
        EarlierRecordCase{"TwelveColumns",
                          "\xEF\xBB\xBF"
                          "date,time,train,planned,delay_min,block2_s,picture,"
                          "direction,seen_s,kind,speed_kmh,length_m\r\n"
                          "2026-06-14,18:30:02,Trein van 18:30,18:30,0,9,,1\xE2\x86\x92"
                          "2,6,matched,88,120\r\n"}),
    RowName());

} // namespace
