#pragma once
// The passage record: one row in passages.csv for every line the arrival log adds.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace record {

inline constexpr const char* RecordFile = "passages.csv";

// The columns, in order.
QStringList header();

// The time of day a timetable line starts with: one or two digits of hour, a colon or the
// locale's time separator, two digits of minutes, and no further digit. Invalid when the line
// starts otherwise.
QTime plannedTime(const QString& line, const QString& separator);
// Whole minutes from the planned minute to the minute of passage, the short way round
// midnight: -720 to 719.
int delayMinutes(QTime planned, QTime actual);

struct Passage {
    QDateTime at;                   // the moment the arrival log wrote in its line
    QString train;                  // the label, as the log line shows it
    QTime planned;                  // invalid when the label is not the expected timetable line's
    std::optional<qint64> block2Ms; // from the train reaching block 2 to the passage, when known
    QString picture;                // relative to the data directory; empty when none was written
    QString direction{};            // "1→2" or "2→1" as steady detection saw it; else empty
    std::optional<qint64> seenMs{}; // how long steady detection saw the train, when it did
};

// The row's fields: date, time, train, planned, delay_min, block2_s, picture, direction,
// seen_s; the label as free text that no spreadsheet takes for a formula.
QStringList fields(const Passage& passage);

} // namespace record
