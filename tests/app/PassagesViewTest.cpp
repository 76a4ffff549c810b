// view → passages as the window opens it, following the record as it is written; and the demo
// camera's trains matched to a timetable of a line every minute.
#include "support/PassageTest.h"

#include "app/Wiring.h"
#include "capture/CaptureWindow.h"
#include "passages/DelayPlot.h"
#include "passages/PassagesModel.h"
#include "passages/PassagesWindow.h"
#include "platform/CsvAppender.h"
#include "record/RecordOptions.h"
#include "record/RecordReader.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

using namespace testsupport;

namespace {

class PassagesViewTest : public PassageTest {
protected:
    static QAction* passagesItem(TForm1& form) {
        return form.findChild<QAction*>(QStringLiteral("passages1"));
    }
    static passages::PassagesWindow* window(TForm1& form) { return form.wiring().passagesWindow(); }
};

TEST_F(PassagesViewTest, TheMenuOpensTheRecordAndItFollowsNewRows) {
    writeFile("passages.csv", "\xEF\xBB\xBF"
                              "date,time,train,planned,delay_min,block2_s,picture\r\n"
                              "2026-06-15,09:30:02,Trein van 09:30,09:30,0,9,\r\n");
    writeTimetable("12:01\n12:02\n");
    auto form = watchingForm();
    QMenu* view = form->findChild<QMenu*>(QStringLiteral("view1"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->actions().size(), 2);
    EXPECT_EQ(view->actions()[1], passagesItem(*form));
    EXPECT_EQ(passagesItem(*form)->text(), "passages");

    EXPECT_EQ(window(*form), nullptr);
    passagesItem(*form)->trigger();
    passages::PassagesWindow* shown = window(*form);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isWindow());
    EXPECT_EQ(shown->windowTitle(), "passages");
    // The record is read on a thread of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->reading(); }, 30000));
    EXPECT_EQ(shown->shownDay(), QDate(2026, 6, 15));
    EXPECT_EQ(shown->model()->rowCount(), 1);
    // Every control a screen reader reaches has a name.
    for (QWidget* control :
         std::initializer_list<QWidget*>{shown->dayPicker(), shown->table(), shown->folderButton(),
                                         shown->plot(), shown->summary(), shown->status()})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();

    // A passage now is in the window as soon as it is in the file.
    drivePassage(*form);
    ASSERT_EQ(shown->model()->rowCount(), 2);
    const QModelIndex train = shown->model()->index(1, passages::PassagesModel::TrainCol);
    EXPECT_EQ(shown->model()->data(train, Qt::DisplayRole).toString(), "Trein van 12:01");

    // Opened again: the same window, to the front.
    passagesItem(*form)->trigger();
    EXPECT_EQ(window(*form), shown);
    EXPECT_TRUE(boxes_.boxes.empty());
}

// The demo camera's trains against a line every minute: each row a matched or an extra train,
// no line taken twice, no delay beyond the matching window.
TEST_F(PassagesViewTest, TheDemoAgainstALineEveryMinute) {
    QByteArray timetable;
    for (int minute = 11 * 60; minute < 14 * 60; ++minute)
        timetable += QStringLiteral("%1:%2 Sprinter\n")
                         .arg(minute / 60, 2, 10, QLatin1Char('0'))
                         .arg(minute % 60, 2, 10, QLatin1Char('0'))
                         .toLatin1();
    writeTimetable(timetable);
    capture::setDriverSource(QStringLiteral("demo"));
    auto form = createForm();
    form->Timer1->stop();
    form->Timer2->stop();
    form->CheckBox3->setChecked(true);
    for (int second = 0; second < 15 * 60; ++second) {
        clock_.advance(1);
        form->clockTick();
        form->scanTick();
    }
    EXPECT_TRUE(boxes_.boxes.empty());

    const record::RecordContents record = record::readRecord(dataPath("passages.csv"));
    EXPECT_EQ(record.skipped, 0);
    ASSERT_GE(record.rows.size(), 15u) << "a demo train about every 45 seconds";
    std::set<QTime> taken;
    int matched = 0;
    for (const record::PassageRow& row : record.rows) {
        SCOPED_TRACE(row.time.toString().toStdString());
        ASSERT_TRUE(row.kind == record::RowKind::Matched || row.kind == record::RowKind::Extra);
        if (row.kind == record::RowKind::Extra) {
            EXPECT_FALSE(row.planned.isValid());
            continue;
        }
        ++matched;
        EXPECT_TRUE(taken.insert(row.planned).second) << "taken twice";
        ASSERT_TRUE(row.delayMin.has_value());
        EXPECT_LE(std::abs(*row.delayMin), record::DefaultMatchMinutes);
        EXPECT_EQ(row.train, "Trein van " + row.planned.toString(u"HH:mm") + " Sprinter");
    }
    EXPECT_GE(matched, 10);
}

// The window open on a record a hand (or an attacker) filled, while the demo's trains pass:
// a picture that is a FIFO, pictures named outside passages/, a label of half a megabyte and a
// row of ten. The window shows what it may, says what it skipped, and every train is logged.
TEST_F(PassagesViewTest, AHostileRecordOpenWhileTheDemoPlaysCostsNoTrain) {
    QByteArray timetable;
    for (int minute = 11 * 60; minute < 14 * 60; ++minute)
        timetable += QStringLiteral("%1:%2 Sprinter\n")
                         .arg(minute / 60, 2, 10, QLatin1Char('0'))
                         .arg(minute % 60, 2, 10, QLatin1Char('0'))
                         .toLatin1();
    writeTimetable(timetable);

    QTemporaryDir elsewhere;
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(elsewhere.filePath("secret.jpg"), "JPG"));
    ASSERT_TRUE(picture.save(dataPath("secret.jpg"), "JPG"));
    ASSERT_TRUE(QDir().mkpath(dataPath("passages/2026-06-15")));
    ASSERT_EQ(mkfifo(QFile::encodeName(dataPath("passages/2026-06-15/fifo.jpg")), 0600), 0);
    ASSERT_TRUE(
        QFile::link(elsewhere.filePath("secret.jpg"), dataPath("passages/2026-06-15/link.jpg")));
    const QStringList hostile = {"passages/2026-06-15/fifo.jpg", elsewhere.filePath("secret.jpg"),
                                 "passages/2026-06-15/../../secret.jpg",
                                 "passages/2026-06-15/link.jpg",
                                 ":/qt-project.org/styles/commonstyle/images/up-16.png"};
    QByteArray csv = "\xEF\xBB\xBF" + platform::csvRecord(record::columnNames()) + "\r\n";
    const auto row = [](int second, const QString& train, const QString& picture) {
        return platform::csvRecord({"2026-06-15", QStringLiteral("11:00:%1").arg(second), train, "",
                                    "", "", picture, "", "", "extra", "", ""}) +
               "\r\n";
    };
    for (int i = 0; i < hostile.size(); ++i)
        csv += row(10 + i, "x", hostile[i]);
    csv += row(20, QString(500000, QLatin1Char('a')), "");
    csv += row(21, QString(10 << 20, QLatin1Char('b')), "");
    writeFile("passages.csv", csv);

    capture::setDriverSource(QStringLiteral("demo"));
    auto form = createForm();
    form->Timer1->stop();
    form->Timer2->stop();
    passagesItem(*form)->trigger();
    passages::PassagesWindow* shown = window(*form);
    ASSERT_NE(shown, nullptr);
    shown->resize(900, 900);
    form->CheckBox3->setChecked(true);
    for (int second = 0; second < 15 * 60; ++second) {
        clock_.advance(1);
        form->clockTick();
        form->scanTick();
        if (second % 5 == 0) {
            // What the event loop does between ticks: the readers' answers, a paint.
            QCoreApplication::processEvents();
            shown->grab();
        }
    }
    EXPECT_TRUE(boxes_.boxes.empty());

    const record::RecordContents record = record::readRecord(dataPath("passages.csv"));
    int trains = 0;
    for (const record::PassageRow& passage : record.rows)
        trains += passage.time >= QTime(12, 0);
    EXPECT_GE(trains, 15) << "a demo train about every 45 seconds";
    EXPECT_EQ(record.skipped, 1);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown->grab();
            return !shown->reading() && shown->model()->refusedCount() == hostile.size();
        },
        30000));
    const passages::PassagesModel& model = *shown->model();
    EXPECT_EQ(model.rowCount(), hostile.size() + 1 + trains);
    const auto pictureText = [&](int row) {
        return model
            .data(model.index(row, passages::PassagesModel::PictureCol), Qt::AccessibleTextRole)
            .toString();
    };
    EXPECT_EQ(pictureText(0), "picture not shown: it is not a regular file");
    EXPECT_EQ(pictureText(3), "picture not shown: it leads outside passages/");
    for (int i : {1, 2, 4})
        EXPECT_EQ(pictureText(i), "picture not shown: it is not named as a picture of passages/");
    // The demo's own trains are shown.
    EXPECT_EQ(pictureText(hostile.size() + 1), "picture, double-click to open");
    EXPECT_EQ(
        model.data(model.index(hostile.size(), passages::PassagesModel::TrainCol), Qt::DisplayRole)
            .toString()
            .size(),
        passages::PassagesModel::TrainShown + 1);
    const QString status = shown->status()->text();
    EXPECT_TRUE(status.contains("Skipped 1 damaged row (line 8)")) << status.toStdString();
    EXPECT_TRUE(status.contains("Not shown: 5 pictures of this day: ")) << status.toStdString();
}

} // namespace
