#pragma once
// Reads passages.csv as written by this version or an earlier one, for looking back. Tolerant:
// a damaged row is left out and counted, the rest is read. Never writes.
#include "record/PassageRow.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <vector>

namespace record {

struct RecordContents {
    std::vector<PassageRow> rows;  // the rows that could be read, in file order
    int skipped = 0;               // damaged rows left out
    std::vector<int> skippedLines; // the line each of the first few damaged rows starts on
    bool found = false;            // the file was there
    QString error;           // why it could not be read; empty when it could (or was not there)
    qint64 bytesLeftOut = 0; // of a file too large to read whole: the oldest rows' bytes
};

// How many line numbers of damaged rows are kept.
inline constexpr int SkippedLinesKept = 10;
// What one look at the file reads at most: of a larger file, its header and its newest rows.
inline constexpr qint64 RecordBytesRead = qint64(256) << 20;
// A field is kept to this many bytes (a label cut with "…": no label the record writes is that
// long); a row longer than RowBytesRead is damaged.
inline constexpr qsizetype FieldBytesKept = 4096;
inline constexpr qsizetype RowBytesRead = qsizetype(1) << 20;

// Reads CSV as RFC 4180 writes it (UTF-8, with or without a byte-order mark; CR LF, LF or CR
// line ends; quoted fields). The header names the columns, in any order; unknown names are
// ignored. Under a header that is the first 7, 9, 12 or 13 columns of the record's own order,
// rows of any of those widths are read by that order (a newer version adds rows after an older
// header, and an older one after a newer); under any other header a row must have as many
// fields as the header. A file without a header row is read by the record's own order. Damaged
// rows (another number of fields, a quote left open at the end, a date or time that can't be
// read, a row of more than RowBytesRead) are skipped and counted, each costing itself alone: a
// quote still open at the end, or one that took later lines into a damaged row, is read again
// from the line after the one it began on. Blank lines are passed over.
RecordContents parseRecord(QByteArrayView csv);
// The file at `path`, read as above; a file that is not there is no error, one that is not a
// regular file (a FIFO, a device) is not opened. Of a file larger than RecordBytesRead, the
// header and the newest rows within that bound are read.
RecordContents readRecord(const QString& path);

// The same, handing each row to `sink` as it is read instead of keeping them all in `rows`.
using RowSink = std::function<void(PassageRow&&)>;
RecordContents parseRecord(QByteArrayView csv, const RowSink& sink);
// `bytesRead` in place of RecordBytesRead, for tests.
RecordContents readRecord(const QString& path, const RowSink& sink,
                          qint64 bytesRead = RecordBytesRead);

} // namespace record
