/*
 * Reads CSV strictly, so that a test notices any departure from the format: a byte-order mark,
 * valid UTF-8, CRLF after every row including the last, and quotes only around whole fields. One
 * pass over the characters builds field, row and rows in turn. It stops at the first error,
 * leaving the rows completed before it in the result.
 */
#include "support/CsvRows.h"

#include <QStringDecoder>

namespace testsupport {

CsvRows readCsv(const QByteArray& bytes) {
    CsvRows out;
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        out.error = QStringLiteral("no UTF-8 byte-order mark");
        return out;
    }
    // Stateless makes a sequence cut off at the end an error instead of the start of more input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError() means something only after it.
    const QString text = utf8.decode(bytes.mid(3));
    if (utf8.hasError()) {
        out.error = QStringLiteral("not UTF-8");
        return out;
    }
    QStringList row;
    QString field;
    // quoted holds between the quotes; wasQuoted from the opening quote to the field's end, so
    // that only a comma or line end may follow the closing one; rowOpen from a row's first
    // character to its CRLF.
    bool quoted = false, wasQuoted = false, rowOpen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        rowOpen = true;
        if (quoted) {
            // Commas and line breaks in here are plain text, and a doubled quote stands for one:
            // "a""b" gives a"b.
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (!field.isEmpty() || wasQuoted) {
                out.error = QStringLiteral("a quote inside an unquoted field, row %1")
                                .arg(out.rows.size() + 1);
                return out;
            }
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n')) {
                out.error = QStringLiteral("CR without LF, row %1").arg(out.rows.size() + 1);
                return out;
            }
            // Steps over the LF, so the branch for LF below meets only a bare one. An empty line
            // becomes a row of one empty field.
            ++i;
            row << field;
            out.rows << row;
            row.clear();
            field.clear();
            wasQuoted = rowOpen = false;
        } else if (c == QLatin1Char('\n')) {
            out.error = QStringLiteral("LF without CR, row %1").arg(out.rows.size() + 1);
            return out;
        } else {
            if (wasQuoted) {
                out.error =
                    QStringLiteral("text after a closing quote, row %1").arg(out.rows.size() + 1);
                return out;
            }
            field += c;
        }
    }
    // Also catches a quote never closed. The unfinished row is not added, and a mark with nothing
    // after it gives no rows and no error.
    if (quoted || rowOpen)
        out.error = QStringLiteral("the last row has no line end");
    return out;
}

} // namespace testsupport
