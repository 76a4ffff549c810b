// Desktop notifications against a notification service of the test's own, on a session bus the
// test starts, and with no service at all.
#include "notify/DBusNotifier.h"
#include "notify/PassageNotifications.h"

#include "notify/HookTestSupport.h"
#include "support/DataDirTest.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace notifytest;

namespace {

// Expected twice in each call: as the icon and as the desktop-entry hint.
const QString AppId = QStringLiteral("nl.spoorwacht.spoorwacht");

// One call of Notify, reduced to the arguments the tests look at.
struct Call {
    QString app, icon, summary, body;
    QVariantMap hints;
};

// What a desktop runs as org.freedesktop.Notifications, reduced to noting each call.
class RecordingService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<Call> calls;

public slots:
    // The slot's name and the types of its arguments are what a caller on the bus has to match, so
    // the arguments not noted here must stay in the list, unnamed.
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        calls.push_back({app, icon, summary, body, hints});
        // Taken after the push, so the first id is 1; the notification specification doesn't allow
        // 0 as an id.
        return uint(calls.size());
    }
};

// A session bus of the test's own: dbus-daemon with a private configuration, listening in
// the test's folder, gone with the fixture.
class NotificationTest : public testsupport::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // A skip leaves SetUp at once but TearDown still runs, with no daemon started and the
        // connection names still empty.
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(busDir_.isValid());
        const QString config = busDir_.filePath("session.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // With unix:dir the daemon picks a socket name of its own in that folder, so the address
        // isn't known until it prints it.
        file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                       .arg(busDir_.path())
                       .toUtf8());
        // Closed before the start, so that the daemon finds the whole configuration on disk.
        file.close();
        // --nofork keeps the daemon this process's own child, so that killing it in TearDown
        // really ends the bus.
        daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
        ASSERT_TRUE(daemon_.waitForStarted(30000));
        // The printed line also tells that the bus is listening; connecting before it came would
        // be too early.
        ASSERT_TRUE(waitFor([this] { return daemon_.canReadLine(); }))
            << daemon_.readAllStandardError().toStdString();
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        // Each test's connections under names of their own: a closed one is never reused.
        static int tests = 0;
        const QString n = QString::number(++tests);
        serviceName_ = "service" + n;
        clientName_ = "client" + n;
        ASSERT_TRUE(serviceBus().isConnected()) << serviceBus().lastError().message().toStdString();
        ASSERT_TRUE(clientBus().isConnected());
    }
    void TearDown() override {
        // Names are set only once the daemon has given its address; before that there is no
        // connection to close.
        if (!serviceName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(serviceName_);
            QDBusConnection::disconnectFromBus(clientName_);
        }
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            // Waits for the end, so that the process is gone before its folder is removed.
            daemon_.waitForFinished(30000);
        }
        DataDirTest::TearDown();
    }

    // connectToBus gives back the open connection when the name is already in use, so each call
    // here is the same connection. The service and the client have one each and talk over the bus
    // like two programs.
    QDBusConnection serviceBus() const {
        return QDBusConnection::connectToBus(address_, serviceName_);
    }
    QDBusConnection clientBus() const {
        return QDBusConnection::connectToBus(address_, clientName_);
    }

    // The object is registered before the name, so that it is there to answer as soon as a client
    // can find the service. A failed ASSERT leaves only this function; the test itself goes on.
    void offerService() {
        QDBusConnection bus = serviceBus();
        ASSERT_TRUE(bus.registerObject(notify::DBusNotifier::Path, &service_,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(notify::DBusNotifier::Service));
    }

    // Notifications on the client's connection; the notifier made is noted.
    std::unique_ptr<notify::PassageNotifications> notifications() {
        auto made = std::make_unique<notify::PassageNotifications>([this] {
            auto n = std::make_unique<notify::DBusNotifier>(clientBus(), AppId);
            // A plain pointer beside the owner: the notifier belongs to the PassageNotifications
            // that asked for it and goes with it.
            notifier_ = n.get();
            // The spy is attached before the notifier is handed over, so no outcome can be missed.
            outcomes_ = std::make_unique<QSignalSpy>(n.get(), &notify::Notifier::outcome);
            return n;
        });
        made->setEnabled(true);
        return made;
    }

    // Declared before the daemon and so destroyed after it: the folder with the socket outlives
    // the process that uses it.
    QTemporaryDir busDir_;
    QProcess daemon_;
    QString address_, serviceName_, clientName_;
    RecordingService service_;
    notify::Notifier* notifier_ = nullptr;
    // Null until the function given to PassageNotifications has been called.
    std::unique_ptr<QSignalSpy> outcomes_;
};

// A case: how the row of matchedRow() is changed, if at all, and the texts expected for it.
struct Shown {
    const char* name;
    std::function<void(record::PassageRow&)> change;
    QString summary, body;
};

TEST_F(NotificationTest, EachTrainIsShownWithItsLineDelayDirectionAndPicture) {
    offerService();
    auto shown = notifications();
    QSignalSpy notices(shown.get(), &notify::PassageNotifications::notice);
    // The body is time, delay, direction and speed, and a part without a value is left out along
    // with its comma. The row stays at 14:07:33 throughout, so "3 min early" has to come from
    // delayMin and not from the times. Without a train name the summary becomes "Extra train".
    const std::vector<Shown> cases{
        {"Late", nullptr, "Trein van 14:05 IC 3500 Utrecht", "14:07:33, 2 min late, 1→2, 62 km/h"},
        {"OnTime",
         [](record::PassageRow& r) {
             r.delayMin = 0;
             r.direction = record::Direction::TwoToOne;
             r.speedKmh.reset();
         },
         "Trein van 14:05 IC 3500 Utrecht", "14:07:33, on time, 2→1"},
        {"Early",
         [](record::PassageRow& r) {
             r.delayMin = -3;
             r.direction = record::Direction::Unknown;
             r.speedKmh.reset();
         },
         "Trein van 14:05 IC 3500 Utrecht", "14:07:33, 3 min early"},
        {"Extra",
         [](record::PassageRow& r) {
             r.train.clear();
             r.planned = QTime();
             r.delayMin.reset();
             r.kind = record::RowKind::Extra;
         },
         "Extra train", "14:07:33, extra, 1→2, 62 km/h"},
    };
    for (const Shown& c : cases) {
        record::PassageRow row = matchedRow();
        // The first case has no function, and calling an empty std::function throws.
        if (c.change)
            c.change(row);
        // All four go out before any is waited for, so calls[i] belongs to cases[i] only if they
        // arrive in the order of the rows.
        shown->rowKept(row);
    }
    // The service lives in this same process, and its slot runs only while waitFor turns the event
    // loop.
    ASSERT_TRUE(waitFor([this, &cases] { return service_.calls.size() == cases.size(); }));
    // The row holds a path relative to the data folder, and the hint must be a full file URL. Of
    // the row's two pictures it is the one without "-train".
    const QString picture =
        QUrl::fromLocalFile(QDir(dataPath("passages/2026-06-15")).filePath("14-07-33.jpg"))
            .toString();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Call& call = service_.calls[i];
        EXPECT_EQ(call.summary, cases[i].summary);
        EXPECT_EQ(call.body, cases[i].body);
        EXPECT_EQ(call.app, "spoorwacht");
        EXPECT_EQ(call.icon, AppId);
        EXPECT_EQ(call.hints.value("image-path").toString(), picture);
        EXPECT_EQ(call.hints.value("desktop-entry").toString(), AppId);
    }
    // The answer travels back after the call was noted, so the outcomes need a wait of their own.
    EXPECT_TRUE(waitFor([this] { return outcomes_->count() == 4; }));
    EXPECT_EQ(notices.count(), 0);
}

// A train not seen has nothing to show, and switched off nothing is shown: the next train's
// notification is the only call that comes.
TEST_F(NotificationTest, NoneForATrainNotSeenNorWhenSwitchedOff) {
    offerService();
    auto shown = notifications();
    record::PassageRow notSeen = matchedRow();
    notSeen.time = QTime();
    notSeen.kind = record::RowKind::NotSeen;
    shown->rowKept(notSeen);
    shown->setEnabled(false);
    shown->rowKept(matchedRow("while off"));
    shown->setEnabled(true);
    shown->rowKept(matchedRow("the next train"));
    // The shown train comes last. Had either row before it been sent, that call would have arrived
    // first and its summary would fail the check below.
    ASSERT_TRUE(waitFor([this] { return service_.calls.size() == 1; }));
    EXPECT_TRUE(waitFor([this] { return outcomes_->count() == 1; }));
    // Checked again after the outcome has come, in case a second call arrived in the meantime.
    ASSERT_EQ(service_.calls.size(), 1u);
    EXPECT_EQ(service_.calls[0].summary, "the next train");
}

// No service on the bus: the status bar is told once however many trains pass, and once one
// comes up, the next train is shown and the notice goes.
TEST_F(NotificationTest, WithoutAServiceOneNoticeAndNothingBreaks) {
    auto shown = notifications();
    QSignalSpy notices(shown.get(), &notify::PassageNotifications::notice);
    for (int i = 0; i < 3; ++i)
        shown->rowKept(matchedRow());
    // outcomes_ may still be null on the first look, so it is tested before it is used.
    ASSERT_TRUE(waitFor([this] { return outcomes_ && outcomes_->count() == 3; }));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices[0][0].toString(), "notifications: no notification service is running");
    EXPECT_FALSE(notices[0][1].toString().isEmpty()) << "the bus's own words in the tool tip";

    // The service comes up while the client's connection stays open, so the same notifier has to
    // find it without being made anew.
    offerService();
    shown->rowKept(matchedRow());
    ASSERT_TRUE(waitFor([this] { return service_.calls.size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return notices.count() == 2; }));
    // An empty text is what takes the notice off the status bar.
    EXPECT_EQ(notices[1][0].toString(), "");
}

// No session bus at all (a desktop without one, a start over ssh): the same single notice.
TEST(NotificationNoBusTest, WithoutABusOneNotice) {
    // Needs no daemon and no fixture, so it runs where dbus-daemon isn't installed too.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is new and empty, so nothing can be listening at that path.
    const QDBusConnection none =
        QDBusConnection::connectToBus("unix:path=" + dir.filePath("no-bus"), "no bus");
    ASSERT_FALSE(none.isConnected());
    // The function holds a reference to none, which is declared first and so outlives it.
    notify::PassageNotifications shown(
        [&none] { return std::make_unique<notify::DBusNotifier>(none, AppId); });
    shown.setEnabled(true);
    QSignalSpy notices(&shown, &notify::PassageNotifications::notice);
    shown.rowKept(matchedRow());
    shown.rowKept(matchedRow());
    // Checked without running the event loop: on a dead connection the failure has to be told by
    // the time rowKept returns.
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices[0][0].toString(), "notifications: no notification service is running");
    // Switching off clears a notice that still stands, without waiting for another train.
    shown.setEnabled(false);
    ASSERT_EQ(notices.count(), 2);
    EXPECT_EQ(notices[1][0].toString(), "") << "switched off, nothing to say";
}

} // namespace

#include "NotificationTest.moc"
