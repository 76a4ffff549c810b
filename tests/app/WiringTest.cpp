// What the window tells by its signals, once per event, and what the wiring makes of it.
#include "support/PassageTest.h"

#include "app/Wiring.h"
#include "detect/DetectionState.h"
#include "record/DayFolders.h"
#include "record/PassageKeeper.h"
#include "support/RowName.h"
#include "timetable/Timetable.h"

#include <QDir>
#include <QSignalSpy>

using namespace testsupport;

namespace {

class WiringTest : public PassageTest {};

class ArmingEndsTest;

// Each way an arming ends: how often the window says "armed", "disarmed" and "passage".
struct ArmingCase {
    const char* name;
    std::function<void(ArmingEndsTest&, TForm1&)> events;
    int armed, disarmed, passages;
};
void PrintTo(const ArmingCase& c, std::ostream* os) {
    *os << c.name;
}

class ArmingEndsTest : public WiringTest, public ::testing::WithParamInterface<ArmingCase> {
public:
    // The fixture's scripted train, for the rows.
    void arm(TForm1& form) { tick(form, frontInBlock1()); }
    void passage(TForm1& form) { drivePassage(form); }
};

TEST_P(ArmingEndsTest, EachIsToldOnce) {
    auto form = watchingForm();
    QSignalSpy armed(form.get(), &TForm1::armed);
    QSignalSpy disarmed(form.get(), &TForm1::disarmed);
    QSignalSpy passages(form.get(), &TForm1::passage);
    GetParam().events(*this, *form);
    EXPECT_EQ(armed.count(), GetParam().armed);
    EXPECT_EQ(disarmed.count(), GetParam().disarmed);
    EXPECT_EQ(passages.count(), GetParam().passages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArmingEndsTest,
    ::testing::Values(
        // A passage ends its arming itself: no "disarmed" besides.
        ArmingCase{"APassage", [](ArmingEndsTest& t, TForm1& f) { t.passage(f); }, 1, 0, 1},
        ArmingCase{"ScanTickedAgainWhileArmed",
                   [](ArmingEndsTest& t, TForm1& f) {
                       t.arm(f);
                       f.CheckBox3->setChecked(false);
                       f.CheckBox3->setChecked(true);
                   },
                   1, 1, 0},
        ArmingCase{"ScanTickedAgainUnarmed",
                   [](ArmingEndsTest&, TForm1& f) {
                       f.CheckBox3->setChecked(false);
                       f.CheckBox3->setChecked(true);
                   },
                   0, 0, 0},
        // A click, as a user's or a screen reader's.
        ArmingCase{"UntickedByHand",
                   [](ArmingEndsTest& t, TForm1& f) {
                       t.arm(f);
                       f.CheckBox2->click();
                       EXPECT_FALSE(f.CheckBox2->isChecked());
                   },
                   1, 1, 0},
        ArmingCase{"TickedByHand",
                   [](ArmingEndsTest&, TForm1& f) {
                       f.CheckBox2->click();
                       EXPECT_TRUE(f.CheckBox2->isChecked());
                   },
                   0, 0, 0}),
    RowName());

// The passage carries the label as the log line wrote it, typed over or not, and its moment.
TEST_F(WiringTest, APassageCarriesTheLabelAsLoggedAndItsMoment) {
    writeTimetable("12:01 Zwolle\n12:30 Deventer\n");
    auto form = watchingForm();
    QSignalSpy passages(form.get(), &TForm1::passage);
    drivePassage(*form);
    ASSERT_EQ(passages.count(), 1);
    const auto seen = [&](int i) { return passages[i][0].value<record::Sighting>(); };
    EXPECT_EQ(seen(0).label, "Trein van 12:01 Zwolle");
    EXPECT_EQ(seen(0).at, QDateTime(QDate(2026, 6, 15), QTime(12, 0, 4)));
    // The scan cycle's detector tells nothing besides.
    EXPECT_EQ(seen(0).direction, record::Direction::Unknown);
    EXPECT_FALSE(seen(0).seenMs);
    EXPECT_EQ(nexttrain, 2);

    tick(*form, frontInBlock1());
    tick(*form, trainInBothBlocks());
    form->Edit5->setText("Sprinter");
    writeFrame(emptyScene());
    clock_.advance(1);
    form->scanTick();
    ASSERT_EQ(passages.count(), 2);
    EXPECT_EQ(seen(1).label, "Sprinter");
}

// The window's record prunes old pictures as soon as the window is there.
TEST_F(WiringTest, TheRecordPrunesAtStart) {
    record::setKeepDays(10);
    ASSERT_TRUE(QDir().mkpath(dataPath("passages/2026-06-04")));
    ASSERT_TRUE(QDir().mkpath(dataPath("passages/2026-06-05")));
    // A train today: the days are counted back from today.
    ASSERT_TRUE(QDir().mkpath(dataPath("passages/2026-06-15")));
    auto form = createForm();
    form->wiring().keeper().waitForWorkers();
    record::setKeepDays(record::DefaultKeepDays);
    EXPECT_FALSE(QDir(dataPath("passages/2026-06-04")).exists());
    EXPECT_TRUE(QDir(dataPath("passages/2026-06-05")).exists());
}

} // namespace
