#pragma once
// A strict reader of the CSV files the program writes, apart from the program's own code: RFC
// 4180 with CR LF line ends, UTF-8 with a leading byte-order mark, every row ending in a line end.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

struct CsvRows {
    QList<QStringList> rows; // the header first
    QString error;           // empty when the whole file is well formed
};

CsvRows readCsv(const QByteArray& bytes);

} // namespace testsupport
