// The import dialog driven by its controls: the stop searched and picked, the import run on its
// thread to the end, the timetable written; and a failed one that leaves the timetable alone.
#include "gtfs/ImportDialog.h"
#include "FeedFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A generous bound for the import's thread; it ends in milliseconds.
constexpr int ImportBoundMs = 60000;

// The timetable starts with one known line, so a test can tell an untouched file from a rewritten
// one.
class ImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(writeFeed(dir_.filePath(QStringLiteral("feed.zip")), smallFeed()));
        // Closed when SetUp returns, so the line is on disk before a dialog can read or replace
        // the file.
        QFile old(timetable());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("07:45 kept\n");
    }
    QString timetable() const { return dir_.filePath(QStringLiteral("tijden.txt")); }
    // A file that can't be opened reads as empty, so a timetable that vanished fails the
    // comparison with the kept line.
    QByteArray written() const {
        QFile file(timetable());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(ImportDialogTest, SearchPickImportAndWrite) {
    gtfs::ImportDialog dialog(timetable(), QStringLiteral(":"), QDate(2026, 6, 15));
    EXPECT_EQ(dialog.dateEdit->date(), QDate(2026, 6, 15));
    dialog.feedEdit->setText(dir_.filePath(QStringLiteral("feed.zip")));
    dialog.stopEdit->setText(QStringLiteral("amersfoort"));
    dialog.searchButton->click();
    ASSERT_EQ(dialog.stopList->count(), 2);
    EXPECT_EQ(dialog.stopList->item(0)->text(), "Amersfoort Centraal  (AMF)");
    // Picking a row puts its stop_id in the stop field, which turns the ambiguous "amersfoort"
    // into one stop for the import.
    dialog.stopList->setCurrentRow(0);
    EXPECT_EQ(dialog.stopEdit->text(), "AMF");
    dialog.offsetSpin->setValue(2);
    dialog.direction0Box->setCurrentIndex(1); // 1→2
    dialog.direction1Box->setCurrentIndex(2); // 2→1
    // Overrules direction 1's 2→1 for this headsign, as the Zwolle line below shows. Other case,
    // spaces around the equals sign and a closing semicolon are accepted.
    dialog.headsignEdit->setText(QStringLiteral("zwolle = 1->2;"));

    // The spy is set up before the click, so the signal can't come unseen.
    QSignalSpy done(&dialog, &gtfs::ImportDialog::importDone);
    dialog.importButton->click();
    // Still running even if the thread has already finished, because its end is handled by the
    // event loop, which first turns in the wait below.
    EXPECT_TRUE(dialog.running());
    EXPECT_EQ(dialog.cancelButton->text(), "cancel");
    ASSERT_TRUE(done.wait(ImportBoundMs));
    // The signal carries success first and the message second.
    EXPECT_TRUE(done.at(0).at(0).toBool()) << done.at(0).at(1).toString().toStdString();
    EXPECT_FALSE(dialog.running());
    EXPECT_EQ(dialog.progressBar->value(), 100);
    EXPECT_EQ(dialog.cancelButton->text(), "close");
    EXPECT_TRUE(dialog.statusLabel->text().contains("used from the next start on"));
    // ic3 is absent: 23:58 and the offset of 2 make 24:00, which is the next day.
    EXPECT_EQ(QString::fromUtf8(written()).toStdString(),
              "00:22 1405 Nachttrein 2\u21921\n"
              "00:42 1401 Nachttrein 2\u21921\n"
              "07:03 IC 3500 Utrecht Centraal 1\u21922\n"
              "07:14 IC 3541 Zwolle 1\u21922\n"
              "08:17 SPR Utrecht Centraal 1\u21922\n");
}

// reject() has to end the import and report it before it returns: no event loop runs between the
// click and the checks, so a queued signal would come too late.
TEST_F(ImportDialogTest, ClosingWhileItRunsEndsTheImportFirst) {
    gtfs::ImportDialog dialog(timetable(), QStringLiteral(":"), QDate(2026, 6, 15));
    dialog.feedEdit->setText(dir_.filePath(QStringLiteral("feed.zip")));
    dialog.stopEdit->setText(QStringLiteral("AMF"));
    // Shown first, so that being invisible afterwards proves the close.
    dialog.show();
    QSignalSpy done(&dialog, &gtfs::ImportDialog::importDone);
    dialog.importButton->click();
    dialog.reject();
    EXPECT_FALSE(dialog.running());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(done.size(), 1);
    // The thread's own end, queued meanwhile, finds nothing left to do.
    QCoreApplication::processEvents();
    // A second signal here would mean that the same import was reported twice.
    EXPECT_EQ(done.size(), 1);
    // Cancelled, or done before the close: the timetable is the old one or the whole new one.
    const QByteArray after = written();
    EXPECT_TRUE(after == "07:45 kept\n" || after.startsWith("00:20 1405 Nachttrein\n"))
        << after.toStdString();
}

// The rules are read before a thread is started, so the refusal is there as soon as the click
// returns and no wait is needed.
TEST_F(ImportDialogTest, AHeadsignRuleThatCantBeReadStartsNothing) {
    gtfs::ImportDialog dialog(timetable(), QStringLiteral(":"), QDate(2026, 6, 15));
    dialog.feedEdit->setText(dir_.filePath(QStringLiteral("feed.zip")));
    dialog.stopEdit->setText(QStringLiteral("AMF"));
    dialog.headsignEdit->setText(QStringLiteral("Zwolle=north"));
    dialog.importButton->click();
    EXPECT_FALSE(dialog.running());
    EXPECT_EQ(dialog.statusLabel->text(),
              "headsigns: \"Zwolle=north\" is no headsign, \"=\" and 1->2 or 2->1");
    EXPECT_EQ(written(), "07:45 kept\n");
}

// The date lies one day after the feed's last, 30 June. That comes out only when the feed is read,
// so the import does start and reports its failure through the signal.
TEST_F(ImportDialogTest, AFailedImportSaysWhyAndKeepsTheTimetable) {
    gtfs::ImportDialog dialog(timetable(), QStringLiteral(":"), QDate(2026, 7, 1));
    dialog.feedEdit->setText(dir_.filePath(QStringLiteral("feed.zip")));
    dialog.stopEdit->setText(QStringLiteral("AMF"));
    QSignalSpy done(&dialog, &gtfs::ImportDialog::importDone);
    dialog.importButton->click();
    ASSERT_TRUE(done.wait(ImportBoundMs));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_TRUE(dialog.statusLabel->text().contains("outside the feed's calendar"));
    EXPECT_TRUE(dialog.statusLabel->text().contains("left as it was"));
    EXPECT_EQ(written(), "07:45 kept\n");
}

} // namespace
