/*
 * Splits CSV text into records and fields in a forward pass, stepping back only after an unclosed
 * quote or when the caller asks for it. next() gathers the fields of one record; field() returns
 * views into the text where it can, and into unescaped_ where the content had to change. Each
 * next() clears that storage, so fields of the previous record must not be used after it. Position
 * and line number are moved back together when a scan restarts.
 */
#include "platform/CsvScanner.h"

namespace platform {

CsvScanner::CsvScanner(QByteArrayView text, qsizetype fieldBytes, qsizetype recordBytes)
    : text_(text), fieldBytes_(fieldBytes), recordBytes_(recordBytes) {}

CsvScanner::Record CsvScanner::next(std::vector<QByteArrayView>& fields, bool& blank) {
    fields.clear();
    unescaped_.clear();
    startLine_ = line_;
    recordStart_ = at_;
    lastOpenAtEnd_ = false;
    endedLine_ = false;
    blank = false;
    bool anyQuote = false;
    for (;;) {
        bool quoted = false, open = false;
        const qsizetype fieldAt = at_;
        const int fieldLine = line_;
        fields.push_back(field(open, quoted));
        anyQuote = anyQuote || quoted;
        if (open) {
            // Worked out before the restart moves at_ back. lastOpenAtEnd_ is set only when the
            // quote opened on the last line; otherwise the lines after it are still to be read as
            // records.
            const bool toTheEnd = openToEnd_ >= 0 && at_ >= openToEnd_;
            startAgainAfterLineOf(fieldAt, fieldLine);
            lastOpenAtEnd_ = toTheEnd && atEnd();
            return Record::OpenQuote;
        }
        if (atEnd())
            break;
        const char c = text_[at_++];
        if (c == ',')
            continue;
        // A line end: CR LF, LF or CR.
        if (c == '\r' && at_ < text_.size() && text_[at_] == '\n')
            ++at_;
        ++line_;
        endedLine_ = true;
        break;
    }
    // An empty line is blank, but a lone "" is a field that was written on purpose.
    blank = fields.size() == 1 && fields.front().isEmpty() && !anyQuote;
    if (recordBytes_ >= 0 && at_ - recordStart_ > recordBytes_)
        return Record::TooLong;
    return Record::Whole;
}

void CsvScanner::startAgainAfterFirstLine() {
    if (line_ - startLine_ - (endedLine_ ? 1 : 0) > 0)
        startAgainAfterLineOf(recordStart_, startLine_);
}

void CsvScanner::startAgainAfterLineOf(qsizetype at, int line) {
    while (at < text_.size() && text_[at] != '\r' && text_[at] != '\n')
        ++at;
    if (at < text_.size() && text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n')
        ++at;
    at_ = std::min(at + 1, text_.size());
    line_ = line + 1;
}

QByteArrayView CsvScanner::kept(QByteArrayView field) {
    if (fieldBytes_ < 0 || field.size() <= fieldBytes_)
        return field;
    // With a limit of 4, "abcé" is 5 bytes and the cut would split the é, so it backs up to 3 and
    // keeps "abc" plus an ellipsis.
    qsizetype cut = fieldBytes_;
    // Not inside a character of UTF-8.
    while (cut > 0 && (uchar(field[cut]) & 0xC0) == 0x80)
        --cut;
    unescaped_.push_back(field.first(cut).toByteArray() + "\xE2\x80\xA6");
    return unescaped_.back();
}

QByteArrayView CsvScanner::field(bool& open, bool& quoted) {
    const qsizetype start = at_;
    if (atEnd() || text_[at_] != '"') {
        while (at_ < text_.size() && !endOfField(text_[at_]))
            ++at_;
        return kept(text_.sliced(start, at_ - start));
    }
    quoted = true;
    ++at_;
    const qsizetype contentStart = at_;
    QByteArray* own = nullptr;
    // Storage for a field past its kept length only has to show that it was cut.
    const auto append = [&](char c) {
        // One byte past the limit is let in, which is how kept() sees that it must cut.
        if (fieldBytes_ < 0 || own->size() <= fieldBytes_)
            own->append(c);
    };
    for (;;) {
        if (atEnd()) {
            open = true;
            // Remembered so that a rescan of the same lines can stop here instead of running to
            // the end again.
            if (openToEnd_ < 0)
                openToEnd_ = contentStart;
            break;
        }
        const char c = text_[at_];
        if (c == '"') {
            if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                // A doubled quote: from here on the field is unescaped into storage.
                if (!own) {
                    unescaped_.push_back(
                        text_.sliced(contentStart, at_ - contentStart).toByteArray());
                    own = &unescaped_.back();
                }
                append('"');
                at_ += 2;
                continue;
            }
            ++at_;
            break;
        }
        // Inside quotes from here on, an earlier scan already ran into the end.
        if (openToEnd_ >= 0 && at_ >= openToEnd_) {
            open = true;
            break;
        }
        // Passing the record limit inside quotes counts as unclosed, so a stray quote can't
        // swallow the rest of a long text.
        if (recordBytes_ >= 0 && at_ - recordStart_ > recordBytes_) {
            open = true;
            break;
        }
        // CR LF counts once, at its LF.
        if (c == '\n' || (c == '\r' && !(at_ + 1 < text_.size() && text_[at_ + 1] == '\n')))
            ++line_;
        if (own)
            append(c);
        ++at_;
    }
    if (open)
        return {};
    const qsizetype contentEnd = at_ - 1;
    // Text after the closing quote (not RFC 4180, but a hand's edit): kept as part of it.
    if (at_ < text_.size() && !endOfField(text_[at_])) {
        if (!own) {
            unescaped_.push_back(
                text_.sliced(contentStart, contentEnd - contentStart).toByteArray());
            own = &unescaped_.back();
        }
        while (at_ < text_.size() && !endOfField(text_[at_]))
            append(text_[at_++]);
    }
    if (own)
        return kept(*own);
    return kept(text_.sliced(contentStart, contentEnd - contentStart));
}

bool csvEndsInsideQuotes(QByteArrayView text) {
    CsvScanner scanner(text);
    std::vector<QByteArrayView> fields;
    bool blank = false;
    // Each call gets past at least one line or reaches the end, even after an unclosed quote, so
    // the loop finishes.
    while (!scanner.atEnd())
        scanner.next(fields, blank);
    return scanner.endsInsideQuotes();
}

} // namespace platform
