#pragma once
// A year of the record whose figures are known by construction: 365 days from Monday
// 2025-06-16 to Monday 2026-06-15 (261 weekdays, 104 weekend days, 52 Sundays), each with
//   07:30 "Trein van 07:30 Amersfoort", 1→2: late by (day number % 4) minutes, with a speed,
//         a length and a time in view;
//   08:00 "Trein van 08:00 Utrecht", 2→1: on time on weekdays, 6 min late on weekend days;
//   17:45 "Trein van 17:45 Zwolle", 1→2: 1 min early, not seen on Sundays;
//   22:10 "Trein van 22:10 Nachttrein", direction not told: 10 min late, weekdays only;
//   an extra train at 03:12, 2→1, every day, and one at 12:40, 1→2, on weekend days.
// Passages come 20 s into their minute. In the file, line 2 is a damaged row.
#include "record/PassageRow.h"

#include <QByteArray>
#include <vector>

namespace testyear {

inline const QDate First(2025, 6, 16), Last(2026, 6, 15);
inline constexpr int Days = 365, Weekdays = 261, WeekendDays = 104, Sundays = 52;
inline constexpr int Rows = 1825; // of the file, the damaged row not counted

// The rows, by day, each day in the order of the clock.
std::vector<record::PassageRow> rows();
// passages.csv of them: header, a damaged row (line 2), then the rows.
QByteArray csv();

} // namespace testyear
