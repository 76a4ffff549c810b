/*
 * Checks that a notice covers a panel's text and tool tip without losing them: what is set
 * meanwhile is kept underneath and shows once the notice is cleared. A notice too long for its
 * panel is cut there, but stays whole in notice(), the tool tip and the accessible description.
 */
#include "platform/StatusBar.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusBarTest, ANoticeStandsInForThePanelsTextUntilCleared) {
    platform::StatusBar bar({175, 175, 150});
    bar.setPanelText(1, "versie");
    bar.showNotice(1, "record: disk full");
    EXPECT_EQ(bar.panelText(1), "record: disk full");
    bar.setPanelText(1, "versie 2"); // set meanwhile: kept, not shown
    bar.setPanelText(0, "clock");    // other panels go on
    EXPECT_EQ(bar.panelText(1), "record: disk full");
    EXPECT_EQ(bar.panelText(0), "clock");
    bar.clearNotice(1);
    EXPECT_EQ(bar.panelText(1), "versie 2");
    EXPECT_EQ(bar.notice(1), "");
}

TEST(StatusBarTest, ANoticeTooLongForItsPanelIsCutShortAndWholeInTheToolTip) {
    platform::StatusBar bar({60, 60});
    const QString notice = "passages.csv: a reason far too long for a panel this narrow";
    bar.showNotice(0, notice);
    EXPECT_NE(bar.panelText(0), notice);
    // U+2026 is the ellipsis as one character. Where the cut falls depends on the font, so only
    // the end is checked.
    EXPECT_TRUE(bar.panelText(0).endsWith(QChar(0x2026)));
    EXPECT_EQ(bar.notice(0), notice);
    // Counts on the bar creating its labels in panel order, since findChildren lists children in
    // the order they were added.
    const auto* panel = bar.findChildren<QLabel*>().at(0);
    EXPECT_EQ(panel->toolTip(), notice);
    EXPECT_EQ(panel->accessibleDescription(), notice);
}

// The panel's own tool tip (what "setup.ini partly ignored" stands for) comes back with its text.
TEST(StatusBarTest, APanelsOwnToolTipComesBackWhenTheNoticeIsCleared) {
    platform::StatusBar bar({175, 175, 150});
    const auto* panel = bar.findChildren<QLabel*>().at(1);
    bar.setPanelText(1, "setup.ini partly ignored");
    bar.setPanelToolTip(1, "trainby \"x\" is not a whole number");
    bar.showNotice(1, "record: disk full");
    EXPECT_EQ(panel->toolTip(), "record: disk full");
    bar.clearNotice(1);
    EXPECT_EQ(bar.panelText(1), "setup.ini partly ignored");
    EXPECT_EQ(panel->toolTip(), "trainby \"x\" is not a whole number");
    EXPECT_EQ(panel->accessibleDescription(), "trainby \"x\" is not a whole number");
}

} // namespace
