#pragma once
// What a program run for a row of passages.csv is told: each field of the row as a variable of
// its own (SPOORWACHT_DATE, SPOORWACHT_TIME, SPOORWACHT_TRAIN, ... after the columns'
// names), the picture as an absolute path, the data directory, and the whole row as one JSON
// object (SPOORWACHT_JSON), over the environment it is started from.
#include "record/PassageRow.h"

#include <QProcessEnvironment>
#include <QString>

namespace notify {

// The variable of a column: "SPOORWACHT_" and the column's name in capitals.
QString variableName(record::Column column);

// base without any SPOORWACHT_ variable of its own (one left over from the program's own
// start must not pass for the row's), and the row's. A field that is not known is an empty
// variable, so a script can name every one of them.
QProcessEnvironment hookEnvironment(const record::PassageRow& row, const QString& dataDir,
                                    const QProcessEnvironment& base);

// The row as a JSON object on one line: the columns' names as keys, numbers as numbers, what is
// not known as null; the picture as an absolute path.
QByteArray rowJson(const record::PassageRow& row, const QString& dataDir);

} // namespace notify
