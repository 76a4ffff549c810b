/*
 * Converts a direction to and from its short text and compares two directions. Text that can't be
 * read becomes Unknown, and Unknown agrees with either way, so a missing direction does not rule
 * out a match.
 */
#include "record/Direction.h"

namespace record {

QString directionText(Direction direction) {
    switch (direction) {
    case Direction::OneToTwo:
        return QStringLiteral("1\u21922");
    case Direction::TwoToOne:
        return QStringLiteral("2\u21921");
    case Direction::Unknown:
        break;
    }
    return {};
}

Direction directionFromText(QStringView text) {
    if (text.size() < 3 || text.size() > 4)
        return Direction::Unknown;
    // Everything between the first and last character must be the arrow: "1->2" has four
    // characters, so the middle two are compared. The length check above keeps this from being
    // empty.
    const QStringView arrow = text.mid(1, text.size() - 2);
    if (arrow != u"\u2192" && arrow != u">" && arrow != u"->")
        return Direction::Unknown;
    if (text.front() == u'1' && text.back() == u'2')
        return Direction::OneToTwo;
    if (text.front() == u'2' && text.back() == u'1')
        return Direction::TwoToOne;
    return Direction::Unknown;
}

bool directionsAgree(Direction line, Direction passage) {
    return line == Direction::Unknown || passage == Direction::Unknown || line == passage;
}

} // namespace record
