/*
 * Reads the planned time at the start of a timetable line and works out how late a train was. The
 * digit helpers check the length themselves and report -1 or false past the end, so plannedTime
 * can probe short lines freely and answers with an invalid time when the form is wrong.
 */
#include "record/PassageRecord.h"

#include "record/PassageRow.h"

namespace record {
namespace {

int digitsAt(const QString& text, qsizetype at, qsizetype count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

bool isDigit(const QString& text, qsizetype at) {
    return at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9');
}

} // namespace

QStringList header() {
    return columnNames();
}

QTime plannedTime(const QString& line, const QString& separator) {
    const qsizetype hourDigits = isDigit(line, 1) ? 2 : 1;
    const int hour = digitsAt(line, 0, hourDigits);
    if (hour < 0)
        return {};
    qsizetype at = hourDigits;
    if (line.mid(at, 1) == QLatin1String(":"))
        at += 1;
    else if (!separator.isEmpty() && line.mid(at, separator.size()) == separator)
        at += separator.size();
    else
        return {};
    const int minute = digitsAt(line, at, 2);
    // A third digit means this is no minute, so "12:345" is refused and not read as 12:34.
    if (minute < 0 || isDigit(line, at + 2))
        return {};
    return QTime(hour, minute); // invalid past 23:59
}

int delayMinutes(QTime planned, QTime actual) {
    const int minutes =
        (actual.hour() * 60 + actual.minute()) - (planned.hour() * 60 + planned.minute());
    constexpr int Day = 24 * 60;
    // Wraps the difference into -720 to 719 so that midnight does no harm: planned 23:58 and
    // actual 00:03 differ by -1435, which becomes 5 minutes late. The second remainder is needed
    // because % keeps the sign of a negative number.
    return ((minutes + Day / 2) % Day + Day) % Day - Day / 2;
}

} // namespace record
