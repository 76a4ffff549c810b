/*
 * Checks that passage rows written as CSV read back whole, and that damaged or hand-edited input
 * costs no more than the rows it touches. Byte strings go straight to record::parseRecord, most of
 * them from a table of cases, while a fixture with a temporary folder sends real files through
 * record::readRecord, some of them extended by platform::CsvAppender. Both give a RecordContents
 * with the rows, the count and lines of the skipped ones, and an error text. The last tests go
 * below the files to rowFields, rowFromFields and directionFromText, which convert between a
 * PassageRow and its text. Where a test writes a file itself, it has to close it before the reader
 * opens the same path.
 */
#include "record/RecordReader.h"
#include "platform/CsvAppender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A plain pointer, so it can be joined to a header once one side is a QByteArray; that is why the
// cases write Bom + QByteArray(Header7) and not Bom + Header7.
const char* const Bom = "\xEF\xBB\xBF";
// The two longer headers begin with these same seven columns, so a column has the same place in
// all three.
const char* const Header7 = "date,time,train,planned,delay_min,block2_s,picture\r\n";
const char* const Header9 =
    "date,time,train,planned,delay_min,block2_s,picture,direction,seen_s\r\n";
const char* const Header12 = "date,time,train,planned,delay_min,block2_s,picture,direction,"
                             "seen_s,kind,speed_kmh,length_m\r\n";

// A row as its first twelve fields joined with "|", to compare at a glance (the whole train's
// picture, the last, has a case of its own).
QString joined(const record::PassageRow& row) {
    // rowFields gives thirteen fields, so twelve remain with eleven bars between them. A
    // seven-field row with a picture therefore ends in five bars, for direction, seen_s, kind,
    // speed_kmh and length_m.
    return record::rowFields(row).mid(0, 12).join(QLatin1Char('|'));
}

struct ReadCase {
    // Becomes part of the test's name through the lambda at the end of the table, so GoogleTest
    // needs it to be unique and made of letters, digits or underscores.
    const char* name;
    QByteArray csv;
    std::vector<const char*> rows; // as joined()
    // Line numbers counted from 1, the header included. The size of the list is also the expected
    // count of skipped rows, so a case must not hold more damaged rows than
    // record::SkippedLinesKept.
    std::vector<int> skippedLines;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. A failing case is then shown by its name and not by its raw content.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsWhatItCanAndCountsTheRest) {
    const ReadCase& c = GetParam();
    const record::RecordContents contents = record::parseRecord(c.csv);
    // Bytes handed over directly count as found even when there are none, as in EmptyFile.
    EXPECT_TRUE(contents.found);
    EXPECT_TRUE(contents.error.isEmpty());
    std::vector<QString> rows;
    for (const record::PassageRow& row : contents.rows)
        rows.push_back(joined(row));
    // Some expected texts hold an arrow or an accented letter, so they go through fromUtf8 before
    // they are compared.
    std::vector<QString> expected;
    for (const char* row : c.rows)
        expected.push_back(QString::fromUtf8(row));
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(contents.skipped, int(c.skippedLines.size()));
    EXPECT_EQ(contents.skippedLines, c.skippedLines);
}

// The size comes from the literal itself, without a search for a closing zero byte. On literals
// that stand side by side the suffix at the end covers the whole joined text, so a case needs it
// once.
QByteArray operator""_b(const char* text, size_t size) {
    return QByteArray(text, qsizetype(size));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadTest,
    ::testing::Values(
        ReadCase{
            "TodaysFile",
            Bom + QByteArray(Header7) +
                "2026-06-15,14:07:33,Trein van 14:05,14:05,2,9,passages/2026-06-15/14-07-33.jpg\r\n"
                "2026-06-15,14:20:01,Edit5,,,,\r\n"_b,
            {"2026-06-15|14:07:33|Trein van 14:05|14:05|2|9|passages/2026-06-15/14-07-33.jpg|||||",
             "2026-06-15|14:20:01|Edit5|||||||||"},
            {}},
        ReadCase{"TheSteadyDetectorsColumns",
                 Bom + QByteArray(Header9) +
                     "2026-06-15,14:07:33,Trein van 14:05,14:05,2,,p.jpg,2\xE2\x86\x92"
                     "1,3.5\r\n"_b,
                 {"2026-06-15|14:07:33|Trein van 14:05|14:05|2||p.jpg|2\u21921|3.5|||"},
                 {}},
        ReadCase{"AllColumns",
                 Bom + QByteArray(Header12) +
                     "2026-06-15,07:00:40,Trein van 07:00,07:00,0,,,1\xE2\x86\x92"
                     "2,6,matched,90,150\r\n"
                     "2026-06-15,,Trein van 10:00,10:00,,,,,,not seen,,\r\n"
                     "2026-06-15,09:15:30,Trein van 09:30,,,,,,,extra,,\r\n"_b,
                 {"2026-06-15|07:00:40|Trein van 07:00|07:00|0|||1\u21922|6|matched|90|150",
                  "2026-06-15||Trein van 10:00|10:00||||||not seen||",
                  "2026-06-15|09:15:30|Trein van 09:30|||||||extra||"},
                 {}},
        // A newer version adds its rows after the header an older one wrote, and back.
        ReadCase{"NewRowsUnderAnOldHeader",
                 Bom + QByteArray(Header7) +
                     "2026-06-14,08:00:00,Trein van 08:00,08:00,0,5,\r\n"
                     "2026-06-15,08:01:00,Trein van 08:00,08:00,1,,,1>2,4\r\n"
                     "2026-06-15,08:31:00,Trein van 08:30,08:30,1,,,,,matched,,\r\n"_b,
                 {"2026-06-14|08:00:00|Trein van 08:00|08:00|0|5||||||",
                  "2026-06-15|08:01:00|Trein van 08:00|08:00|1|||1\u21922|4|||",
                  "2026-06-15|08:31:00|Trein van 08:30|08:30|1|||||matched||"},
                 {}},
        ReadCase{"OldRowsUnderANewHeader",
                 Bom + QByteArray(Header12) + "2026-06-15,08:01:00,Trein van 08:00,08:00,1,,\r\n"_b,
                 {"2026-06-15|08:01:00|Trein van 08:00|08:00|1|||||||"},
                 {}},
        ReadCase{"NoByteOrderMarkAndLineFeedsOnly",
                 "date,time,train,planned,delay_min,block2_s,picture\n"
                 "2026-06-15,14:07:33,Trein van 14:05,14:05,2,9,\n"
                 "2026-06-15,14:08:00,x,,,,"_b,
                 {"2026-06-15|14:07:33|Trein van 14:05|14:05|2|9||||||",
                  "2026-06-15|14:08:00|x|||||||||"},
                 {}},
        ReadCase{"CarriageReturnsOnly",
                 "date,time,train,planned,delay_min,block2_s,picture\r"
                 "2026-06-15,14:07:33,a,,,,\r\r2026-06-15,14:08:00,b,,,,\r"_b,
                 {"2026-06-15|14:07:33|a|||||||||", "2026-06-15|14:08:00|b|||||||||"},
                 {}},
        ReadCase{"QuotedFields",
                 Bom + QByteArray(Header7) +
                     "2026-06-15,14:07:33,\"IC, \"\"Utrecht\"\"\r\nline two\",,,,\"a,b.jpg\"\r\n"
                     "2026-06-15,14:08:00,Caf\xC3\xA9,,,,\r\n"
                     "2026-06-15,1:00:00,bad,,,,\r\n"_b,
                 {"2026-06-15|14:07:33|IC, \"Utrecht\"\r\nline two||||a,b.jpg|||||",
                  "2026-06-15|14:08:00|Caf\u00e9|||||||||"},
                 {5}},
        // A spreadsheet that saved the columns in another order, with one of its own.
        ReadCase{"ColumnsByTheirNames",
                 "note,time,date,train,kind\r\n"
                 "hello,14:07:33,2026-06-15,Trein van 14:05,extra\r\n"
                 "2026-06-15,14:07:33,Trein van 14:05,,,,\r\n"_b,
                 {"2026-06-15|14:07:33|Trein van 14:05|||||||extra||"},
                 {3}},
        ReadCase{"DamagedRows",
                 Bom + QByteArray(Header12) +
                     "2026-06-15,14:00:00,ok,,,,,,,extra,,\r\n"
                     "2026-06-15,14:01:00,five,fields,only\r\n"
                     "2026-13-01,14:02:00,no such month,,,,,,,extra,,\r\n"
                     "2026-06-15,25:00:00,no such hour,,,,,,,extra,,\r\n"
                     "2026-06-15,,a passage needs a time,,,,,,,matched,,\r\n"
                     "15-06-2026,14:05:00,a date as a spreadsheet writes it,,,,\r\n"
                     "date,time,train,planned,delay_min,block2_s,picture\r\n"
                     "2026-06-15,14:06:00,ok again,,,,\r\n"
                     "2026-06-15,14:07:00,\"a quote left open,,,,\r\n"_b,
                 {"2026-06-15|14:00:00|ok|||||||extra||", "2026-06-15|14:06:00|ok again|||||||||"},
                 {3, 4, 5, 6, 7, 8, 10}},
        ReadCase{"NoHeader",
                 "2026-06-15,14:07:33,Trein van 14:05,14:05,2,9,\r\n"_b,
                 {"2026-06-15|14:07:33|Trein van 14:05|14:05|2|9||||||"},
                 {}},
        ReadCase{"BlankLinesArePassedOver",
                 Bom + QByteArray(Header7) + "\r\n2026-06-15,14:07:33,a,,,,\r\n\r\n"_b,
                 {"2026-06-15|14:07:33|a|||||||||"},
                 {}},
        // Numbers that can't be read are left empty; the row stays.
        ReadCase{"NumbersThatCantBeRead",
                 Bom + QByteArray(Header12) +
                     "2026-06-15,14:07:33,a,14:5,soon,x,,north,1e999,cancelled,fast,-\r\n"_b,
                 {"2026-06-15|14:07:33|a|||||||||"},
                 {}},
        // A quote is text inside a field; one that opens a field and is never closed costs
        // its own row and no other.
        ReadCase{"AQuoteInsideAFieldIsText",
                 QByteArray(Header7) + "2026-06-15,14:00:00,5\" lang,,,,\r\n"_b,
                 {"2026-06-15|14:00:00|5\" lang|||||||||"},
                 {}},
        ReadCase{"AQuoteLeftOpenCostsItsRowAlone",
                 QByteArray(Header7) + "2026-06-15,14:00:00,\"open,,,,\r\n"
                                       "2026-06-15,14:01:00,a,,,,\r\n"
                                       "2026-06-15,14:02:00,b,,,,\r\n"_b,
                 {"2026-06-15|14:01:00|a|||||||||", "2026-06-15|14:02:00|b|||||||||"},
                 {2}},
        ReadCase{"AQuoteThatTookLaterRowsInCostsItsRowAlone",
                 QByteArray(Header7) + "2026-06-15,14:00:00,\"open,,,,\r\n"
                                       "2026-06-15,14:01:00,a,,,,\r\n"
                                       "2026-06-15,14:02:00,\"IC, \"\"Z\"\"\",,,,\r\n"
                                       "2026-06-15,14:03:00,c,,,,\r\n"_b,
                 {"2026-06-15|14:01:00|a|||||||||", "2026-06-15|14:02:00|IC, \"Z\"|||||||||",
                  "2026-06-15|14:03:00|c|||||||||"},
                 {2}},
        ReadCase{"EmptyFile", ""_b, {}, {}},
        ReadCase{"OnlyTheHeader", Bom + QByteArray(Header12), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordReaderTest, KeepsTheLinesOfTheFirstDamagedRowsAndCountsThemAll) {
    QByteArray csv = QByteArray(Header7);
    // One field is too few for a row, and without a quote no two of these lines can be joined into
    // one.
    for (int i = 0; i < 25; ++i)
        csv += "damaged\r\n";
    const record::RecordContents contents = record::parseRecord(csv);
    EXPECT_EQ(contents.skipped, 25);
    // Asserted, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(contents.skippedLines.size(), size_t(record::SkippedLinesKept));
    EXPECT_EQ(contents.skippedLines.front(), 2);
    EXPECT_EQ(contents.skippedLines.back(), 11);
}

TEST(RecordReaderTest, ALabelThatRepeatsIsKeptOnce) {
    QByteArray csv = QByteArray(Header7);
    csv += "2026-06-15,14:07:33,Trein van 14:05,,,,\r\n2026-06-16,14:05:10,Trein van 14:05,,,,\r\n";
    const record::RecordContents contents = record::parseRecord(csv);
    ASSERT_EQ(contents.rows.size(), 2u);
    // isSharedWith compares the buffers, not the characters: two equal labels with memory of their
    // own would fail here.
    EXPECT_TRUE(contents.rows[0].train.isSharedWith(contents.rows[1].train));
}

// GoogleTest builds a new fixture object for each test, so each one starts in an empty folder,
// which QTemporaryDir removes along with the object.
class RecordFileTest : public ::testing::Test {
protected:
    // Names the file without creating it; a test that needs something there makes it first.
    QString path() const { return QDir(dir_.path()).filePath(QStringLiteral("passages.csv")); }
    QTemporaryDir dir_;
};

// What the program writes reads back as it was.
TEST_F(RecordFileTest, RowsWrittenByTheRecordReadBackTheSame) {
    std::vector<record::PassageRow> rows(3);
    // The first twelve fields are all filled. The label has a comma and quotes, which CSV has to
    // quote, and the delay of 0 has to come back as 0 and not as an absent number.
    rows[0] = {QDate(2026, 6, 15),
               QTime(7, 0, 40),
               "Trein van 07:00 IC 3500, \"Utrecht\"",
               QTime(7, 0),
               0,
               9,
               "passages/2026-06-15/07-00-40.jpg",
               record::Direction::OneToTwo,
               6.5,
               record::RowKind::Matched,
               90,
               150};
    // A train that was not seen has no time, and its optional numbers have to come back as nullopt
    // and not as 0.
    rows[1] = {QDate(2026, 6, 15),
               QTime(),
               "Trein van 10:00",
               QTime(10, 0),
               std::nullopt,
               std::nullopt,
               "",
               record::Direction::Unknown,
               std::nullopt,
               record::RowKind::NotSeen,
               std::nullopt,
               std::nullopt};
    // The date is the day of the passage, not of the planned time: from 23:58 on the 15th to 00:03
    // on the 16th is a delay of 5. The label's line feed spreads the row over two lines of the
    // file.
    rows[2] = {QDate(2026, 6, 16),
               QTime(0, 3),
               "Trein van 23:58\nnacht",
               QTime(23, 58),
               5,
               std::nullopt,
               "",
               record::Direction::TwoToOne,
               std::nullopt,
               record::RowKind::Matched,
               std::nullopt,
               std::nullopt};
    platform::CsvAppender csv(path(), record::columnNames());
    for (const record::PassageRow& row : rows)
        ASSERT_TRUE(csv.append(record::rowFields(row)));
    // The appender still exists here, so a row has to be in the file once append returns, not when
    // the appender is destroyed.
    const record::RecordContents contents = record::readRecord(path());
    EXPECT_EQ(contents.skipped, 0);
    EXPECT_EQ(contents.rows, rows);
}

// A missing file and empty input both give no rows and no error; found tells them apart.
TEST_F(RecordFileTest, AFileThatIsNotThereIsNoError) {
    const record::RecordContents contents = record::readRecord(path());
    EXPECT_FALSE(contents.found);
    EXPECT_TRUE(contents.error.isEmpty());
    EXPECT_TRUE(contents.rows.empty());
}

// Here found and error go together: something does stand at the path, but it can't be read as a
// record.
TEST_F(RecordFileTest, AFolderWhereTheFileBelongsIsAnError) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("passages.csv")));
    const record::RecordContents contents = record::readRecord(path());
    EXPECT_TRUE(contents.found);
    EXPECT_FALSE(contents.error.isEmpty());
}

// A hand-typed quote in a label, then a row cut by a power failure, then rows appended: every
// row after the damaged spot reads back.
TEST_F(RecordFileTest, AfterAStrayQuoteAndACutRowEveryLaterRowReadsBack) {
    // The cuts fall inside a quoted label, inside a plain one, after a doubled quote and inside
    // the time. An open quote is the hard case, because it could run on into the rows appended
    // after it.
    for (const char* cut : {"2026-06-15,14:01:00,\"IC 3500, Zw", "2026-06-15,14:01:00,IC 35",
                            "2026-06-15,14:01:00,\"de \"\"B", "2026-06-15,14:0"}) {
        SCOPED_TRACE(cut);
        {
            // The end of this block closes the file and writes out its buffer before the appender
            // opens the same path.
            QFile file(path());
            // Truncate clears what the round before left at this path.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(Bom + QByteArray(Header12) +
                       "2026-06-15,14:00:00,5\" lang,,,,,,,extra,,\r\n");
            file.write(cut);
        }
        platform::CsvAppender csv(path(), record::columnNames());
        std::vector<record::PassageRow> appended;
        for (int i = 0; i < 5; ++i) {
            record::PassageRow row;
            row.date = QDate(2026, 6, 15);
            row.time = QTime(15, i);
            row.train = i % 2 ? QStringLiteral("IC %1, \"Zwolle\"").arg(i) : QStringLiteral("x");
            row.kind = record::RowKind::Extra;
            ASSERT_TRUE(csv.append(record::rowFields(row)));
            appended.push_back(row);
        }
        const record::RecordContents contents = record::readRecord(path());
        ASSERT_EQ(contents.rows.size(), 6u);
        EXPECT_EQ(contents.rows[0].train, "5\" lang");
        EXPECT_EQ(std::vector<record::PassageRow>(contents.rows.begin() + 1, contents.rows.end()),
                  appended);
        // Whichever way the row was cut, it is counted once.
        EXPECT_EQ(contents.skippedLines, std::vector<int>({3}));
    }
}

// A field is kept to a bound, a row beyond its bound is damaged: memory and time stay small
// whatever a hand put into the file.
TEST_F(RecordFileTest, ALongFieldIsCutAndARowBeyondItsBoundSkipped) {
    // The length has to lie above FieldBytesKept and below RowBytesRead, so that this row is
    // shortened and still kept.
    const QByteArray label(100000, 'a');
    // One byte more than a whole row may have. The quotes around it are closed, so its size alone
    // makes the row damaged.
    const QByteArray huge(record::RowBytesRead + 1, 'b');
    const record::RecordContents contents = record::parseRecord(
        QByteArray(Header7) + "2026-06-15,14:00:00," + label + ",,,,\r\n" +
        "2026-06-15,14:01:00,\"" + huge + "\",,,,\r\n" + "2026-06-15,14:02:00,c,,,,\r\n");
    ASSERT_EQ(contents.rows.size(), 2u);
    // The mark U+2026 comes on top of the FieldBytesKept letters and shows that the label was cut.
    EXPECT_EQ(contents.rows[0].train,
              QString(record::FieldBytesKept, QLatin1Char('a')) + QChar(0x2026));
    EXPECT_EQ(contents.rows[1].train, "c");
    EXPECT_EQ(contents.skippedLines, std::vector<int>({3}));
}

// Only a regular file is read: a FIFO (which would wait for a writer for good) and a device
// (which never ends) are refused, before and after opening.
TEST_F(RecordFileTest, OnlyARegularFileIsRead) {
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test rather
    // than fail it.
    ASSERT_EQ(mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    record::RecordContents contents = record::readRecord(path());
    EXPECT_TRUE(contents.found);
    EXPECT_EQ(contents.error, "it is not a regular file");
    // The FIFO has to go first, because a link can't be made under a name that is taken.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::link("/dev/zero", path()));
    contents = record::readRecord(path());
    EXPECT_EQ(contents.error, "it is not a regular file");
    EXPECT_TRUE(contents.rows.empty());
}

// Of a file larger than the bound, the header and the newest rows are read.
TEST_F(RecordFileTest, OfAFileTooLargeTheNewestRowsAreRead) {
    // The mark has 3 bytes and the header 52; ten rows of 31 bytes and ninety of 32 follow: 55 +
    // 310 + 2880 = 3245.
    QByteArray bytes = Bom + QByteArray(Header7);
    // i % 60 keeps the minute valid. Row 60 therefore has the same time as row 0, and the label is
    // what tells them apart.
    for (int i = 0; i < 100; ++i)
        bytes += QStringLiteral("2026-06-15,14:%1:00,row %2,,,,\r\n")
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(i)
                     .toLatin1();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    std::vector<record::PassageRow> rows;
    // In this form the rows go to the function as they are read, and the last argument is the
    // bound in bytes.
    const record::RecordContents contents = record::readRecord(
        path(), [&](record::PassageRow&& row) { rows.push_back(std::move(row)); }, 1000);
    EXPECT_TRUE(contents.error.isEmpty());
    // Reading exactly 1000 of the 3245 bytes would leave out 2245; asking for more than 2000
    // leaves the reader some room in where it starts.
    EXPECT_GT(contents.bytesLeftOut, 2000); // of its 3245 bytes
    // Asserted, since back() below needs a row.
    ASSERT_FALSE(rows.empty());
    // The integer division gives 35, a limit with some room: 1000 bytes hold 31 whole rows of 32
    // bytes.
    EXPECT_LE(rows.size(), 1000u / 28);
    EXPECT_EQ(rows.back().train, "row 99");
    // Counted back from the end, the bound can fall inside a row. The piece that remains of it
    // must not count as a damaged row.
    EXPECT_EQ(contents.skipped, 0);
}

TEST_F(RecordFileTest, ReadingChangesNothing) {
    const QByteArray bytes =
        Bom + QByteArray(Header7) + "2026-06-15,14:07:33,a,,,,\r\nbroken\r\n2026-06-15,14:07:3";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // With read permission alone, a reader that also asked to write would fail to open the file
    // for an ordinary user.
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    // Taken once the writer has closed the file, since a late flush would change the time.
    const QDateTime modified = QFileInfo(path()).lastModified();
    const record::RecordContents contents = record::readRecord(path());
    EXPECT_EQ(contents.rows.size(), 1u);
    EXPECT_EQ(contents.skipped, 2);
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The cut last row still has no line ending: reading does not mend the file.
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(QFileInfo(path()).lastModified(), modified);
}

// ---- A row's fields ----

TEST(PassageRowTest, FieldsInTheirFixedForms) {
    // The order is part of the format: the first seven, nine and twelve names are the three
    // headers at the top.
    EXPECT_EQ(
        record::columnNames(),
        QStringList({"date", "time", "train", "planned", "delay_min", "block2_s", "picture",
                     "direction", "seen_s", "kind", "speed_kmh", "length_m", "train_picture"}));
    // Values chosen for their text: day 5 and hour 9 need a leading zero, 12.25 is written with
    // one decimal as 12.3, and 151.0 loses its decimal. The train's picture is not given, so the
    // last field is empty.
    record::PassageRow row{QDate(2026, 6, 5),
                           QTime(9, 5, 7),
                           "Trein van 09:04",
                           QTime(9, 4),
                           -1,
                           3.6,
                           "p.jpg",
                           record::Direction::TwoToOne,
                           12.25,
                           record::RowKind::Matched,
                           87.4,
                           151.0};
    EXPECT_EQ(record::rowFields(row),
              QStringList({"2026-06-05", "09:05:07", "Trein van 09:04", "09:04", "-1", "3.6",
                           "p.jpg", "2\u21921", "12.3", "matched", "87.4", "151", ""}));
}

// A kill cuts a write between two pages of the file: a row is kept shorter than a page, every
// column at its longest, whatever the label.
TEST(PassageRowTest, ARowFitsInAPageOfTheFile) {
    // The delay is one minute short of a day, 24 * 60 - 1, and "not seen" is longer than "matched"
    // and "extra". The mix is chosen for its length, not as a row that a day would give.
    record::PassageRow row{QDate(2026, 6, 15),
                           QTime(23, 59, 59),
                           "",
                           QTime(23, 59),
                           -1439,
                           99999.5,
                           "passages/2026-06-15/23-59-59-999.jpg",
                           record::Direction::OneToTwo,
                           99999.5,
                           record::RowKind::NotSeen,
                           9999,
                           99999};
    // Three ways for a label to grow in the file: characters of three bytes, quotes that CSV
    // doubles, and a leading = that gets a character put before it, here mixed with characters of
    // four bytes.
    for (const QString& label : {QString(65536, QChar(0x20AC)), QString(65536, QLatin1Char('"')),
                                 QString::fromUtf8("=\xF0\x9F\x9A\x82").repeated(20000)}) {
        row.train = label;
        const QStringList fields = record::rowFields(row);
        // The 2 leaves room for the \r\n that ends a row in the file.
        EXPECT_LT(platform::csvRecord(fields).size() + 2, 4096);
        QString kept = fields[record::TrainColumn];
        if (label.startsWith('='))
            kept.remove(0, 1); // the apostrophe a spreadsheet needs
        // What is kept is the start of the label, without a mark for the cut, unlike a long field
        // cut by the reader.
        EXPECT_TRUE(label.startsWith(kept));
        // A four-byte character takes two QString units, so a cut that does not part them can end
        // one unit early.
        EXPECT_GE(kept.size(), record::TrainCharactersKept - 1);
    }
}

TEST(PassageRowTest, FromTheFieldsTheRecordWasGiven) {
    // All thirteen fields are in the form rowFields writes, so the round trip below can ask for
    // the same text.
    const QStringList fields{"2026-06-15",
                             "14:07:33",
                             "Trein van 14:05",
                             "14:05",
                             "2",
                             "9",
                             "",
                             "1\u21922",
                             "6",
                             "matched",
                             "88",
                             "120",
                             "passages/2026-06-15/14-07-33-train.jpg"};
    const std::optional<record::PassageRow> row = record::rowFromFields(fields);
    ASSERT_TRUE(row);
    EXPECT_EQ(record::rowFields(*row), fields);
    // A row may end after 7, 9 or 12 fields, the lengths of the shorter headers. Eight fits none
    // of them and is refused below.
    EXPECT_TRUE(record::rowFromFields(fields.mid(0, 7)));
    EXPECT_TRUE(record::rowFromFields(fields.mid(0, 9)));
    EXPECT_TRUE(record::rowFromFields(fields.mid(0, 12)));
    EXPECT_EQ(row->trainPicture, fields.last());
    EXPECT_FALSE(record::rowFromFields(fields.mid(0, 8)));
    QStringList badTime = fields;
    // The time of a passage needs its seconds. A bad one costs the whole row, while a bad number
    // leaves its field empty.
    badTime[1] = "14:07";
    EXPECT_FALSE(record::rowFromFields(badTime));
}

struct DirectionCase {
    const char* text;
    record::Direction direction;
};
class DirectionTest : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionTest, IsReadFromItsForms) {
    EXPECT_EQ(record::directionFromText(QString::fromUtf8(GetParam().text)), GetParam().direction);
}

// The block numbers must differ, and between them stands the arrow character, > or ->. The other
// texts here give Unknown rather than an error; 2<1 is not turned round into 1>2.
INSTANTIATE_TEST_SUITE_P(Forms, DirectionTest,
                         ::testing::Values(DirectionCase{"1\u21922", record::Direction::OneToTwo},
                                           DirectionCase{"2\u21921", record::Direction::TwoToOne},
                                           DirectionCase{"1>2", record::Direction::OneToTwo},
                                           DirectionCase{"2>1", record::Direction::TwoToOne},
                                           DirectionCase{"1->2", record::Direction::OneToTwo},
                                           DirectionCase{"2->1", record::Direction::TwoToOne},
                                           DirectionCase{"1>1", record::Direction::Unknown},
                                           DirectionCase{"2<1", record::Direction::Unknown},
                                           DirectionCase{"1-->2", record::Direction::Unknown},
                                           DirectionCase{"12", record::Direction::Unknown},
                                           DirectionCase{"", record::Direction::Unknown}));

} // namespace
