/*
 * Turns the raw bytes of a file into lines and a line into text for the screen. Reading and
 * cutting work on bytes alone, and decoding is a separate step done line by line, so one line with
 * invalid UTF-8 does not change how the others are shown.
 */
#include "platform/TextFile.h"

#include "platform/Error.h"

#include <QFile>
#include <QStringDecoder>

namespace platform {

QList<QByteArray> splitTextLines(QByteArrayView text) {
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text = text.first(nul);
    QList<QByteArray> lines;
    qsizetype pos = 0;
    const qsizetype end = text.size();
    while (pos < end) {
        qsizetype stop = pos;
        while (stop < end && text[stop] != '\r' && text[stop] != '\n')
            ++stop;
        lines.append(text.sliced(pos, stop - pos).toByteArray());
        // Steps over the line end. When the text ends without one, this puts pos one past the end,
        // which stops the loop.
        pos = stop + 1;
        // CR LF is one line end; LF CR are two.
        if (stop < end && text[stop] == '\r' && pos < end && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

QList<QByteArray> readTextLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileOpenError(path);
    const QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even when reading failed midway, so the error state is what
    // tells a cut-off file from a whole one.
    if (file.error() != QFileDevice::NoError)
        throw fileOpenError(path);
    return splitTextLines(bytes);
}

QString displayText(QByteArrayView line) {
    // A byte-order mark belongs to the line, so it is kept rather than skipped.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(line);
    if (utf8.hasError())
        return QString::fromLatin1(line);
    return text;
}

} // namespace platform
