#pragma once
// The passage record: a row in passages.csv for every line the arrival log adds, and one for
// every train not seen.
#include <QString>
#include <QStringList>
#include <QTime>

namespace record {

inline constexpr const char* RecordFile = "passages.csv";

// The columns, in order: those of columnNames().
QStringList header();

// The time of day a timetable line starts with: one or two digits of hour, a colon or the
// locale's time separator, two digits of minutes, and no further digit. Invalid when the line
// starts otherwise.
QTime plannedTime(const QString& line, const QString& separator);
// Whole minutes from the planned minute to the minute of passage, the short way round
// midnight: -720 to 719.
int delayMinutes(QTime planned, QTime actual);

} // namespace record
