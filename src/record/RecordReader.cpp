#include "record/RecordReader.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <list>

namespace record {
namespace {

// Cuts CSV text into records of fields. Unquoted fields and quoted ones without doubled quotes
// are views into the text; the others are unescaped into storage kept until the next record.
class CsvScanner {
public:
    explicit CsvScanner(QByteArrayView text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    // The next record's fields. False when a quote was left open at the end of the text.
    bool next(std::vector<QByteArrayView>& fields, bool& blank) {
        fields.clear();
        unescaped_.clear();
        startLine_ = line_;
        bool closed = true, anyQuote = false;
        for (;;) {
            bool quoted = false;
            fields.push_back(field(closed, quoted));
            anyQuote = anyQuote || quoted;
            if (atEnd())
                break;
            const char c = text_[at_++];
            if (c == ',')
                continue;
            // A line end: CR LF, LF or CR.
            if (c == '\r' && at_ < text_.size() && text_[at_] == '\n')
                ++at_;
            ++line_;
            break;
        }
        blank = fields.size() == 1 && fields.front().isEmpty() && !anyQuote;
        return closed;
    }
    int startLine() const { return startLine_; }

private:
    bool endOfField(char c) const { return c == ',' || c == '\r' || c == '\n'; }

    QByteArrayView field(bool& closed, bool& quoted) {
        const qsizetype start = at_;
        if (atEnd() || text_[at_] != '"') {
            while (at_ < text_.size() && !endOfField(text_[at_]))
                ++at_;
            return text_.sliced(start, at_ - start);
        }
        quoted = true;
        ++at_;
        const qsizetype contentStart = at_;
        QByteArray* own = nullptr;
        for (;;) {
            if (atEnd()) {
                closed = false;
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
                    own->append('"');
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            if (c == '\n' || (c == '\r' && !(at_ + 1 < text_.size() && text_[at_ + 1] == '\n')))
                ++line_;
            if (own)
                own->append(c);
            ++at_;
        }
        const qsizetype contentEnd = closed ? at_ - 1 : at_;
        // Text after the closing quote (not RFC 4180, but a hand's edit): kept as part of it.
        if (closed && at_ < text_.size() && !endOfField(text_[at_])) {
            if (!own) {
                unescaped_.push_back(
                    text_.sliced(contentStart, contentEnd - contentStart).toByteArray());
                own = &unescaped_.back();
            }
            while (at_ < text_.size() && !endOfField(text_[at_]))
                own->append(text_[at_++]);
        }
        if (own)
            return *own;
        return text_.sliced(contentStart, contentEnd - contentStart);
    }

    QByteArrayView text_;
    qsizetype at_ = 0;
    int line_ = 1;
    int startLine_ = 1;
    // A list, so that a view into one stays valid while more are added.
    std::list<QByteArray> unescaped_;
};

} // namespace

RecordContents parseRecord(QByteArrayView csv) {
    RecordContents contents;
    contents.found = true;
    if (csv.startsWith("\xEF\xBB\xBF"))
        csv = csv.sliced(3);

    CsvScanner scanner(csv);
    std::vector<QByteArrayView> fields;
    fields.reserve(ColumnCount);
    bool blank = false;

    const auto skip = [&](int line) {
        ++contents.skipped;
        if (contents.skippedLines.size() < size_t(SkippedLinesKept))
            contents.skippedLines.push_back(line);
    };

    // The header: the first record, when it names a column "date".
    const QStringList names = columnNames();
    std::vector<int> columnOf; // by field position; -1 for a name the record does not know
    bool recordOrder = true;   // rows of 7, 9 or 12 fields are read by the record's own order
    bool haveFirst = false, firstClosed = true;
    while (!scanner.atEnd()) {
        firstClosed = scanner.next(fields, blank);
        if (!blank) {
            haveFirst = true;
            break;
        }
    }
    const bool isHeader =
        haveFirst && firstClosed &&
        std::any_of(fields.begin(), fields.end(), [](QByteArrayView f) { return f == "date"; });
    if (isHeader) {
        for (QByteArrayView field : fields) {
            const int column = int(names.indexOf(QString::fromUtf8(field).trimmed()));
            const bool taken = column >= 0 && std::find(columnOf.begin(), columnOf.end(), column) !=
                                                  columnOf.end();
            columnOf.push_back(taken ? -1 : column);
        }
        recordOrder = std::find(KnownWidths.begin(), KnownWidths.end(), int(columnOf.size())) !=
                          KnownWidths.end() &&
                      std::equal(columnOf.begin(), columnOf.end(), names.begin(),
                                 [&](int column, const QString& name) {
                                     return column >= 0 && names[column] == name;
                                 });
    }

    // Labels repeat from day to day: one copy of each.
    QSet<QString> labels;
    ColumnValues values;
    bool pending = haveFirst && !isHeader, closed = firstClosed;
    for (;;) {
        if (!pending) {
            if (scanner.atEnd())
                break;
            closed = scanner.next(fields, blank);
            if (blank)
                continue;
        }
        pending = false;
        const int line = scanner.startLine();
        const int width = int(fields.size());
        const bool knownWidth =
            std::find(KnownWidths.begin(), KnownWidths.end(), width) != KnownWidths.end();
        values.fill(QByteArrayView());
        if (!closed) {
            skip(line);
            continue;
        }
        if (isHeader && !(recordOrder && knownWidth)) {
            if (width != int(columnOf.size())) {
                skip(line);
                continue;
            }
            for (int i = 0; i < width; ++i)
                if (columnOf[size_t(i)] >= 0)
                    values[size_t(columnOf[size_t(i)])] = fields[size_t(i)];
        } else {
            if (!knownWidth) {
                skip(line);
                continue;
            }
            std::copy(fields.begin(), fields.end(), values.begin());
        }
        std::optional<PassageRow> row = rowFromValues(values);
        if (!row) {
            skip(line);
            continue;
        }
        if (const auto same = labels.constFind(row->train); same != labels.constEnd())
            row->train = *same;
        else
            labels.insert(row->train);
        contents.rows.push_back(std::move(*row));
    }
    return contents;
}

RecordContents readRecord(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        RecordContents contents;
        contents.found = true;
        contents.error = file.errorString();
        return contents;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        RecordContents contents;
        contents.found = true;
        contents.error = file.errorString();
        return contents;
    }
    return parseRecord(bytes);
}

} // namespace record
