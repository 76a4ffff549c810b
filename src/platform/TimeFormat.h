#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace platform {

// The text a locale puts between hours and minutes, read from its short time format; ":" when
// that format shows none.
QString timeSeparator(const QLocale& locale);

// Formats a moment with a pattern: "dd" day, "mm" month, "yyyy" year, "hh" hour 00 to 23, "nn"
// minutes and "ss" seconds, all with leading zeros and ASCII digits; each ":" becomes the
// locale's time separator; every other character is copied.
QString formatDateTime(QStringView pattern, const QDateTime& at, const QLocale& locale);
// The same for the current moment of the clock in force, in the locale in force.
QString formatDateTime(QStringView pattern);

// A Qt time format without its time-zone part (and the brackets or separator that hold it).
QString withoutTimeZone(const QString& qtTimeFormat);
// The locale's long time format without a time zone: its own hour form, separator and AM/PM.
QString longTimeFormat(const QLocale& locale);
QString longTimeText(const QTime& time, const QLocale& locale);

} // namespace platform
