#pragma once
// What a timetable line says beyond its text: its time, the train's name and its direction.
// For matching passages; the list, the expected train and the log take lines as text.
#include "record/Direction.h"
#include "record/TrainMatcher.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTime>
#include <vector>

namespace timetable {

struct LineParts {
    QTime time;   // the first time on the line; invalid when it has none or one like 25:61
    QString name; // what follows the time, without the direction
    record::Direction direction = record::Direction::Unknown;
};

// The first time on the line is its time: one or two digits of hour, a colon (or the locale's
// time separator), two digits of minutes, with no digit right before or after (seconds after
// them are passed over). A time that is no time of day (24:00, 25:61) leaves the line without
// one; no later time is looked for. What follows is the name, and its last word, when it is
// one of 1→2, 2→1, 1>2, 2>1, 1->2, 2->1, is the direction instead.
LineParts parseLine(const QString& line, const QString& separator);

struct MatchableLines {
    std::vector<record::PlannedTrain> trains; // the lines with a time, in file order
    int withoutTime = 0;                      // lines that are not blank and have no time
};

// The timetable's lines (as read from the file) as trains to match passages against; each
// labelled as the log labels it ("Trein van " and the line).
MatchableLines matchableLines(const QList<QByteArray>& lines, const QString& separator);

} // namespace timetable
