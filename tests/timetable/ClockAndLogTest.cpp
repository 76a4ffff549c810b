/*
 * Checks the clock panel, the train label in Edit5 and the passage log on a form started with a
 * small timetable. Each test sets the fixed clock and then calls clockTick or treinopspoor itself.
 * treinopspoor logs the text Edit5 shows and raises nexttrain; the label follows only at the next
 * clockTick. nexttrain counts lines from 1, and 0 means that none was chosen.
 */
#include "TimetableTestSupport.h"

#include "platform/Clock.h"

using timetabletest::TimetableTest;

namespace {

TEST_F(TimetableTest, ClockPanelShowsDateAndLongTimeFromTheFirstTick) {
    auto form = startWith("08:00\n");
    EXPECT_EQ(form->StatusBar1->panelText(0), "");

    at(9, 3, 7);
    form->clockTick();
    EXPECT_EQ(form->StatusBar1->panelText(0), "15-06-2026  09:03:07");
    // The milliseconds must be cut off, not rounded: 23:59:59.999 may not show as the next day.
    clock_.set(QDateTime(QDate(2027, 1, 2), QTime(23, 59, 59, 999)));
    form->clockTick();
    EXPECT_EQ(form->StatusBar1->panelText(0), "02-01-2027  23:59:59");
}

TEST_F(TimetableTest, ClockPanelFollowsTheLocalesTimeForm) {
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale finnish(QLocale::Finnish, QLocale::Finland);
    struct Case {
        QLocale locale;
        QTime now;
        QString starts;
        QString ends;
    };
    // Newer locale data puts a narrow blank before AM/PM, so only the ends are fixed for it.
    const std::vector<Case> cases = {
        {american, {14, 5, 9}, "15-06-2026  2:05:09", american.pmText()},
        {american, {9, 5, 9}, "15-06-2026  9:05:09", american.amText()},
        {finnish, {14, 5, 9}, "15-06-2026  14.05.09", "14.05.09"},
    };
    auto form = startWith("08:00\n");
    for (const auto& c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.now.toString()).toStdString());
        // One form serves all the rows, so a tick has to use the locale of the moment and not the
        // one from the start.
        platform::setLocale(c.locale);
        clock_.set(QDateTime(QDate(2026, 6, 15), c.now));
        form->clockTick();
        const QString panel = form->StatusBar1->panelText(0);
        EXPECT_TRUE(panel.startsWith(c.starts)) << panel.toStdString();
        EXPECT_TRUE(panel.endsWith(c.ends)) << panel.toStdString();
    }
}

TEST_F(TimetableTest, PassagesAreLoggedAndTheLabelMovesOnAtTheNextTick) {
    at(12, 0);
    auto form = startWith("12:30\n13:00\n");
    ASSERT_EQ(nexttrain, 1);

    at(12, 31, 15);
    form->treinopspoor();
    EXPECT_EQ(nexttrain, 2);
    // Still the old label, although nexttrain has moved on.
    EXPECT_EQ(form->Edit5->text(), "Trein van 12:30");
    form->clockTick();
    EXPECT_EQ(form->Edit5->text(), "Trein van 13:00");

    at(13, 2, 0);
    form->treinopspoor();
    form->clockTick();
    // Past the last entry the label stays, and so does the log's.
    EXPECT_EQ(form->Edit5->text(), "Trein van 13:00");
    at(13, 40, 5);
    form->treinopspoor();
    form->clockTick();

    // The number rises with each passage, also past the two entries: 1, 2, 3, 4. Entries 3 and 4
    // don't exist, so the ticks left the label alone.
    EXPECT_EQ(nexttrain, 4);
    EXPECT_EQ(memoLines(*form), QStringList({"just started!!!", "Trein van 12:30 kwam om 12:31:15",
                                             "Trein van 13:00 kwam om 13:02:00",
                                             "Trein van 13:00 kwam om 13:40:05"}));
}

TEST_F(TimetableTest, WithNoEntryChosenThePassageLogsEdit5ThenTheFirstLine) {
    at(12, 0);
    auto form = startWith("08:00\n09:00\n");
    // Both lines are earlier than 12:00, so nexttrain is 0 and the tick leaves the field's initial
    // text.
    form->clockTick();
    EXPECT_EQ(form->Edit5->text(), "Edit5");

    form->treinopspoor();
    EXPECT_EQ(nexttrain, 1);
    form->clockTick();
    EXPECT_EQ(form->Edit5->text(), "Trein van 08:00");
    EXPECT_EQ(memoLines(*form), QStringList({"just started!!!", "Edit5 kwam om 12:00:00"}));
}

TEST_F(TimetableTest, TheLogTakesWhatTheFieldShowsAndTheTickPutsTheLabelBack) {
    at(12, 0);
    auto form = startWith("12:30\n\n");
    form->Edit5->setText("typed by hand");
    form->treinopspoor();
    EXPECT_EQ(memoLines(*form).last(), "typed by hand kwam om 12:00:00");

    // Entry 2 is an empty line: its label has nothing after "Trein van ".
    form->clockTick();
    EXPECT_EQ(form->Edit5->text(), "Trein van ");
}

TEST_F(TimetableTest, TheLogUsesTheLocalesTimeSeparator) {
    platform::setLocale(QLocale(QLocale::Finnish, QLocale::Finland));
    // The start compares with "11.00" here; "12:30" is later at its second character, before the
    // separators differ.
    at(11, 0);
    auto form = startWith("12:30\n");
    at(12, 31, 15);
    form->treinopspoor();
    EXPECT_EQ(memoLines(*form).last(), "Trein van 12:30 kwam om 12.31.15");
}

} // namespace
