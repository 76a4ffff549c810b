/*
 * Checks the way from a file to lines of bytes and from there to text for display. Reading and
 * splitting leave the bytes undecoded, so a byte-order mark, blanks and bytes that are not UTF-8
 * come through unchanged. Only displayText picks an encoding, for one line at a time.
 */
#include "platform/TextFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Lines = QList<QByteArray>;

QByteArray bytes(const char* text, size_t size) {
    return QByteArray(text, qsizetype(size));
}
// Keeps embedded NULs, which a plain const char* would cut off.
template <size_t N> QByteArray bytes(const char (&text)[N]) {
    // N counts the NUL that closes a literal, so N - 1 leaves that one out: "\0a\nb" has N = 5 and
    // gives 4 bytes.
    return bytes(text, N - 1);
}

// A line end closes the line before it and opens no new one at the end of the text: "a\n\n" gives
// "a" and "", not a third item. CR LF is one end only in that order, so "a\n\rb" has an empty line
// in the middle. The first NUL ends the text, whatever follows it.
TEST(TextFileLines, SplitsAtEveryKindOfLineEnd) {
    struct Case {
        const char* what;
        QByteArray text;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"no line end", "07:45", {"07:45"}},
        {"LF", "07:45\n08:00\n", {"07:45", "08:00"}},
        {"CR LF", "07:45\r\n08:00\r\n", {"07:45", "08:00"}},
        {"CR", "07:45\r08:00\r", {"07:45", "08:00"}},
        {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line without end", "07:45\n08:00", {"07:45", "08:00"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"two ends at the end give one empty item", "a\r\n\r\n", {"a", ""}},
        {"LF LF at the end", "a\n\n", {"a", ""}},
        {"lone LF", "\n", {""}},
        {"lone CR LF", "\r\n", {""}},
        {"lone LF CR", "\n\r", {"", ""}},
        {"empty lines inside", "\n\na\n", {"", "", "a"}},
        {"NUL ends the text", bytes("a\nb\0c\nd\n"), {"a", "b"}},
        {"NUL right after a line end", bytes("a\n\0b"), {"a"}},
        {"NUL first", bytes("\0a\nb"), {}},
        {"byte-order mark stays in the first line",
         "\xEF\xBB\xBF"
         "07:45\n08:00",
         {"\xEF\xBB\xBF"
          "07:45",
          "08:00"}},
        {"high bytes kept", "\xE9t\xE9\n\xFF\x80", {"\xE9t\xE9", "\xFF\x80"}},
        {"blanks and tabs kept", " 07:45 \t\n", {" 07:45 \t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::splitTextLines(c.text), c.lines);
    }
}

TEST(TextFileLines, ReadsTheWholeFileAsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tijden.txt");
    // Longer than any read buffer, with a line that is not valid UTF-8 at the end.
    QByteArray content;
    // 20000 lines of 7 bytes each, and the unfinished line added below makes 20001. If a read
    // split a CR LF pair and took it for two ends, the count would come out higher.
    for (int i = 0; i < 20000; ++i)
        content += "07:45\r\n";
    content += "\xE9t\xE9";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(content), content.size());
    // Closing writes out what QFile still buffers, before the file is opened again by its path.
    f.close();

    const Lines lines = platform::readTextLines(path);
    ASSERT_EQ(lines.size(), 20001);
    EXPECT_EQ(lines.first(), "07:45");
    EXPECT_EQ(lines.last(), "\xE9t\xE9");
}

TEST(TextFileLines, AFileThatCannotBeOpenedRaisesTheFileOpenError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder exists but can't be read as a file, so a mere check for existence would not catch
    // it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    for (const QString& path : {dir.filePath("missing.txt"), dir.filePath("folder.txt")}) {
        SCOPED_TRACE(path.toStdString());
        try {
            platform::readTextLines(path);
            // Reached only if the call returns, so a missing exception fails the test.
            ADD_FAILURE() << "no error raised";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), "Cannot open file " + path);
        }
    }
}

// The choice holds for the whole line: one invalid sequence and all its bytes are read as Latin-1.
// So a lone C3 at the end shows as Ã, and C0 AF, a form that UTF-8 forbids, as two characters.
TEST(TextFileLines, DisplayTextIsUtf8WhereValidElseLatin1) {
    struct Case {
        const char* what;
        QByteArray line;
        QString text;
    };
    const std::vector<Case> cases = {
        {"ASCII", "07:45 Utrecht", "07:45 Utrecht"},
        {"empty", "", ""},
        {"valid UTF-8", "07:45 M\xC3\xBCnster", QString::fromUtf8(u8"07:45 Münster")},
        {"Latin-1", "07:45 M\xFCnster", QString::fromUtf8(u8"07:45 Münster")},
        {"UTF-8 cut short at the end", "07:45 \xC3", QString::fromUtf8(u8"07:45 Ã")},
        {"overlong UTF-8", "\xC0\xAF", QString::fromUtf8(u8"À¯")},
        {"byte-order mark kept",
         "\xEF\xBB\xBF"
         "07:45",
         QChar(0xFEFF) + QString("07:45")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::displayText(c.line), c.text);
    }
}

} // namespace
