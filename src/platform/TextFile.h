#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace platform {

// Cuts 8-bit text into lines. A line ends at CR, LF or CR LF; LF CR is two line ends with an
// empty line between; a NUL ends the text. A line end at the very end adds no empty line.
QList<QByteArray> splitTextLines(QByteArrayView text);

// Reads a whole file as bytes and cuts it into lines as above. Raises the file-open error with
// the given path when the file can't be opened or read.
QList<QByteArray> readTextLines(const QString& path);

// A line of 8-bit text for the screen: UTF-8 where the bytes are valid UTF-8, else Latin-1.
QString displayText(QByteArrayView line);

} // namespace platform
