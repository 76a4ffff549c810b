#include "platform/CsvAppender.h"

#include "platform/CsvScanner.h"

#include <QFile>
#include <cerrno>

namespace platform {
namespace {

constexpr char LineEnd[] = "\r\n";

bool needsQuotes(const QString& field) {
    for (QChar c : field)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return true;
    return false;
}

} // namespace

QByteArray csvClosingOfCutRow(QByteArrayView file) {
    if (file.isEmpty() || file.back() == '\n')
        return {};
    if (csvEndsInsideQuotes(file))
        return QByteArray("\"") + LineEnd;
    return file.back() == '\r' ? QByteArray("\n") : QByteArray(LineEnd);
}

QString csvText(const QString& field) {
    if (field.isEmpty())
        return field;
    for (QChar start : {u'=', u'+', u'-', u'@', u'\t', u'\r'})
        if (field.front() == start)
            return QLatin1Char('\'') + field;
    return field;
}

QByteArray csvRecord(const QStringList& fields) {
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        const QString& field = fields[i];
        if (!needsQuotes(field)) {
            out += field.toUtf8();
            continue;
        }
        QString quoted = field;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        out += '"' + quoted.toUtf8() + '"';
    }
    return out;
}

CsvAppender::CsvAppender(QString path, QStringList header)
    : path_(std::move(path)), header_(std::move(header)) {}

bool CsvAppender::append(const QStringList& fields) {
    // Opened for each row, so a file the user moved away or deleted is started afresh.
    QFile file(path_);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        error_ = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    QByteArray bytes;
    if (size == 0)
        bytes = "\xEF\xBB\xBF" + csvRecord(header_) + LineEnd;
    else if (char last = 0; file.seek(size - 1) && file.read(&last, 1) == 1 && last != '\n')
        bytes = file.seek(0) ? csvClosingOfCutRow(file.readAll()) : QByteArray(LineEnd);
    bytes += csvRecord(fields) + LineEnd;

    // One write: the file is unbuffered and opened for appending, so the row goes to the end in
    // a single call, and a program killed at any moment leaves it there whole or not at all.
    errno = 0;
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        // A write cut short is not an error to QFile; the system's reason is still in errno.
        const int reason = errno;
        error_ = file.error() != QFileDevice::NoError ? file.errorString()
                 : reason != 0                        ? qt_error_string(reason)
                                                      : QStringLiteral("the row was cut short");
        // Shrinking needs no room, so this works on a full disk too.
        file.resize(size);
        return false;
    }
    file.close();
    error_.clear();
    return true;
}

} // namespace platform
