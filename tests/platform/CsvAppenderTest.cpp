#include "platform/CsvAppender.h"
#include "support/CsvRows.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using testsupport::readCsv;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

struct RecordCase {
    const char* name;
    QStringList fields;
    QByteArray text;
};
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(CsvRecordTest, QuotesOnlyWhatMustBeQuoted) {
    EXPECT_EQ(platform::csvRecord(GetParam().fields), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CsvRecordTest,
    ::testing::Values(
        RecordCase{"Plain",
                   {"2026-06-15", "12:00:05", "Trein van 12:01"},
                   "2026-06-15,12:00:05,Trein van 12:01"},
        RecordCase{"EmptyFields", {"", "a", ""}, ",a,"},
        RecordCase{"Comma", {"Trein van 12:01, spoor 2"}, "\"Trein van 12:01, spoor 2\""},
        RecordCase{"QuotesDoubled", {"de \"Bello\"", "x"}, "\"de \"\"Bello\"\"\",x"},
        RecordCase{"LineEnds", {"a\nb", "c\rd", "e\r\nf"}, "\"a\nb\",\"c\rd\",\"e\r\nf\""},
        RecordCase{"SpacesKept", {" a ", "b"}, " a ,b"},
        RecordCase{"Utf8",
                   {QString::fromUtf8("Zürich – Genève")},
                   QByteArray("Z\xC3\xBCrich \xE2\x80\x93 Gen\xC3\xA8ve")}),
    testsupport::RowName());

// A spreadsheet takes a field that starts with =, +, -, @, a tab or a CR for a formula; free
// text starting so gets an apostrophe in front, which the spreadsheet shows as text. Anywhere
// else in the field these are plain characters.
TEST(CsvTextTest, AFieldASpreadsheetWouldCalculateStartsWithAnApostrophe) {
    struct Case {
        QString field, written;
    } const cases[] = {
        {"=HYPERLINK(\"http://127.0.0.1\",\"klik\")", "'=HYPERLINK(\"http://127.0.0.1\",\"klik\")"},
        {"+31 20 123", "'+31 20 123"},
        {"-5", "'-5"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "'\r=1+1"},
        {"Trein van 14:05", "Trein van 14:05"},
        {"a=b+c-d@e", "a=b+c-d@e"},
        {" =1+1", " =1+1"},
        {"'=1+1", "'=1+1"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::csvText(c.field), c.written) << c.field.toStdString();
}

class CsvAppenderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.filePath("rows.csv"); }
    QByteArray content() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setContent(const QByteArray& bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    platform::CsvAppender appender() const { return {path(), {"a", "b"}}; }

    QTemporaryDir dir_;
};

TEST_F(CsvAppenderTest, HeaderOnceForAMissingOrEmptyFileAndRowsAppended) {
    platform::CsvAppender csv = appender();
    ASSERT_TRUE(csv.append({"1", "x,y"}));
    ASSERT_TRUE(csv.append({"2", "z"}));
    EXPECT_EQ(content(), Bom + "a,b\r\n1,\"x,y\"\r\n2,z\r\n");
    EXPECT_TRUE(csv.errorString().isEmpty());

    setContent({});
    ASSERT_TRUE(appender().append({"3", "w"}));
    EXPECT_EQ(content(), Bom + "a,b\r\n3,w\r\n");
}

TEST_F(CsvAppenderTest, AnExistingFileIsOnlyAddedTo) {
    const QByteArray before = Bom + "a,b\r\nold,row\r\n";
    setContent(before);
    ASSERT_TRUE(appender().append({"new", "row"}));
    EXPECT_EQ(content(), before + "new,row\r\n");
}

// A power cut can leave the last row without its end, or cut inside a quoted field; the next
// row must still stand on a line of its own and the file read as whole rows.
struct CutCase {
    const char* name;
    QByteArray tail;
    QStringList cutRow;
};
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvCutRowTest : public CsvAppenderTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CsvCutRowTest, TheNextRowStartsOnItsOwnLine) {
    setContent(Bom + "a,b\r\n1,x\r\n" + GetParam().tail);
    ASSERT_TRUE(appender().append({"2", "y,z"}));
    const auto csv = readCsv(content());
    ASSERT_TRUE(csv.error.isEmpty()) << csv.error.toStdString() << "\n" << content().toStdString();
    ASSERT_EQ(csv.rows.size(), 4);
    EXPECT_EQ(csv.rows[1], QStringList({"1", "x"}));
    EXPECT_EQ(csv.rows[2], GetParam().cutRow);
    EXPECT_EQ(csv.rows[3], QStringList({"2", "y,z"}));
}

INSTANTIATE_TEST_SUITE_P(
    PowerCut, CsvCutRowTest,
    ::testing::Values(CutCase{"NoLineEnd", "3,tru", {"3", "tru"}},
                      CutCase{"CutBetweenCrAndLf", "3,w\r", {"3", "w"}},
                      CutCase{"CutInsideQuotes", "3,\"Trein, van", {"3", "Trein, van"}},
                      CutCase{"CutAfterDoubledQuote", "3,\"de \"\"B", {"3", "de \"B"}}),
    testsupport::RowName());

TEST_F(CsvAppenderTest, AFolderInTheFilesPlaceFailsWithAReasonAndNoThrow) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("rows.csv"));
    platform::CsvAppender csv = appender();
    EXPECT_FALSE(csv.append({"1", "x"}));
    EXPECT_FALSE(csv.errorString().isEmpty());

    // The next row tries again.
    ASSERT_TRUE(QDir(path()).removeRecursively());
    EXPECT_TRUE(csv.append({"2", "y"}));
    EXPECT_TRUE(csv.errorString().isEmpty());
    EXPECT_EQ(content(), Bom + "a,b\r\n2,y\r\n");
}

TEST_F(CsvAppenderTest, AFullDiskFailsWithTheSystemsReason) {
    // Every write to /dev/full fails as on a full disk.
    ASSERT_TRUE(QFile::link("/dev/full", path()));
    platform::CsvAppender csv = appender();
    EXPECT_FALSE(csv.append({"1", "x"}));
    EXPECT_EQ(csv.errorString(), qt_error_string(ENOSPC));
}

// A write cut short part way, as when the disk fills during it, is taken back: the file keeps
// exactly its earlier bytes, and the next row, once there is room, follows them cleanly.
TEST_F(CsvAppenderTest, ARowCutShortIsTakenBack) {
    const QByteArray before = Bom + "a,b\r\nold,row\r\n";
    setContent(before);

    // The file may grow by 5 bytes only: the write is cut after them.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(before.size() + 5);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    platform::CsvAppender csv = appender();
    const bool appended = csv.append({"a long row", "that does not fit"});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(appended);
    EXPECT_FALSE(csv.errorString().isEmpty());
    EXPECT_EQ(content(), before);
    ASSERT_TRUE(csv.append({"next", "row"}));
    EXPECT_EQ(content(), before + "next,row\r\n");
}

} // namespace
