// One status bar panel shared by several senders: each posts and takes down its own notice, and
// the panel shows the one put up last of those still up, else its own text.
#include "platform/NoticeBoard.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct Step {
    const char* sender;
    const char* text; // empty: taken down
    const char* toolTip;
    const char* shown;    // the panel's text after the step
    const char* shownTip; // and its tool tip
};

TEST(NoticeBoardTest, ThePanelShowsTheLatestNoticeStillUpElseItsOwnText) {
    platform::StatusBar bar({175, 175, 150});
    bar.setPanelText(1, "versie");
    platform::NoticeBoard board(bar, 1);
    const auto* panel = bar.findChildren<QLabel*>().at(1);

    const Step steps[] = {
        {"record", "record: disk full", "", "record: disk full", "record: disk full"},
        {"outages", "outages: disk full", "", "outages: disk full", "outages: disk full"},
        // The same notice again is no news: it keeps its place behind the outages.
        {"record", "record: disk full", "", "outages: disk full", "outages: disk full"},
        // A changed one is, and goes in front.
        {"record", "record: read-only", "", "record: read-only", "record: read-only"},
        {"setup", "setup.ini partly ignored", "redmin 250 is above redmax 230",
         "setup.ini partly ignored", "redmin 250 is above redmax 230"},
        // Taking down one that isn't shown changes nothing in sight.
        {"outages", "", "", "setup.ini partly ignored", "redmin 250 is above redmax 230"},
        // The one shown goes: the next latest comes back.
        {"setup", "", "", "record: read-only", "record: read-only"},
        // Nothing to take down.
        {"setup", "", "", "record: read-only", "record: read-only"},
        {"record", "", "", "versie", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.sender) + " \"" + step.text + "\"");
        board.post(step.sender, step.text, step.toolTip);
        EXPECT_EQ(bar.panelText(1), step.shown);
        EXPECT_EQ(panel->toolTip(), step.shownTip);
        EXPECT_EQ(panel->accessibleDescription(), step.shownTip);
        EXPECT_EQ(board.notice(step.sender), step.text);
    }
    EXPECT_EQ(board.shownSender(), "");
    EXPECT_EQ(bar.notice(1), "");
}

// The panel's own text set meanwhile is what comes back; the other panels are never touched.
TEST(NoticeBoardTest, KeepsToItsPanel) {
    platform::StatusBar bar({175, 175, 150});
    bar.setPanelText(0, "clock");
    bar.setPanelText(1, "versie 1");
    bar.setPanelText(2, "camera");
    platform::NoticeBoard board(bar, 1);
    board.post("record", "record: disk full");
    bar.setPanelText(1, "versie 2");
    EXPECT_EQ(bar.panelText(1), "record: disk full");
    EXPECT_EQ(board.shownSender(), "record");
    board.clear("record");
    EXPECT_EQ(bar.panelText(0), "clock");
    EXPECT_EQ(bar.panelText(1), "versie 2");
    EXPECT_EQ(bar.panelText(2), "camera");
}

// A passing remark comes down by itself and the notice behind it shows again; a later post of
// the sender's without a lifetime stays. (A lifetime of 0 ends at the next pass of the loop.)
TEST(NoticeBoardTest, ARemarkWithALifetimeComesDownByItself) {
    using std::chrono::milliseconds;
    platform::StatusBar bar({175, 175, 150});
    bar.setPanelText(1, "versie");
    platform::NoticeBoard board(bar, 1);
    board.post("record", "record: disk full");
    board.post("steady", "steady: light changed", QString(), milliseconds(0));
    EXPECT_EQ(bar.panelText(1), "steady: light changed");
    QCoreApplication::processEvents();
    EXPECT_EQ(board.notice("steady"), "");
    EXPECT_EQ(bar.panelText(1), "record: disk full");
    EXPECT_EQ(board.notice("record"), "record: disk full");

    board.post("steady", "steady: light changed", QString(), milliseconds(0));
    board.post("steady", "steady: camera moved");
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.panelText(1), "steady: camera moved");
    board.clear("steady");
    EXPECT_EQ(bar.panelText(1), "record: disk full");
}

} // namespace
