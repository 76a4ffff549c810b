#include "record/RecordReader.h"

#include "platform/CsvScanner.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace record {
namespace {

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
        // The first 7, 9, 12 or 13 columns in their order: a header of some version of the record.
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

    platform::CsvScanner scanner(csv, FieldBytesKept, RowBytesRead);
    using Record = platform::CsvScanner::Record;
    std::vector<QByteArrayView> fields;
    fields.reserve(ColumnCount);
    bool blank = false;
    Record record = Record::Whole;
    const auto nextRecord = [&] {
        while (!scanner.atEnd()) {
            record = scanner.next(fields, blank);
            if (!blank)
                return true;
        }
        return false;
    };

    // The first record is the header when it names a column "date", else the first row.
    bool pending = nextRecord();
    Layout layout;
    if (pending && record == Record::Whole &&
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
        if (record != Record::Whole || !layout.read(fields, values)) {
            // A quote that took the rows after it in costs this row alone.
            if (record == Record::Whole)
                scanner.startAgainAfterFirstLine();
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

RecordContents readRecord(const QString& path, const RowSink& sink, qint64 bytesRead) {
    // First only its size, so that a file too large is not read twice.
    platform::FileBytes file = platform::readRegularFile(path, 0);
    if (file.error.isEmpty())
        file = platform::readRegularFile(path, file.size > bytesRead ? RowBytesRead : bytesRead);
    if (!file.found)
        return {};
    if (!file.error.isEmpty()) {
        RecordContents contents;
        contents.found = true;
        contents.error = file.error;
        return contents;
    }
    if (file.size <= bytesRead)
        return parseRecord(file.bytes, sink);

    // Too large to read whole: its header and its newest rows, from the first line that
    // starts within the bound.
    const qsizetype headerEnd = file.bytes.indexOf('\n');
    QByteArray bytes = headerEnd < 0 ? QByteArray() : file.bytes.first(headerEnd + 1);
    file.bytes.clear();
    const qint64 from = file.size - bytesRead;
    platform::FileBytes tail = platform::readRegularFile(path, bytesRead, from);
    const qsizetype lineEnd = tail.bytes.indexOf('\n');
    if (lineEnd >= 0)
        bytes += QByteArrayView(tail.bytes).sliced(lineEnd + 1);
    tail.bytes.clear();
    RecordContents contents = parseRecord(bytes, sink);
    contents.error = tail.error;
    contents.bytesLeftOut = file.size - bytes.size();
    // Line numbers past the part left out are not known.
    contents.skippedLines.clear();
    return contents;
}

} // namespace record
