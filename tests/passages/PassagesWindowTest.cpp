/*
 * Drives a real PassagesWindow over a temporary data folder and checks the texts, colours and
 * pictures it shows. The fixture writes a passages.csv and small JPEGs, a test builds the window
 * on that folder, and settle() runs the event loop until the record's reader has answered.
 * Expectations on model, picker, summary and status hold only after that wait, and again after a
 * change of day. Thumbnails and large pictures arrive later still, so those tests wait for a
 * counter, a window or a status text. Live rows go in through rowAppended(), whose effects are
 * checked at once, without a wait.
 */
#include "passages/PassagesWindow.h"
#include "passages/DaySummary.h"
#include "passages/DelayPlot.h"
#include "passages/PassagesModel.h"
#include "passages/PictureWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using passages::PassagesModel;
using passages::PassagesWindow;

namespace {

// An old header, rows of this version after it, a row cut short, a train not seen that was
// written after the passages that followed its planned time, and pictures for some rows.
const char* const Record =
    "\xEF\xBB\xBF"
    "date,time,train,planned,delay_min,block2_s,picture\r\n"
    "2026-06-14,08:00:30,Trein van 08:00,08:00,0,7,passages/2026-06-14/08-00-30.jpg\r\n"
    "2026-06-14,08:40:00,Trein van 08:30,08:30,10,,\r\n"
    "2026-06-15,07:00:40,Trein van 07:00,07:00,0,,passages/2026-06-15/07-00-40.jpg,"
    "1\xE2\x86\x92"
    "2,6,matched,90,150\r\n"
    "2026-06-15,07:34:10,Trein van 07:30,07:30,4,,passages/2026-06-15/07-34-10.jpg,,,matched,,\r\n"
    "2026-06-15,07:58:20,Trein van 08:00,08:00,-2,,,,,matched,,\r\n"
    "2026-06-15,09:15:30,Edit5,,,,passages/2026-06-15/09-15-30.jpg,2\xE2\x86\x92"
    "1,,extra,,\r\n"
    "2026-06-15,12:0\r\n"
    "2026-06-15,,Trein van 09:00,09:00,,,,,,not seen,,\r\n"
    "2026-06-15,09:31:05,Trein van 09:30,09:30,1,,,,,matched,,\r\n";

// The thumbnail test relies on this size: 320 x 180 scaled down by four is exactly 80 x 45, so no
// rounding is involved.
const QSize PictureSize(320, 180);

// Until the record's reader has answered: it reads on a thread of its own.
void settle(PassagesWindow& window) {
    // The wait keeps processing events, which lets the reader's answer reach the window. A failed
    // ASSERT here returns from settle() only: the failure is recorded, but the calling test goes
    // on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.reading(); }, 30000));
}

// Googletest makes a new fixture object for each test, so a test may rewrite the record or remove
// pictures without touching the next one. The windows are locals of the test bodies and are gone
// before the folder is.
class PassagesWindowTest : public ::testing::Test {
protected:
    // Writes the four pictures that Record names, one for 2026-06-14 and three for 2026-06-15; the
    // thumbnail counts below depend on that split. The folders are made first because
    // QImage::save() does not create them.
    void SetUp() override {
        writeRecord(Record);
        for (const char* picture :
             {"passages/2026-06-14/08-00-30.jpg", "passages/2026-06-15/07-00-40.jpg",
              "passages/2026-06-15/07-34-10.jpg", "passages/2026-06-15/09-15-30.jpg"}) {
            const QString path = dataPath(QString::fromLatin1(picture));
            QDir().mkpath(QFileInfo(path).path());
            QImage image(PictureSize, QImage::Format_RGB32);
            image.fill(QColor(200, 160, 40));
            ASSERT_TRUE(image.save(path, "JPG"));
        }
    }
    // Takes a name relative to the data folder, in the same form as the picture column of the
    // record.
    QString dataPath(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // Replaces the whole record. Call it before the window is built, as the tests here do, so that
    // the window's first read finds the new rows. The file is closed, and so flushed, when the
    // function returns.
    void writeRecord(const QByteArray& bytes) {
        QFile file(dataPath(QStringLiteral("passages.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Gives empty bytes when the file can't be opened, so a missing record and an empty one look
    // the same to the caller.
    QByteArray recordBytes() const {
        QFile file(dataPath(QStringLiteral("passages.csv")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The table as its text: one line per row, the cells joined by "|".
    static QStringList cells(const PassagesWindow& window, int column) {
        // Reads one column from top to bottom in the model's order, so a comparison checks the
        // order of the rows as well as their texts. The model holds the shown day's rows, not the
        // whole record.
        QStringList texts;
        const PassagesModel& model = *window.model();
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, column), Qt::DisplayRole).toString();
        return texts;
    }
    // The picker's entries from top to bottom, newest day first.
    static QStringList days(const PassagesWindow& window) {
        QStringList texts;
        for (int i = 0; i < window.dayPicker()->count(); ++i)
            texts << window.dayPicker()->itemText(i);
        return texts;
    }

    // Removes the folder with everything in it when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST_F(PassagesWindowTest, OpensOnTheNewestDayWithTheTrainsNotSeenAmongThem) {
    PassagesWindow window(dir_.path());
    settle(window);
    EXPECT_EQ(window.windowTitle(), "passages");
    EXPECT_EQ(days(window), QStringList({"2026-06-15", "2026-06-14"}));
    EXPECT_EQ(window.dayPicker()->currentIndex(), 0);
    EXPECT_EQ(window.shownDay(), QDate(2026, 6, 15));
    // The train not seen has no time of its own, so its cell is blank and it is placed by its
    // planned time: 09:00 falls between 07:58:20 and 09:15:30, although the record has it after
    // the 09:15:30 row.
    EXPECT_EQ(cells(window, PassagesModel::TimeCol),
              QStringList({"07:00:40", "07:34:10", "07:58:20", "", "09:15:30", "09:31:05"}));
    EXPECT_EQ(cells(window, PassagesModel::PlannedCol),
              QStringList({"07:00", "07:30", "08:00", "09:00", "", "09:30"}));
    // The sign of delay_min picks the wording: 0 is on time, 4 is late, -2 is early without the
    // minus. The two rows without a delay show their kind instead.
    EXPECT_EQ(
        cells(window, PassagesModel::DelayCol),
        QStringList({"on time", "4 min late", "2 min early", "not seen", "extra", "1 min late"}));
    EXPECT_EQ(cells(window, PassagesModel::DirectionCol),
              QStringList({"1\u21922", "", "", "", "2\u21921", ""}));
    // Six rows give five trains seen, as one has no time, and four of those have a planned time.
    // Of the delays 0, 4, -2 and 1, two are late, and the greater one is named with its planned
    // time, 07:30.
    EXPECT_EQ(window.summary()->text(),
              "2026-06-15: 5 trains seen, 4 on the timetable: 1 on time, 2 late (at most 4 min, "
              "07:30), 1 early (at most 2 min, 08:00); 1 extra; 1 not seen (09:00).");
    EXPECT_EQ(window.status()->text(),
              "8 rows read from " +
                  QDir::toNativeSeparators(dataPath(QStringLiteral("passages.csv"))) +
                  ". Skipped 1 damaged row (line 8).");
}

// The measures of steady detection, where the row has them.
TEST_F(PassagesWindowTest, TheDayShowsTimeInViewSpeedAndLength) {
    PassagesWindow window(dir_.path());
    settle(window);
    // Only the row of 07:00:40 carries the fields 6, 90 and 150. An empty field must stay an empty
    // cell and not turn into a zero with a unit.
    EXPECT_EQ(cells(window, PassagesModel::InViewCol), QStringList({"6.0 s", "", "", "", "", ""}));
    EXPECT_EQ(cells(window, PassagesModel::SpeedCol), QStringList({"90 km/h", "", "", "", "", ""}));
    EXPECT_EQ(cells(window, PassagesModel::LengthCol), QStringList({"150 m", "", "", "", "", ""}));
    QStringList headers;
    for (int column : {PassagesModel::InViewCol, PassagesModel::SpeedCol, PassagesModel::LengthCol})
        headers << window.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, QStringList({"in view", "speed", "length"}));
}

// Early, on time and late differ at a glance (the cell's colour), and in words.
TEST_F(PassagesWindowTest, EachDelayHasItsOwnColour) {
    PassagesWindow window(dir_.path());
    settle(window);
    const PassagesModel& model = *window.model();
    std::set<QRgb> colours;
    // These rows are on time, 4 min late, 2 min early and not seen. The set drops equal colours,
    // so a size of 4 means that no two of them share one.
    for (int row : {0, 1, 2, 3}) {
        const QVariant brush =
            model.data(model.index(row, PassagesModel::DelayCol), Qt::BackgroundRole);
        ASSERT_TRUE(brush.canConvert<QBrush>()) << row;
        colours.insert(brush.value<QBrush>().color().rgb());
    }
    EXPECT_EQ(colours.size(), 4u);
}

TEST_F(PassagesWindowTest, TheDayPickerShowsAnotherDay) {
    PassagesWindow window(dir_.path());
    settle(window);
    // Index 1 is the older day. The window reads again for the chosen day, so the table may only
    // be compared after a second settle().
    window.dayPicker()->setCurrentIndex(1);
    settle(window);
    EXPECT_EQ(window.shownDay(), QDate(2026, 6, 14));
    // Both rows of this day have the seven fields of the old header, without a kind, and still get
    // their delay texts.
    EXPECT_EQ(cells(window, PassagesModel::DelayCol), QStringList({"on time", "10 min late"}));
    EXPECT_EQ(window.summary()->text(),
              "2026-06-14: 2 trains seen, 2 on the timetable: 1 on time, 1 late (at most 10 min, "
              "08:30).");
    // The plot's text is the summary, as a screen reader reads it.
    EXPECT_EQ(window.plot()->accessibleDescription(), window.summary()->text());
    // The range equals this day's greatest delay, the 10 minutes of the 08:30 train.
    EXPECT_EQ(window.plot()->range(), 10);
}

TEST_F(PassagesWindowTest, PicturesAreReadOnlyWhenTheirRowsAreShown) {
    PassagesWindow window(dir_.path());
    settle(window);
    // The record has been read but nothing is painted yet. Pictures are asked for when a view
    // requests a cell's decoration, so the count must still be zero.
    EXPECT_EQ(window.model()->thumbnailsRead(), 0);
    // High enough for the six rows to be in view together; a row outside the view might not be
    // painted and its picture not requested. grab() paints at once, which sends the requests.
    window.resize(900, 900);
    window.show();
    window.grab();
    // The shown day's three pictures, at thumbnail size, read on the pictures' thread; the
    // other day's not.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.model()->thumbnailsRead() == 3; }, 30000));
    // The wait above ends as soon as the count reaches 3. This pause gives a surplus read, such as
    // one for the other day, time to show up before the count is checked again.
    QTest::qWait(50);
    EXPECT_EQ(window.model()->thumbnailsRead(), 3);
    const QVariant thumbnail = window.model()->data(
        window.model()->index(0, PassagesModel::PictureCol), Qt::DecorationRole);
    ASSERT_TRUE(thumbnail.canConvert<QPixmap>());
    EXPECT_EQ(thumbnail.value<QPixmap>().size(), QSize(80, 45));
    window.dayPicker()->setCurrentIndex(1);
    settle(window);
    window.grab();
    // The count starts afresh with the day: the 14th has one picture, so 1 is expected here and
    // not 3 + 1 = 4.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.model()->thumbnailsRead() == 1; }, 30000));
}

TEST_F(PassagesWindowTest, ADoubleClickOpensThePictureLarge) {
    PassagesWindow window(dir_.path());
    settle(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* table = window.table();
    // visualRect() is in the coordinates of the viewport, so the mouse events go to the viewport
    // and not to the table itself. Column 0 is used, which shows that a double-click outside the
    // picture columns opens the picture too.
    const auto doubleClick = [&](int row) {
        const QPoint at = table->visualRect(window.model()->index(row, 0)).center();
        // As a mouse sends it: the first click, then the second as a double-click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
    };
    // The answer for a row without a picture is given at once, so it is checked without a wait. An
    // opened picture is read in the background and needs one.
    doubleClick(2); // no picture
    EXPECT_EQ(window.pictureWindow(), nullptr);
    EXPECT_TRUE(window.status()->text().startsWith("This train has no picture."));
    doubleClick(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pictureWindow() != nullptr; }, 30000));
    EXPECT_TRUE(window.pictureWindow()->isVisible());
    EXPECT_EQ(window.pictureWindow()->image().size(), PictureSize);
    EXPECT_EQ(window.pictureWindow()->windowTitle(), "2026-06-15 07:34:10 Trein van 07:30");
    // A picture that opens clears the earlier message about the missing one and brings back the
    // count of rows.
    EXPECT_TRUE(window.status()->text().startsWith("8 rows read"));

    // Row 4 is the 09:15:30 passage, since the train not seen takes row 3. The file goes after the
    // day has been read, so the record still names it and the failure comes up on opening.
    QFile::remove(dataPath(QStringLiteral("passages/2026-06-15/09-15-30.jpg")));
    doubleClick(4);
    // The result of the wait is left unused on purpose of the next check, which fails on a timeout
    // and prints the text that was there.
    QTest::qWaitFor([&] { return window.status()->text().startsWith("Could not"); }, 30000);
    EXPECT_TRUE(window.status()->text().startsWith(
        "Could not open the picture " +
        QDir::toNativeSeparators(dataPath(QStringLiteral("passages/2026-06-15/09-15-30.jpg")))));
}

// A row with the whole train shows it as a strip at its own proportions; a double-click on the
// strip opens it large, on a row without one says so.
TEST_F(PassagesWindowTest, TheWholeTrainIsAStripAndLargeOnADoubleClick) {
    // Three cases in the thirteenth column: a strip, none, and a path that climbs out of
    // passages/. The literal is split after \x92 because a hex escape takes in the hex digits that
    // follow, and the 2 of the direction would become part of it.
    writeRecord("date,time,train,planned,delay_min,block2_s,picture,direction,seen_s,kind,"
                "speed_kmh,length_m,train_picture\r\n"
                "2026-06-15,07:00:40,Trein van 07:00,07:00,0,,passages/2026-06-15/07-00-40.jpg,"
                "1\xE2\x86\x92"
                "2,6,matched,90,150,passages/2026-06-15/07-00-40-train.jpg\r\n"
                "2026-06-15,07:34:10,Trein van 07:30,07:30,4,,,,,matched,,,\r\n"
                "2026-06-15,07:50:00,Trein van 07:50,07:50,0,,,,,matched,,,../train.jpg\r\n");
    QImage train(2000, 60, QImage::Format_RGB32);
    train.fill(QColor(40, 60, 160));
    ASSERT_TRUE(train.save(dataPath("passages/2026-06-15/07-00-40-train.jpg"), "JPG"));
    PassagesWindow window(dir_.path());
    settle(window);
    PassagesModel& model = *window.model();
    // Asked of the picture reader's thread when first served, shown once read.
    model.data(model.index(0, PassagesModel::WholeTrainCol), Qt::DecorationRole);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.thumbnailsRead() == 1; }, 30000));
    const QVariant strip =
        model.data(model.index(0, PassagesModel::WholeTrainCol), Qt::DecorationRole);
    ASSERT_TRUE(strip.canConvert<QPixmap>());
    // At a width of 360 the height is 60 * 360 / 2000 = 10.8, and the expected 10 is that with its
    // fraction dropped.
    EXPECT_EQ(strip.value<QPixmap>().size(), QSize(360, 10));
    EXPECT_FALSE(
        model.data(model.index(1, PassagesModel::WholeTrainCol), Qt::DecorationRole).isValid());
    EXPECT_EQ(model.data(model.index(1, PassagesModel::WholeTrainCol), Qt::AccessibleTextRole),
              "no picture of the whole train");
    // Only a picture of passages/ is read, the whole train's as the other.
    EXPECT_TRUE(model.data(model.index(2, PassagesModel::WholeTrainCol), Qt::AccessibleTextRole)
                    .toString()
                    .startsWith("picture of the whole train not shown: "));
    EXPECT_EQ(model.headerData(PassagesModel::WholeTrainCol, Qt::Horizontal, Qt::DisplayRole),
              "whole train");

    // Shown only now, because a painted table would also ask for the ordinary picture of row 0 and
    // spoil the count of one above.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableView* table = window.table();
    // The column clicked decides which picture opens, so this one aims at the whole train's column
    // where the earlier test used column 0.
    const auto doubleClick = [&](int row) {
        const QPoint at =
            table->visualRect(model.index(row, PassagesModel::WholeTrainCol)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(1);
    EXPECT_EQ(window.pictureWindow(), nullptr);
    EXPECT_TRUE(window.status()->text().startsWith("There is no picture of this whole train."));
    doubleClick(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pictureWindow() != nullptr; }, 30000));
    // Row 0 has both kinds of picture. The size tells them apart: 2000 x 60 is the whole train,
    // 320 x 180 would be the ordinary one.
    EXPECT_EQ(window.pictureWindow()->image().size(), train.size());
}

TEST_F(PassagesWindowTest, TheButtonOpensTheDataFolder) {
    PassagesWindow window(dir_.path());
    settle(window);
    QList<QUrl> opened;
    bool works = true;
    // Replaces what the button calls, so the test starts no file manager. Both locals are captured
    // by reference: the opener records the URL it gets, and setting works to false later makes the
    // same opener report failure.
    window.setFolderOpener([&](const QUrl& url) {
        opened << url;
        return works;
    });
    EXPECT_EQ(window.folderButton()->text(), "open data folder");
    window.folderButton()->click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(dir_.path())}));
    EXPECT_TRUE(window.status()->text().startsWith("8 rows read"));
    works = false;
    window.folderButton()->click();
    EXPECT_TRUE(window.status()->text().startsWith("Could not open the data folder " +
                                                   QDir::toNativeSeparators(dir_.path()) + "."));
}

TEST_F(PassagesWindowTest, FollowsNewPassagesLive) {
    PassagesWindow window(dir_.path());
    settle(window);
    // Kept for the comparison at the end: rowAppended() changes what the window shows and must
    // leave the file as it is.
    const QByteArray before = recordBytes();
    // A passage of the shown day, written before a train not seen was: in its place.
    window.rowAppended(
        {"2026-06-15", "08:55:00", "Trein van 09:00", "", "", "", "", "", "", "extra", "", ""});
    // The new row sorts by its time, 08:55:00, and the train not seen by its planned 09:00, so the
    // new one goes in just before the blank cell.
    EXPECT_EQ(
        cells(window, PassagesModel::TimeCol),
        QStringList({"07:00:40", "07:34:10", "07:58:20", "08:55:00", "", "09:15:30", "09:31:05"}));
    EXPECT_TRUE(window.summary()->text().contains("; 2 extra;"));
    EXPECT_TRUE(window.status()->text().startsWith("9 rows read"));

    // A new day: in the picker, and shown, as the newest day was.
    window.rowAppended({"2026-06-16", "00:03:00", "Trein van 23:58", "23:58", "5", "", "", "", "",
                        "matched", "", ""});
    // The date field decides the day, not the planned time: a train planned at 23:58 and seen at
    // 00:03 belongs to the 16th.
    EXPECT_EQ(days(window), QStringList({"2026-06-16", "2026-06-15", "2026-06-14"}));
    EXPECT_EQ(window.shownDay(), QDate(2026, 6, 16));
    EXPECT_EQ(cells(window, PassagesModel::DelayCol), QStringList({"5 min late"}));

    // Looking back at another day, the window stays there.
    window.dayPicker()->setCurrentIndex(2);
    settle(window);
    window.rowAppended({"2026-06-17", "06:00:00", "x", "", "", "", ""});
    // The 17th goes in above the others and moves the 14th from index 2 to 3. The selection must
    // move with it, which is why the text is checked as well as the count.
    EXPECT_EQ(window.shownDay(), QDate(2026, 6, 14));
    EXPECT_EQ(window.dayPicker()->count(), 4);
    EXPECT_EQ(window.dayPicker()->currentText(), "2026-06-14");

    // A row it can't read is counted with the damaged ones.
    window.rowAppended({"2026-06-17", "6 am", "x", "", "", "", ""});
    EXPECT_TRUE(window.status()->text().endsWith("Skipped 2 damaged rows (line 8, \u2026)."))
        << window.status()->text().toStdString();

    // Nothing was written.
    EXPECT_EQ(recordBytes(), before);
}

// Rows added one by one (a step each) say what the day's rows say when read at once: the
// latest and earliest trains named, the first trains not seen in the order of the day.
TEST_F(PassagesWindowTest, TheSummaryOfRowsAddedIsThatOfTheDay) {
    PassagesWindow window(dir_.path());
    settle(window);
    // Chosen to upset a running summary. Rows a and b are both 5 min late, and b, added second,
    // must be named because its 05:00 is the earlier planned time. The trains not seen come as
    // 06:30 then 05:30, and the greatest earliness grows from 2 to 30.
    const QList<QStringList> added = {
        {"2026-06-15", "06:05:00", "a", "06:00", "5", "", "", "", "", "matched", "", ""},
        {"2026-06-15", "05:05:00", "b", "05:00", "5", "", "", "", "", "matched", "", ""},
        {"2026-06-15", "", "c", "06:30", "", "", "", "", "", "not seen", "", ""},
        {"2026-06-15", "", "d", "05:30", "", "", "", "", "", "not seen", "", ""},
        {"2026-06-15", "04:58:00", "e", "05:00", "-2", "", "", "", "", "matched", "", ""},
        {"2026-06-15", "23:00:00", "f", "23:30", "-30", "", "", "", "", "matched", "", ""}};
    for (const QStringList& fields : added)
        window.rowAppended(fields);
    // The model's rows, now in the order of the day, are summed up in one go by daySummary(). The
    // window's text, built up row by row, must match that word for word.
    std::vector<record::PassageRow> rows;
    for (int row = 0; row < window.model()->rowCount(); ++row)
        rows.push_back(window.model()->rowAt(row));
    EXPECT_EQ(window.summary()->text(), passages::daySummary(QDate(2026, 6, 15), rows));
    EXPECT_TRUE(window.summary()->text().contains("late (at most 5 min, 05:00)"))
        << window.summary()->text().toStdString();
    EXPECT_TRUE(window.summary()->text().contains("not seen (05:30, 06:30, 09:00)"));
}

TEST_F(PassagesWindowTest, WithoutARecordItWaitsForTheFirstRow) {
    // Undoes the fixture's record, so the window starts on a folder with pictures but no
    // passages.csv.
    QFile::remove(dataPath(QStringLiteral("passages.csv")));
    PassagesWindow window(dir_.path());
    settle(window);
    EXPECT_EQ(window.dayPicker()->count(), 0);
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_EQ(window.summary()->text(), "No passages to show.");
    EXPECT_EQ(
        window.status()->text(),
        "No passages yet: " + QDir::toNativeSeparators(dataPath(QStringLiteral("passages.csv"))) +
            " is not there.");
    // With no day shown before, the first row both adds its day to the picker and makes it the
    // shown one.
    window.rowAppended({"2026-06-15", "07:00:40", "Trein van 07:00", "07:00", "0", "", "", "", "",
                        "matched", "", ""});
    EXPECT_EQ(window.shownDay(), QDate(2026, 6, 15));
    EXPECT_EQ(cells(window, PassagesModel::DelayCol), QStringList({"on time"}));
    EXPECT_TRUE(window.status()->text().startsWith("1 row read"));
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("passages.csv"))));
}

TEST_F(PassagesWindowTest, AScreenReaderReadsTheTableAndThePlot) {
    PassagesWindow window(dir_.path());
    settle(window);
    window.show();
    EXPECT_EQ(window.table()->accessibleName(), "passages of the day");
    EXPECT_EQ(window.dayPicker()->accessibleName(), "day");
    EXPECT_EQ(window.plot()->accessibleName(), "delays of the day");
    EXPECT_EQ(window.plot()->accessibleDescription(), window.summary()->text());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window.table());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    const auto cell = [&](int row, int column) {
        // Asks through the accessibility interface, so these are the words a screen reader gets.
        // They can differ from the cell's text: the time of a train not seen is blank on screen
        // but is read as "not seen".
        return table->tableInterface()->cellAt(row, column)->text(QAccessible::Name);
    };
    EXPECT_EQ(cell(3, PassagesModel::TimeCol), "not seen");
    EXPECT_EQ(cell(1, PassagesModel::DelayCol), "4 min late");
    EXPECT_EQ(cell(0, PassagesModel::PictureCol), "picture, double-click to open");
    EXPECT_EQ(cell(2, PassagesModel::PictureCol), "no picture");
}

// The points of the plot in their colours: late orange above the line, early blue below.
TEST_F(PassagesWindowTest, ThePlotShowsTheDelays) {
    PassagesWindow window(dir_.path());
    settle(window);
    window.plot()->resize(600, 200);
    // Paints the plot into an image and counts the pixels of exactly this colour. Blended pixels
    // at the edge of a point don't match, so a count above zero means that some pixels are fully
    // covered.
    const auto count = [&](QColor colour) {
        const QImage image = window.plot()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    const QColor late(0xe6, 0x51, 0x00), early(0x15, 0x65, 0xc0);
    EXPECT_GT(count(late), 0);
    EXPECT_GT(count(early), 0);
    window.dayPicker()->setCurrentIndex(1); // late and on time only
    settle(window);
    EXPECT_GT(count(late), 0);
    EXPECT_EQ(count(early), 0);
}

// A FIFO in the record's place would wait for a writer for good, a device would never end.
TEST_F(PassagesWindowTest, ARecordThatIsNoRegularFileIsNotRead) {
    const QString record = dataPath(QStringLiteral("passages.csv"));
    for (bool fifo : {true, false}) {
        // Whatever is at the path has to go first, as neither mkfifo() nor QFile::link() replaces
        // an existing file. The first pass removes the fixture's record, the second the FIFO of
        // the first.
        QFile::remove(record);
        if (fifo)
            ASSERT_EQ(mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/zero", record));
        PassagesWindow window(dir_.path());
        // Part of the check: a reader that opened the FIFO and waited, or read the endless device,
        // would not answer within the 30 seconds.
        settle(window);
        EXPECT_EQ(window.status()->text(), "Could not read " + QDir::toNativeSeparators(record) +
                                               ": it is not a regular file.");
        EXPECT_EQ(window.dayPicker()->count(), 0);
    }
}

// The large picture obeys the same rule as the thumbnail, and says why it is not shown.
TEST_F(PassagesWindowTest, APictureLeadingOutsideIsNotOpened) {
    QTemporaryDir elsewhere;
    // The picture moves to another folder and a symbolic link takes its place. The name in the
    // record still lies within passages/, so the refusal has to come from where the link leads.
    const QString picture = dataPath(QStringLiteral("passages/2026-06-15/07-34-10.jpg"));
    ASSERT_TRUE(QFile::rename(picture, elsewhere.filePath("07-34-10.jpg")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("07-34-10.jpg"), picture));
    PassagesWindow window(dir_.path());
    settle(window);
    window.openPicture(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.status()->text().startsWith("Could not open"); }, 30000));
    // The message names the path inside the data folder, not the target of the link.
    EXPECT_TRUE(window.status()->text().startsWith("Could not open the picture " +
                                                   QDir::toNativeSeparators(picture) +
                                                   ": it leads outside passages/."))
        << window.status()->text().toStdString();
    EXPECT_EQ(window.pictureWindow(), nullptr);
}

TEST_F(PassagesWindowTest, ARecordDamagedByHandShowsWhatCanBeRead) {
    // With semicolons neither line splits into the fields of a row or is recognised as the header,
    // so the first line counts as damaged too and no day is left to show.
    writeRecord("date;time;train\r\n2026-06-15;07:00:40;x\r\n");
    PassagesWindow window(dir_.path());
    settle(window);
    EXPECT_EQ(window.dayPicker()->count(), 0);
    EXPECT_TRUE(window.status()->text().endsWith("Skipped 2 damaged rows (lines 1, 2)."))
        << window.status()->text().toStdString();
}

} // namespace
