/*
 * Formats dates and times with the separator and long time form of a locale. The separator is
 * found by walking the locale's short time format, and formatDateTime then puts it in for each
 * colon of a pattern. For long times the locale's own format is used, with the time zone cut out
 * first. Both walks over a locale format track single quotes, because quoted letters are plain
 * text and not fields.
 */
#include "platform/TimeFormat.h"

#include "platform/Clock.h"

namespace platform {
namespace {

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool isQuote(QChar c) {
    return c == QLatin1Char('\'');
}

} // namespace

// Collects what stands between the last hour letter and the first minute letter after it. For
// "H'h'mm" the opening quote ends the hour, the quoted h is collected as text, and the m returns
// "h"; for "h:mm" the result is ":".
QString timeSeparator(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    enum { BeforeHour, InHour, AfterHour } state = BeforeHour;
    bool quoted = false;
    QString between;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        bool literal = quoted;
        if (isQuote(c)) {
            // Two quotes stand for one, inside quotes or out.
            if (i + 1 < format.size() && isQuote(format[i + 1])) {
                ++i;
                literal = true;
            } else {
                quoted = !quoted;
                if (state == InHour)
                    state = AfterHour;
                continue;
            }
        }
        if (!literal && (c == QLatin1Char('h') || c == QLatin1Char('H'))) {
            // Each hour letter starts the collection anew, so the second h of "hh" leaves nothing
            // behind from the first.
            state = InHour;
            between.clear();
            continue;
        }
        if (state == InHour)
            state = AfterHour;
        if (state != AfterHour)
            continue;
        if (!literal && c == QLatin1Char('m'))
            return between.isEmpty() ? QStringLiteral(":") : between;
        between += c;
    }
    return QStringLiteral(":");
}

QString formatDateTime(QStringView pattern, const QDateTime& at, const QLocale& locale) {
    const QDate date = at.date();
    const QTime time = at.time();
    const QString separator = timeSeparator(locale);
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = pattern.sliced(i);
        if (rest.startsWith(u"yyyy")) {
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            i += 4;
            continue;
        }
        // Stays -1 when no two-letter field starts here; the character is then copied by itself
        // and the walk moves on by one instead of two.
        int value = -1;
        if (rest.startsWith(u"dd"))
            value = date.day();
        else if (rest.startsWith(u"mm"))
            value = date.month();
        else if (rest.startsWith(u"hh"))
            value = time.hour();
        else if (rest.startsWith(u"nn"))
            value = time.minute();
        else if (rest.startsWith(u"ss"))
            value = time.second();
        if (value >= 0) {
            out += twoDigits(value);
            i += 2;
        } else {
            // With "." as the separator, "hh:nn" at five past nine gives "09.05".
            out += rest[0] == QLatin1Char(':') ? separator : rest.first(1).toString();
            ++i;
        }
    }
    return out;
}

QString formatDateTime(QStringView pattern) {
    return formatDateTime(pattern, clock().now(), locale());
}

// Cuts out each unquoted run of t together with its brackets and the blank or comma that joined
// it. In "HH:mm:ss (t)" the run at 10 grows to the brackets, 9 to 12, then takes the blank at 8,
// which leaves "HH:mm:ss". In "t HH:mm" nothing stands before the run, so the blank after it goes
// instead.
QString withoutTimeZone(const QString& qtTimeFormat) {
    QString f = qtTimeFormat;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (isQuote(f[i])) {
            // A doubled quote flips this twice and so leaves the state as it was.
            quoted = !quoted;
            continue;
        }
        if (quoted || f[i] != QLatin1Char('t'))
            continue;
        qsizetype start = i;
        qsizetype end = i;
        while (end < f.size() && f[end] == QLatin1Char('t'))
            ++end;
        if (start > 0 && end < f.size() &&
            ((f[start - 1] == QLatin1Char('(') && f[end] == QLatin1Char(')')) ||
             (f[start - 1] == QLatin1Char('[') && f[end] == QLatin1Char(']')))) {
            --start;
            ++end;
        }
        // Take away what joined the zone to the rest: the blank or comma before it, or, at the
        // very start, the blank after it.
        qsizetype before = start;
        while (before > 0 && (f[before - 1].isSpace() || f[before - 1] == QLatin1Char(',')))
            --before;
        if (before < start)
            start = before;
        else
            while (end < f.size() && f[end].isSpace())
                ++end;
        f.remove(start, end - start);
        // The loop's own step then lands on the first character after the gap; at the very start
        // this is -1, which the signed index allows.
        i = start - 1;
    }
    return f;
}

QString longTimeFormat(const QLocale& locale) {
    return withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
}

QString longTimeText(const QTime& time, const QLocale& locale) {
    return locale.toString(time, longTimeFormat(locale));
}

} // namespace platform
