#pragma once
// Which way a train went past the two blocks, as text: the record's direction column and a
// timetable line's last word.
#include "blocks/Direction.h"

#include <QString>
#include <QStringView>

namespace record {

using Direction = blocks::Direction;

// "1→2", "2→1", or empty when unknown: the form of the record's direction column.
QString directionText(Direction direction);
// Reads "1→2" and "2→1", and their ASCII forms "1>2", "2>1", "1->2", "2->1"; anything else is
// Unknown.
Direction directionFromText(QStringView text);
// Whether a passage going `passage` can be the train of a timetable line going `line`: yes
// unless both are known and differ.
bool directionsAgree(Direction line, Direction passage);

} // namespace record
