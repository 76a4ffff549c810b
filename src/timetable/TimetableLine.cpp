/*
 * Finds the time of day in a timetable line by scanning for groups of digits, then splits what
 * follows into a name and a direction. matchableLines runs parseLine over the file's lines, keeps
 * those with a time as trains and counts the others that are not blank. An invalid parts.time is
 * how the one tells the other that a line has no time.
 */
#include "timetable/TimetableLine.h"

#include "platform/TextFile.h"
#include "timetable/Timetable.h"

namespace timetable {
namespace {

// A position outside the text answers false, so parseLine can look before the start and past the
// end.
bool isDigit(const QString& text, qsizetype at) {
    return at >= 0 && at < text.size() && text[at] >= QLatin1Char('0') &&
           text[at] <= QLatin1Char('9');
}

int digitValue(const QString& text, qsizetype at) {
    return text[at].unicode() - '0';
}

// The length of the separator at `at`, or 0.
qsizetype separatorAt(const QString& text, qsizetype at, const QString& separator) {
    if (text.mid(at, 1) == QLatin1String(":"))
        return 1;
    if (!separator.isEmpty() && QStringView(text).mid(at, separator.size()) == separator)
        return separator.size();
    return 0;
}

} // namespace

LineParts parseLine(const QString& line, const QString& separator) {
    LineParts parts;
    for (qsizetype at = 0; at < line.size(); ++at) {
        // An hour of one or two digits that does not continue a number.
        if (!isDigit(line, at) || isDigit(line, at - 1))
            continue;
        const qsizetype hourDigits = isDigit(line, at + 1) ? 2 : 1;
        if (isDigit(line, at + hourDigits))
            continue; // three digits or more: a train number, say
        const qsizetype sep = separatorAt(line, at + hourDigits, separator);
        const qsizetype minuteAt = at + hourDigits + sep;
        if (sep == 0 || !isDigit(line, minuteAt) || !isDigit(line, minuteAt + 1) ||
            isDigit(line, minuteAt + 2))
            continue;
        const int hour = hourDigits == 2 ? digitValue(line, at) * 10 + digitValue(line, at + 1)
                                         : digitValue(line, at);
        const int minute = digitValue(line, minuteAt) * 10 + digitValue(line, minuteAt + 1);
        // The first time decides: one that is no time of day leaves the line without one.
        if (hour > 23 || minute > 59)
            return parts;
        parts.time = QTime(hour, minute);
        // For "9:05:30 Local 1>2" minuteAt is 2 and end is 4; the seconds move end to 7, which
        // leaves "Local 1>2" as the name.
        qsizetype end = minuteAt + 2;
        // Seconds, when a line has them, are no part of the name.
        if (const qsizetype secondSep = separatorAt(line, end, separator);
            secondSep > 0 && isDigit(line, end + secondSep) && isDigit(line, end + secondSep + 1) &&
            !isDigit(line, end + secondSep + 2))
            end += secondSep + 2;
        parts.name = line.mid(end).trimmed();
        break;
    }
    if (!parts.time.isValid())
        return parts;
    // Without a space this stops at -1, so the whole name is tried as a direction and, if it is
    // one, the name becomes empty.
    qsizetype space = parts.name.size() - 1;
    while (space >= 0 && !parts.name[space].isSpace())
        --space;
    const QString last = parts.name.mid(space + 1);
    if (const record::Direction direction = record::directionFromText(last);
        direction != record::Direction::Unknown) {
        parts.direction = direction;
        parts.name = space < 0 ? QString() : parts.name.left(space).trimmed();
    }
    return parts;
}

MatchableLines matchableLines(const QList<QByteArray>& lines, const QString& separator) {
    MatchableLines matchable;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString text = platform::displayText(lines[i]);
        const LineParts parts = parseLine(text, separator);
        if (!parts.time.isValid()) {
            if (!text.trimmed().isEmpty())
                ++matchable.withoutTime;
            continue;
        }
        // Blank lines and lines without a time still count in the number, so it agrees with the nr
        // that chooseExpectedTrain gives.
        matchable.trains.push_back({int(i) + 1, parts.time, trainLabel(lines[i]), parts.direction});
    }
    return matchable;
}

} // namespace timetable
