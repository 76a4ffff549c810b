/*
 * Checks the functions that turn dates and times into text. formatDateTime fills fixed patterns in
 * which only the time separator changes with the locale, while longTimeText follows the locale's
 * own long form, with its hour form and AM/PM but without a time zone. Many of the expected texts
 * rest on Qt's locale data, which differs between Qt releases, so some checks look only at the
 * parts that hold for all of them.
 */
#include "platform/TimeFormat.h"

#include <gtest/gtest.h>

namespace {

// Finnish separates with a point and German with a colon, both on a 24-hour clock; American
// English brings AM and PM.
const QLocale Finnish(QLocale::Finnish, QLocale::Finland);
const QLocale German(QLocale::German, QLocale::Germany);
const QLocale AmericanEnglish(QLocale::English, QLocale::UnitedStates);

// Qt's own data is checked first, so that a change there shows up as such and not as a mistake in
// timeSeparator.
TEST(TimeFormat, TheTimeSeparatorComesFromTheLocale) {
    // Qt's locale data: Finnish writes 14.05, the others 14:05.
    ASSERT_TRUE(Finnish.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('.')))
        << Finnish.timeFormat(QLocale::ShortFormat).toStdString();
    struct Case {
        QLocale locale;
        QString separator;
    };
    const std::vector<Case> cases = {
        {QLocale::c(), ":"},
        {German, ":"},
        {AmericanEnglish, ":"},
        {Finnish, "."},
        {QLocale(QLocale::Danish, QLocale::Denmark), "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(platform::timeSeparator(c.locale), c.separator);
    }
}

// In these patterns mm is the month and nn the minutes, whereas Qt's formats use MM and mm. A
// colon stands for the locale's time separator, so Finnish makes 14.05 of hh:nn; the dashes of a
// date stay as they are.
TEST(TimeFormat, PatternsGiveTwoDigitFieldsAndTheLocaleSeparator) {
    // With 999 milliseconds, rounding would show 14:05:10; the 9s for month and second show the
    // leading zero.
    const QDateTime afternoon(QDate(2000, 9, 22), QTime(14, 5, 9, 999));
    const QDateTime morning(QDate(2026, 1, 5), QTime(9, 3, 7));
    const QDateTime midnight(QDate(2026, 12, 31), QTime(0, 0, 0));
    struct Case {
        QLocale locale;
        QDateTime at;
        QString pattern;
        QString text;
    };
    const std::vector<Case> cases = {
        {QLocale::c(), afternoon, "dd-mm-yyyy", "22-09-2000"},
        {QLocale::c(), morning, "dd-mm-yyyy", "05-01-2026"},
        // Seconds are cut, not rounded.
        {QLocale::c(), afternoon, "hh:nn:ss", "14:05:09"},
        {QLocale::c(), afternoon, "hh:nn", "14:05"},
        {QLocale::c(), morning, "hh:nn:ss", "09:03:07"},
        {QLocale::c(), midnight, "hh:nn:ss", "00:00:00"},
        {QLocale::c(), midnight, "dd-mm-yyyy  hh:nn", "31-12-2026  00:00"},
        // Patterns hold no AM/PM, so a 12-hour locale still gets 24-hour text.
        {AmericanEnglish, afternoon, "hh:nn", "14:05"},
        {Finnish, afternoon, "hh:nn", "14.05"},
        {Finnish, afternoon, "hh:nn:ss", "14.05.09"},
        {Finnish, afternoon, "dd-mm-yyyy", "22-09-2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.pattern).toStdString());
        EXPECT_EQ(platform::formatDateTime(c.pattern, c.at, c.locale), c.text);
    }
}

// Whatever belongs to the zone goes with it: brackets around it, a comma before it and the blank
// that would be left at an end. A run such as tttt counts as one zone.
TEST(TimeFormat, TheTimeZoneIsTakenOutOfATimeFormat) {
    // Shapes that Qt's locale data uses.
    struct Case {
        QString format;
        // Two quotes in a row inside quoted text are a literal quote and don't end it, so the t in
        // 'o''clock t' is still text and that format stays whole.
        QString stripped;
    };
    const std::vector<Case> cases = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"H:mm:ss (t)", "H:mm:ss"},
        {"APh:mm:ss [t]", "APh:mm:ss"},
        {"h:mm:ss AP, t", "h:mm:ss AP"},
        {"t APh:mm:ss", "APh:mm:ss"},
        {"HH:mm:ss tttt", "HH:mm:ss"},
        {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},
        {"HH 'h' mm 'min' ss 's' t", "HH 'h' mm 'min' ss 's'"},
        // A t inside quotes is text, not the zone.
        {"HH:mm 'at the station' t", "HH:mm 'at the station'"},
        {"h 'o''clock t' AP", "h 'o''clock t' AP"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        EXPECT_EQ(platform::withoutTimeZone(c.format), c.stripped);
    }
}

TEST(TimeFormat, LongTimeUsesTheLocalesHourFormAndAmPm) {
    const QTime afternoon(14, 5, 9);
    // An hour below ten tells the hour forms apart: German writes 09, Finnish 9.
    const QTime morning(9, 5, 9);
    EXPECT_EQ(platform::longTimeText(afternoon, QLocale::c()), "14:05:09");
    EXPECT_EQ(platform::longTimeText(morning, German), "09:05:09");
    EXPECT_EQ(platform::longTimeText(morning, Finnish), "9.05.09");

    // Newer locale data puts a narrow blank before AM/PM, so only the ends are fixed here.
    const QString pm = platform::longTimeText(afternoon, AmericanEnglish);
    EXPECT_TRUE(pm.startsWith("2:05:09")) << pm.toStdString();
    EXPECT_TRUE(pm.endsWith(AmericanEnglish.pmText())) << pm.toStdString();
    const QString am = platform::longTimeText(morning, AmericanEnglish);
    EXPECT_TRUE(am.startsWith("9:05:09")) << am.toStdString();
    EXPECT_TRUE(am.endsWith(AmericanEnglish.amText())) << am.toStdString();
}

TEST(TimeFormat, NoLocaleShowsATimeZoneInItsLongTime) {
    const QTime at(14, 5, 9);
    const auto locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Without this the loop below could pass on an empty list, having checked nothing.
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& locale : locales) {
        // The zone as this locale itself writes it. It may be empty, and as every text contains
        // the empty one, the check below is then skipped.
        const QString zone = locale.toString(at, QStringLiteral("t"));
        const QString text = platform::longTimeText(at, locale);
        SCOPED_TRACE((locale.name() + " " + locale.timeFormat(QLocale::LongFormat)).toStdString());
        EXPECT_FALSE(text.isEmpty());
        if (!zone.isEmpty()) {
            EXPECT_FALSE(text.contains(zone)) << text.toStdString();
        }
        // Taking a zone away from either end must not leave its blank behind.
        EXPECT_EQ(text, text.trimmed());
    }
}

} // namespace
