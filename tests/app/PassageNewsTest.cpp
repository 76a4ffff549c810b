// Word of each train in the window: "setup" → "notifications", remembered and given on the
// command line; the on-passage program run for the window's passages; what goes wrong only in
// the status bar's middle panel, while watching goes on.
#include "support/PassageTest.h"

#include "app/CommandLine.h"
#include "app/PassageNews.h"
#include "app/Program.h"
#include "app/Wiring.h"
#include "notify/NotifyOptions.h"
#include "notify/PassageHook.h"
#include "setup/SetupFile.h"
#include "setup/SetupMenu.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>

using namespace testsupport;

namespace {

const QString Recorder = QStringLiteral(RECORDER_EXE);

// Runs the event loop while it waits, since the end of a child process and the signals that follow
// from it are delivered there; sleeping alone would not bring them. The condition is tested before
// the deadline, and false comes back after 60 seconds without it.
bool waitFor(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

class PassageNewsTest : public PassageTest {
protected:
    void SetUp() override {
        PassageTest::SetUp();
        // No desktop here: the session bus is one that is not there.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/spoorwacht-test-bus");
        // A program started from here inherits these variables, so they must be set before a
        // passage starts the recorder. Its env- files then land in the test's data directory.
        qputenv("RECORDER_DIR", dataPath(".").toUtf8());
        qputenv("RECORDER_MODE", "record");
        writeTimetable("14:05\r\n");
    }
    // The environment belongs to the whole process, so what stays set here would reach the tests
    // that run after.
    void TearDown() override {
        qunsetenv("RECORDER_DIR");
        qunsetenv("RECORDER_MODE");
        PassageTest::TearDown();
    }

    // Found by object name, and null when there is no such item; the first test asserts that it
    // exists before using it.
    static QAction* notifyItem(TForm1& form) {
        return form.wiring().setupMenu().findChild<QAction*>(QStringLiteral("notifications1"));
    }
    static notify::PassageHook& hook(TForm1& form) {
        return *form.wiring().findChild<notify::PassageHook*>();
    }
    static std::string middlePanel(TForm1& form) {
        return form.StatusBar1->notice(TForm1::NoticePanel).toStdString();
    }
    QStringList recorded() const {
        return QDir(dataPath(".")).entryList({QStringLiteral("env-*")}, QDir::Files);
    }
};

TEST_F(PassageNewsTest, TheMenuItemIsRememberedAndTheCommandLineTicksIt) {
    {
        auto form = createForm();
        QAction* item = notifyItem(*form);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        EXPECT_TRUE(notify::options().desktop());
        form->wiring().setupMenu().rememberItem->trigger();
    }
    EXPECT_TRUE(setup::readSetup(setup::setupPath(), {}).values.notify);
    // The options outlive the window. Switched off here, the tick in the next window can only have
    // come from setup.ini.
    notify::options().setDesktop(false);
    {
        auto form = createForm();
        EXPECT_TRUE(notifyItem(*form)->isChecked()) << "taken up again at the next start";
        notifyItem(*form)->trigger();
        form->wiring().setupMenu().rememberItem->trigger();
    }
    auto form = createForm();
    EXPECT_FALSE(notifyItem(*form)->isChecked());
    const char* args[] = {"spoorwacht", "--notify"};
    // Applied after the window has taken up setup.ini, which by now says off, so the tick shows
    // that the command line goes over it.
    applyOverSetup(parseCommandLine(2, args), *form);
    EXPECT_TRUE(notifyItem(*form)->isChecked());
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join("\n").toStdString();
}

// Without a notification service, each passage is logged and recorded as before, and the
// middle panel says so, once.
TEST_F(PassageNewsTest, WithoutANotificationServiceWatchingGoesOn) {
    auto form = watchingForm();
    notifyItem(*form)->trigger();
    drivePassage(*form);
    drivePassage(*form);
    EXPECT_EQ(middlePanel(*form), "notifications: no notification service is running");
    // The first row is the heading, so two passages make three rows.
    EXPECT_EQ(recordRows().size(), 3);
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join("\n").toStdString();
    // The second trigger unticks the item, and its notice has to go with it.
    notifyItem(*form)->trigger();
    EXPECT_NE(middlePanel(*form), "notifications: no notification service is running");
}

TEST_F(PassageNewsTest, TheProgramIsToldOfEachRowAndItsFailureIsANotice) {
    const char* args[] = {"spoorwacht", "--on-passage", RECORDER_EXE};
    auto form = watchingForm();
    applyOverSetup(parseCommandLine(3, args), *form);
    drivePassage(*form);
    ASSERT_TRUE(waitFor([this] { return recorded().size() == 1; }));
    // The file can be there while the recorder is still writing it. Only when no run is left is it
    // read, and the next passage then starts with nothing running.
    ASSERT_TRUE(waitFor([&] { return hook(*form).running() == 0; }));
    const QList<QStringList> rows = recordRows();
    ASSERT_EQ(rows.size(), 2);
    QFile env(dataPath(recorded()[0]));
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    // The entries are separated by zero bytes. Each is compared whole, name and value together, so
    // a value that merely starts the same does not pass.
    const QList<QByteArray> vars = env.readAll().split('\0');
    EXPECT_TRUE(vars.contains("SPOORWACHT_TIME=" + rows[1][1].toUtf8()));
    EXPECT_TRUE(vars.contains("SPOORWACHT_KIND=" + rows[1][9].toUtf8()));

    // Read by runs started from now on; the one before has already ended.
    qputenv("RECORDER_MODE", "fail");
    // The spy is set up before the passage, or a run that ends quickly could be missed.
    QSignalSpy ended(&hook(*form), &notify::PassageHook::runEnded);
    drivePassage(*form);
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    EXPECT_EQ(middlePanel(*form),
              QStringLiteral("on-passage: %1 ended with exit code 3").arg(Recorder).toStdString());
    drivePassage(*form);
    EXPECT_EQ(recordRows().size(), 4) << "watching goes on";
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join("\n").toStdString();
}

// Remembered by this account, the program comes back at the next start; a setup.ini written
// anywhere else names one that is not run, and the panel says why.
TEST_F(PassageNewsTest, OnlyAProgramThisAccountRememberedIsTakenFromSetupIni) {
    notify::options().setProgram(Recorder);
    {
        auto form = createForm();
        form->wiring().setupMenu().rememberItem->trigger();
    }
    // Emptied for the same reason as the notification switch above: the program found in the next
    // window must come from the file.
    notify::options().setProgram(QString());
    {
        auto form = createForm();
        EXPECT_EQ(hook(*form).program(), Recorder);
    }

    notify::options().setProgram(QString());
    QByteArray handedOn = readFile("setup.ini");
    // Only the path changes and the rest of the file stays as it was remembered, so the refusal
    // below rests on the path alone.
    handedOn.replace(Recorder.toUtf8(), dataPath("evil").toUtf8());
    writeFile("setup.ini", handedOn);
    auto form = createForm();
    EXPECT_EQ(hook(*form).program(), QString());
    EXPECT_EQ(middlePanel(*form), "setup.ini partly ignored");
    // The panel has room for the short notice; the reason, with the path in it, is in the tool tip
    // of that panel's label.
    EXPECT_TRUE(form->StatusBar1->findChildren<QLabel*>()
                    .at(TForm1::NoticePanel)
                    ->toolTip()
                    .contains(QStringLiteral("onpassage \"%1\" was not remembered by this user "
                                             "account; only --on-passage names a program to run")
                                  .arg(dataPath("evil"))));
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.texts().join("\n").toStdString();
}

} // namespace
