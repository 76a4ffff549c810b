#pragma once
// The one quoting rule of this program's CSV files, for the appender that closes a row cut
// short and for the reader alike: a field that starts with a quote is quoted (doubled quotes
// inside, text after its closing quote kept as part of it); a quote anywhere else is text.
#include <QByteArray>
#include <QByteArrayView>
#include <list>
#include <vector>

namespace platform {

// Cuts CSV text into records of fields. Unquoted fields and quoted ones without doubled quotes
// are views into the text; the others are unescaped into storage kept until the next record.
class CsvScanner {
public:
    enum class Record {
        Whole,
        // A quote still open at the end of the text (or beyond the longest record): the record
        // is damaged and scanning starts again at the line after the one its field began on.
        OpenQuote,
        // Longer than the longest record read: damaged, the scan goes on after it.
        TooLong,
    };

    // Fields are kept to their first `fieldBytes` bytes (cut at a character, "…" after);
    // a record spanning more than `recordBytes` is TooLong, or OpenQuote when a quoted field
    // ran that far.
    explicit CsvScanner(QByteArrayView text, qsizetype fieldBytes = -1, qsizetype recordBytes = -1);

    bool atEnd() const { return at_ >= text_.size(); }
    // The next record's fields; blank for a line with nothing on it.
    Record next(std::vector<QByteArrayView>& fields, bool& blank);
    // The line the last record started on, counting from 1.
    int startLine() const { return startLine_; }
    // Whether the last record read was a quoted field left open on the text's last line: a
    // row added after it must close the quote first.
    bool endsInsideQuotes() const { return lastOpenAtEnd_; }
    // For a record the caller found damaged: when it spanned more than one line (a quote that
    // took the following rows in), scanning starts again at the line after its first.
    void startAgainAfterFirstLine();

private:
    bool endOfField(char c) const { return c == ',' || c == '\r' || c == '\n'; }
    QByteArrayView field(bool& open, bool& quoted);
    QByteArrayView kept(QByteArrayView field);
    void startAgainAfterLineOf(qsizetype at, int line);

    QByteArrayView text_;
    qsizetype fieldBytes_, recordBytes_;
    qsizetype at_ = 0;
    qsizetype recordStart_ = 0;
    int line_ = 1;
    int startLine_ = 1;
    // Where the first quoted field that ran into the end began its contents: a scan inside
    // quotes that reaches any other character from there on runs into the end as well, so
    // every later open quote costs no second scan to the end.
    qsizetype openToEnd_ = -1;
    bool lastOpenAtEnd_ = false;
    bool endedLine_ = false; // the last record ended with a line end
    // A list, so that a view into one stays valid while more are added.
    std::list<QByteArray> unescaped_;
};

// Whether a file with these bytes ends inside a quoted field, by the rule above: the next row
// must then close the quote before its line end.
bool csvEndsInsideQuotes(QByteArrayView text);

} // namespace platform
