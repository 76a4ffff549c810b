// The whole program on the demo camera: every train that drives through is logged once, with the
// label of the train the timetable expected.
#include "support/AppTest.h"

#include "capture/CaptureWindow.h"

using namespace testsupport;

namespace {

class DemoEndToEndTest : public AppTest {};

TEST_F(DemoEndToEndTest, TenTrainsInTenLogLinesOutEachWithItsLabel) {
    // The clock stands at 12:00:00; the first later line is the first one.
    QByteArray timetable;
    for (int minute = 1; minute <= 20; ++minute)
        timetable += QStringLiteral("12:%1\n").arg(minute, 2, 10, QLatin1Char('0')).toLatin1();
    writeTimetable(timetable);
    capture::setDriverSource(QStringLiteral("demo"));
    auto form = createForm();
    form->CheckBox3->setChecked(true);

    // A train every 45 seconds from the first connect: ten of them within 450 seconds, the
    // eleventh not yet arrived. The clock runs one second per tick, as fast as the test goes.
    for (int second = 0; second < 10 * 45; ++second) {
        clock_.advance(1);
        form->clockTick();
        form->scanTick();
    }

    EXPECT_TRUE(boxes_.boxes.empty());
    const QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 11) << form->Memo1->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "just started!!!");
    for (int train = 1; train <= 10; ++train) {
        const QString label =
            QStringLiteral("Trein van 12:%1 kwam om ").arg(train, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(lines[train].startsWith(label)) << lines[train].toStdString();
    }
}

} // namespace
