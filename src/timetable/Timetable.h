#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

class QListWidget;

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

// A line's bytes as read, kept beside its text in the list.
QByteArray itemBytes(const QListWidget& list, int row);
// Byte by byte, by unsigned value; a text that begins another is the smaller one.
bool later(QByteArrayView text, QByteArrayView than);
// "Trein van " and the line.
QString trainLabel(const QByteArray& tijd);
} // namespace timetable
