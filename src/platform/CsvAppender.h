#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace platform {

// A free-text field (a typed label, a camera, a server's message) as it must stand in a CSV file
// that a spreadsheet opens: one that starts with =, +, -, @, a tab or a CR would be taken for a
// formula there, and gets an apostrophe in front. Numbers, dates and times are not free text
// and never go through this: a delay of -5 stays -5.
QString csvText(const QString& field);

// One CSV record as RFC 4180 writes it, UTF-8, without its line end: a field holding a comma, a
// quote, a CR or an LF is quoted, its quotes doubled.
QByteArray csvRecord(const QStringList& fields);

// What must come before a new row added to a file with these bytes, so that it starts on a line
// of its own: nothing after a line end; after a row cut short (a power cut), its line end, and
// first a closing quote when the reader would find it cut inside a quoted field.
QByteArray csvClosingOfCutRow(QByteArrayView file);

// A CSV file that is only ever added to, one whole row at a time; nothing written before is
// ever rewritten. Rows end in CR LF. A missing or empty file first gets a UTF-8 byte-order mark
// (so spreadsheet programs read it as UTF-8) and the header row, in the same write as the row.
class CsvAppender {
public:
    CsvAppender(QString path, QStringList header);

    // Appends the row in one write. A write that fails or is cut short (a full disk) is taken
    // back, so the file keeps its earlier rows whole and gains no partial one. A file whose last
    // row was cut off (a power cut) is closed with a line end first, so the new row stands on its
    // own line. Never raises; false when the row is not in the file, with the reason in
    // errorString().
    bool append(const QStringList& fields);

    const QString& path() const { return path_; }
    // Why the latest append failed; empty after one that worked.
    const QString& errorString() const { return error_; }

private:
    QString path_;
    QStringList header_;
    QString error_;
};

} // namespace platform
