// The status bar's middle panel, shared by the record (a row or a picture not written), the
// outages (outages.csv not written) and setup.ini's note: each puts up and takes down only its
// own notice; the one put up last of those still up shows, and the version when none is.
#include "support/PassageTest.h"

#include "app/Wiring.h"
#include "detect/DetectionState.h"
#include "setup/SetupMenu.h"
#include "support/RowName.h"

#include <QDir>
#include <QLabel>
#include <cerrno>

using namespace testsupport;

namespace {

const QString Version = QStringLiteral("versie 1.4   22-9-2000");
const QString RecordFailed = "record: " + qt_error_string(EISDIR);
const QString OutagesFailed = "outages: " + qt_error_string(EISDIR);
const QString SetupNote = QStringLiteral("setup.ini partly ignored");
const QString SetupDetail =
    QStringLiteral("Not taken from setup.ini:\nredmin 250 is above redmax 230");

enum class Act {
    RecordFails,        // a folder where passages.csv belongs, and a passage
    RecordRecovers,     // the folder gone, and a passage
    OutageUnwritable,   // a folder where outages.csv belongs, and an outage of a minute ends
    OutagesWritten,     // the folder gone, and the next second
    RememberUpsideDown, // remember, with a colour range upside down
    RememberGood,       // the range set right, remember
    Forget,
};

struct Step {
    Act act;
    QString shown;
    QString toolTip{}; // empty: the notice itself
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class NoticePanelTest : public PassageTest, public ::testing::WithParamInterface<Scenario> {
protected:
    void SetUp() override {
        PassageTest::SetUp();
        writeTimetable("12:01\n12:02\n12:03\n");
    }
    void act(TForm1& form, Act what) {
        switch (what) {
        case Act::RecordFails:
            ASSERT_TRUE(QDir().mkpath(dataPath("passages.csv/inside")));
            drivePassage(form);
            break;
        case Act::RecordRecovers:
            ASSERT_TRUE(QDir(dataPath("passages.csv")).removeRecursively());
            drivePassage(form);
            break;
        case Act::OutageUnwritable:
            // The camera has given nothing since the first tick; a minute more, and scan
            // unticked ends the outage.
            ASSERT_TRUE(QDir().mkpath(dataPath("outages.csv/inside")));
            for (int second = 0; second < 61; ++second)
                tick(form, emptyScene());
            form.CheckBox3->setChecked(false);
            form.clockTick();
            form.CheckBox3->setChecked(true);
            break;
        case Act::OutagesWritten:
            ASSERT_TRUE(QDir(dataPath("outages.csv")).removeRecursively());
            clock_.advance(1);
            form.clockTick();
            break;
        case Act::RememberUpsideDown:
            settings.redmin = 250;
            settings.redmax = 230;
            form.wiring().setupMenu().rememberItem->trigger();
            break;
        case Act::RememberGood:
            settings.redmin = 220;
            settings.redmax = 256;
            form.wiring().setupMenu().rememberItem->trigger();
            break;
        case Act::Forget:
            form.wiring().setupMenu().forgetItem->trigger();
            break;
        }
    }
};

TEST_P(NoticePanelTest, EachPartPostsAndTakesDownItsOwn) {
    auto form = watchingForm();
    const auto* panel = form->StatusBar1->findChildren<QLabel*>().at(TForm1::NoticePanel);
    EXPECT_EQ(form->StatusBar1->panelText(TForm1::NoticePanel), Version);
    int number = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++number);
        act(*form, step.act);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(form->StatusBar1->panelText(TForm1::NoticePanel), step.shown);
        const QString tip = step.shown == Version    ? QString()
                            : step.toolTip.isEmpty() ? step.shown
                                                     : step.toolTip;
        EXPECT_EQ(panel->toolTip(), tip);
    }
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, NoticePanelTest,
    ::testing::Values(
        Scenario{"RecordOutageRememberRecovery",
                 {{Act::RecordFails, RecordFailed},
                  {Act::OutageUnwritable, OutagesFailed},
                  {Act::RememberUpsideDown, SetupNote, SetupDetail},
                  // The outages fail again every second: no news, the note stays in front.
                  {Act::RecordRecovers, SetupNote, SetupDetail},
                  {Act::RememberGood, OutagesFailed},
                  {Act::OutagesWritten, Version}}},
        // A note put up and taken down while a record notice shows leaves nothing of it behind.
        Scenario{"RememberWhileARecordNoticeShows",
                 {{Act::RecordFails, RecordFailed},
                  {Act::RememberUpsideDown, SetupNote, SetupDetail},
                  {Act::RememberGood, RecordFailed},
                  {Act::RecordRecovers, Version}}},
        Scenario{"ForgetUnderARecordNotice",
                 {{Act::RememberUpsideDown, SetupNote, SetupDetail},
                  {Act::RecordFails, RecordFailed},
                  {Act::Forget, RecordFailed},
                  {Act::RecordRecovers, Version}}},
        Scenario{"OutagesWrittenUnderTheNote",
                 {{Act::OutageUnwritable, OutagesFailed},
                  {Act::RememberUpsideDown, SetupNote, SetupDetail},
                  {Act::OutagesWritten, SetupNote, SetupDetail},
                  {Act::RememberGood, Version}}}),
    RowName());

} // namespace
