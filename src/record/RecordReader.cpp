#include "record/RecordReader.h"

#include <QFile>
#include <algorithm>
#include <list>
#include <string_view>
#include <unordered_map>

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

bool knownWidth(qsizetype width) {
    return std::find(KnownWidths.begin(), KnownWidths.end(), width) != KnownWidths.end();
}

// Where a row's fields go: by the header's names, or by the record's own order.
class Layout {
public:
    // No header: the record's own order.
    Layout() = default;
    explicit Layout(const std::vector<QByteArrayView>& header) {
        const QStringList names = columnNames();
        for (QByteArrayView field : header) {
            const int column = int(names.indexOf(QString::fromUtf8(field).trimmed()));
            const bool twice = column >= 0 && std::find(columnOf_.begin(), columnOf_.end(),
                                                        column) != columnOf_.end();
            columnOf_.push_back(twice ? -1 : column);
        }
        // The first 7, 9 or 12 columns in their order: a header of some version of the record.
        recordOrder_ = knownWidth(qsizetype(columnOf_.size()));
        for (size_t i = 0; i < columnOf_.size() && recordOrder_; ++i)
            recordOrder_ = columnOf_[i] == int(i);
    }

    // The row's values by column; false when the row has a number of fields this layout
    // can't read.
    bool read(const std::vector<QByteArrayView>& fields, ColumnValues& values) const {
        values.fill(QByteArrayView());
        if (recordOrder_ && knownWidth(qsizetype(fields.size()))) {
            std::copy(fields.begin(), fields.end(), values.begin());
            return true;
        }
        if (recordOrder_ || fields.size() != columnOf_.size())
            return false;
        for (size_t i = 0; i < fields.size(); ++i)
            if (columnOf_[i] >= 0)
                values[size_t(columnOf_[i])] = fields[i];
        return true;
    }

private:
    std::vector<int> columnOf_; // by field; -1 for a name the record does not know
    bool recordOrder_ = true;
};

void skip(RecordContents& contents, int line) {
    ++contents.skipped;
    if (contents.skippedLines.size() < size_t(SkippedLinesKept))
        contents.skippedLines.push_back(line);
}

} // namespace

RecordContents parseRecord(QByteArrayView csv) {
    RecordContents contents;
    // A row takes some 120 bytes of the file.
    contents.rows.reserve(size_t(csv.size() / 100));
    RecordContents counts =
        parseRecord(csv, [&](PassageRow&& row) { contents.rows.push_back(std::move(row)); });
    counts.rows = std::move(contents.rows);
    return counts;
}

RecordContents parseRecord(QByteArrayView csv, const RowSink& sink) {
    RecordContents contents;
    contents.found = true;
    if (csv.startsWith("\xEF\xBB\xBF"))
        csv = csv.sliced(3);

    CsvScanner scanner(csv);
    std::vector<QByteArrayView> fields;
    fields.reserve(ColumnCount);
    bool blank = false, closed = true;
    const auto nextRecord = [&] {
        while (!scanner.atEnd()) {
            closed = scanner.next(fields, blank);
            if (!blank)
                return true;
        }
        return false;
    };

    // The first record is the header when it names a column "date", else the first row.
    bool pending = nextRecord();
    Layout layout;
    if (pending && closed &&
        std::any_of(fields.begin(), fields.end(), [](QByteArrayView f) { return f == "date"; })) {
        layout = Layout(fields);
        pending = false;
    }

    // Labels repeat from day to day: one copy of each, found by its bytes in the file.
    std::unordered_map<std::string_view, QString> labels;
    const auto inFile = [&](QByteArrayView field) {
        return std::greater_equal<const char*>()(field.data(), csv.data()) &&
               std::less_equal<const char*>()(field.data() + field.size(), csv.data() + csv.size());
    };
    ColumnValues values;
    while (pending || nextRecord()) {
        pending = false;
        const int line = scanner.startLine();
        if (!closed || !layout.read(fields, values)) {
            skip(contents, line);
            continue;
        }
        const QByteArrayView train = values[TrainColumn];
        const bool shared = inFile(train);
        if (shared)
            values[TrainColumn] = {};
        std::optional<PassageRow> row = rowFromValues(values);
        if (!row) {
            skip(contents, line);
            continue;
        }
        if (shared) {
            const std::string_view key(train.data(), size_t(train.size()));
            auto same = labels.find(key);
            if (same == labels.end())
                same = labels.emplace(key, QString::fromUtf8(train)).first;
            row->train = same->second;
        }
        sink(std::move(*row));
    }
    return contents;
}

RecordContents readRecord(const QString& path) {
    RecordContents contents;
    RecordContents counts =
        readRecord(path, [&](PassageRow&& row) { contents.rows.push_back(std::move(row)); });
    counts.rows = std::move(contents.rows);
    return counts;
}

RecordContents readRecord(const QString& path, const RowSink& sink) {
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
    return parseRecord(bytes, sink);
}

} // namespace record
