#pragma once
#include <QDateTime>
#include <QLocale>

namespace platform {

// Where the program reads the time of day. Tests put in a clock of their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The clock in force: the one set, else the system clock.
const Clock& clock();
// nullptr puts the system clock back. The caller keeps ownership.
void setClock(const Clock* clock);

// The user's locale for date and time texts: the one set, else Qt's system locale.
QLocale locale();
void setLocale(const QLocale& locale);
void resetLocale();

} // namespace platform
