#pragma once
// Which way a train went past the two blocks: from block 1 to block 2 or back.
#include <QString>
#include <QStringView>

namespace record {

enum class Direction { Unknown, OneToTwo, TwoToOne };

// "1→2", "2→1", or empty when unknown: the form of the record's direction column.
QString directionText(Direction direction);
// Reads "1→2" and "2→1", and their ASCII forms "1>2", "2>1", "1->2", "2->1"; anything else is
// Unknown.
Direction directionFromText(QStringView text);
// Whether a passage going `passage` can be the train of a timetable line going `line`: yes
// unless both are known and differ.
bool directionsAgree(Direction line, Direction passage);

} // namespace record
