#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

// One timetable entry: the 1-based line number and the line's text as read.
struct Ttime {
    int32_t nr = 0;
    QByteArray tijd;
};

// Room for at least 151 entries, and for every line of a longer file.
extern std::vector<Ttime> tijden;
// The nr of the expected train; 0 matches no entry.
extern int32_t nexttrain;

namespace timetable {
constexpr int TableSize = 151;
inline constexpr const char* TimetableFile = "c:\\tijden.txt";
// Everything back to its state at program start (for tests).
void resetState();
} // namespace timetable
