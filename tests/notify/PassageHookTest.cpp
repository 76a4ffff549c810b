// The program run after each row: what it is told, and what the program does when it hangs,
// fails, is missing or is handed a burst of rows.
#include "notify/PassageHook.h"

#include "notify/HookTestSupport.h"
#include "support/DataDirTest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <algorithm>
#include <csignal>
#include <map>

using namespace notifytest;

namespace {

// RECORDER_EXE has to come from the build as a string literal, because QStringLiteral accepts
// nothing else. The expected notices are built from this same string, so they quote the path
// exactly as the hook was given it.
const QString Recorder = QStringLiteral(RECORDER_EXE);

// The tests and the program they run share no memory: orders go out through the RECORDER_
// variables, which the started process inherits, and answers come back as files in out() whose
// names end in the writer's pid.
class PassageHookTest : public testsupport::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(out()));
        qputenv("RECORDER_DIR", out().toUtf8());
        // The usual mode. A test that wants another sets it before its first rowKept, since the
        // recorder reads the mode once, when it starts.
        qputenv("RECORDER_MODE", "record");
    }
    // The environment belongs to the whole test process, so what one test sets would reach the
    // next. SPOORWACHT_LEFTOVER is cleared here rather than in its own test, where a failed ASSERT
    // would return before the cleanup.
    void TearDown() override {
        qunsetenv("RECORDER_DIR");
        qunsetenv("RECORDER_MODE");
        qunsetenv("SPOORWACHT_LEFTOVER");
        DataDirTest::TearDown();
    }

    QString out() const { return dataPath(QStringLiteral("out")); }
    // The recorder's half-written files begin with a dot and carry another name until they are
    // renamed, so a file listed here is complete.
    QStringList outFiles(const QString& prefix) const {
        return QDir(out()).entryList({prefix + QStringLiteral("-*")}, QDir::Files);
    }

    // What the recorder saw: its argument count and its SPOORWACHT_ variables.
    std::map<QString, QString> recorded(const QString& name) const {
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result can't do.
        QFile file(QDir(out()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        std::map<QString, QString> seen;
        for (const QByteArray& entry : file.readAll().split('\0')) {
            // Only the first equals sign divides name from value. The label "=1+1" arrives as
            // SPOORWACHT_TRAIN==1+1 and still gives "=1+1". The empty piece after the last NUL has
            // no equals sign, so it gives -1 and is passed over.
            const qsizetype eq = entry.indexOf('=');
            if (eq > 0)
                seen[QString::fromUtf8(entry.left(eq))] = QString::fromUtf8(entry.mid(eq + 1));
        }
        return seen;
    }

    // Runs the recorder for one row and reads what it saw.
    std::map<QString, QString> runFor(const record::PassageRow& row) {
        notify::PassageHook hook;
        hook.setProgram(Recorder);
        // The spy has to be connected before the row is handed over, or a run that ends early
        // would go uncounted.
        QSignalSpy ended(&hook, &notify::PassageHook::runEnded);
        hook.rowKept(row);
        EXPECT_TRUE(waitFor([&] { return ended.count() == 1; }));
        const QStringList files = outFiles(QStringLiteral("env"));
        EXPECT_EQ(files.size(), 1);
        // The EXPECT above doesn't stop the function, and files[0] on an empty list would be out
        // of range.
        if (files.size() != 1)
            return {};
        auto seen = recorded(files[0]);
        // Removed so that a test calling runFor in a loop finds exactly one env file each time.
        QFile::remove(QDir(out()).filePath(files[0]));
        return seen;
    }
};

TEST_F(PassageHookTest, EveryFieldIsANamedVariableAndThereAreNoArguments) {
    // One left in the program's own environment is not the row's.
    qputenv("SPOORWACHT_LEFTOVER", "from the shell");
    const auto seen = runFor(matchedRow());
    const QString picture = QDir(dataPath("passages/2026-06-15")).filePath("14-07-33.jpg");
    const QString train = QDir(dataPath("passages/2026-06-15")).filePath("14-07-33-train.jpg");
    // An argc of 1 is the program's own name and nothing after it: all the row's data travels in
    // the environment.
    const std::map<QString, QString> expected{
        {"argc", "1"},
        {"SPOORWACHT_DATE", "2026-06-15"},
        {"SPOORWACHT_TIME", "14:07:33"},
        {"SPOORWACHT_TRAIN", "Trein van 14:05 IC 3500 Utrecht"},
        {"SPOORWACHT_PLANNED", "14:05"},
        {"SPOORWACHT_DELAY_MIN", "2"},
        {"SPOORWACHT_BLOCK2_S", "9"},
        {"SPOORWACHT_PICTURE", picture},
        {"SPOORWACHT_DIRECTION", "1→2"},
        {"SPOORWACHT_SEEN_S", "30"},
        {"SPOORWACHT_KIND", "matched"},
        {"SPOORWACHT_SPEED_KMH", "62"},
        {"SPOORWACHT_LENGTH_M", "480"},
        {"SPOORWACHT_TRAIN_PICTURE", train},
        {"SPOORWACHT_DATA_DIR", QDir(dataPath(".")).absolutePath()},
    };
    for (const auto& [name, value] : expected) {
        // Checked first, as at() throws for a missing name and the failure would then not say
        // which one.
        ASSERT_TRUE(seen.count(name)) << name.toStdString();
        EXPECT_EQ(seen.at(name), value) << name.toStdString();
    }
    EXPECT_FALSE(seen.count("SPOORWACHT_LEFTOVER"));

    const QJsonObject json = QJsonDocument::fromJson(seen.at("SPOORWACHT_JSON").toUtf8()).object();
    EXPECT_EQ(json.value("train").toString(), "Trein van 14:05 IC 3500 Utrecht");
    // The fallback is returned when delay_min is missing or is not a JSON number, so a delay sent
    // as the text "2" fails here.
    EXPECT_EQ(json.value("delay_min").toDouble(-99), 2.0);
    EXPECT_EQ(json.value("picture").toString(), picture);
    EXPECT_EQ(json.value("train_picture").toString(), train);
    EXPECT_EQ(json.value("direction").toString(), "1→2");
}

// A train not seen: its fields are there, empty where the row has nothing.
TEST_F(PassageHookTest, WhatTheRowLacksIsAnEmptyVariable) {
    record::PassageRow row;
    row.date = QDate(2026, 6, 15);
    row.train = QStringLiteral("Trein van 10:00");
    row.planned = QTime(10, 0);
    row.kind = record::RowKind::NotSeen;
    const auto seen = runFor(row);
    // A variable that is absent and one that is empty mean different things to a script, so
    // presence is checked apart from the value.
    for (const char* name :
         {"SPOORWACHT_TIME", "SPOORWACHT_DELAY_MIN", "SPOORWACHT_PICTURE", "SPOORWACHT_DIRECTION",
          "SPOORWACHT_SPEED_KMH", "SPOORWACHT_TRAIN_PICTURE"}) {
        ASSERT_TRUE(seen.count(name)) << name;
        EXPECT_EQ(seen.at(name), "") << name;
    }
    EXPECT_EQ(seen.at("SPOORWACHT_KIND"), "not seen");
    const QJsonObject json = QJsonDocument::fromJson(seen.at("SPOORWACHT_JSON").toUtf8()).object();
    // isNull() holds for an explicit JSON null only. A key left out gives an undefined value and
    // fails, so "time" has to be present.
    EXPECT_TRUE(json.value("time").isNull());
    EXPECT_EQ(json.value("train").toString(), "Trein van 10:00");
}

// A label typed over the expected train may hold anything. It reaches the program as typed
// (without the apostrophe the file puts before a formula), and nothing in it is run.
TEST_F(PassageHookTest, ALabelArrivesUnchangedAndRunsNothing) {
    // Each label would be altered by some kind of careless handling: commas, quotes and line ends
    // by splitting text, the dollar signs, backticks and semicolon by a shell, the leading dash by
    // option parsing, the equals sign by the guard against formulas.
    const QStringList labels{
        QStringLiteral("IC 3500, Utrecht, Amersfoort"),
        QStringLiteral(R"(the "Zwolle" train's)"),
        QStringLiteral("two\nlines\r\nand more"),
        QStringLiteral("$(touch injected-1)"),
        QStringLiteral("`touch injected-2`"),
        QStringLiteral("; touch injected-3 #"),
        QStringLiteral("-rf --help"),
        QStringLiteral("=1+1"),
        QStringLiteral("${HOME} $0 * ?"),
    };
    for (const QString& label : labels) {
        const auto seen = runFor(matchedRow(label));
        ASSERT_TRUE(seen.count("SPOORWACHT_TRAIN")) << label.toStdString();
        EXPECT_EQ(seen.at("SPOORWACHT_TRAIN"), label);
        EXPECT_EQ(seen.at("argc"), "1");
        const QJsonObject json =
            QJsonDocument::fromJson(seen.at("SPOORWACHT_JSON").toUtf8()).object();
        EXPECT_EQ(json.value("train").toString(), label);
    }
    // A touch that did run would leave its file in the working folder of whatever ran it, so the
    // likely folders are all searched.
    for (const QString& where : {dataPath("."), out(), QDir::currentPath()})
        EXPECT_TRUE(QDir(where).entryList({"injected-*"}).isEmpty()) << where.toStdString();
}

// Whether the process is gone: no longer there, or a zombie that only waits to be reaped (by a
// parent that is not the test's, which may never come in a container).
bool gone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The second field of the stat line is the command name in brackets, which may itself hold
    // spaces or brackets, so the search is for the last one. In "123 (recorder) Z 1" the state
    // letter stands two places after it.
    const qsizetype after = text.lastIndexOf(')');
    return after > 0 && text.mid(after + 2, 1) == "Z";
}

// What it started goes with it: a script's command that hangs as well.
TEST_F(PassageHookTest, AProgramThatHangsIsEndedAtItsLimit) {
    qputenv("RECORDER_MODE", "hang");
    notify::PassageHook hook;
    hook.setProgram(Recorder);
    QSignalSpy notices(&hook, &notify::PassageHook::notice);
    QSignalSpy ended(&hook, &notify::PassageHook::runEnded);
    hook.rowKept(matchedRow());
    // Both files have to be there before the clock moves: they prove that both processes run, and
    // their names are the only source of the two pids.
    ASSERT_TRUE(
        waitFor([&] { return outFiles("hang").size() == 1 && outFiles("child").size() == 1; }));
    // The pid follows the prefix: five characters for "hang-", six for "child-" below. A name that
    // is not a number gives 0, which the assertions refuse.
    const qint64 pid = outFiles("hang")[0].mid(5).toLongLong();
    const qint64 child = outFiles("child")[0].mid(6).toLongLong();
    ASSERT_GT(pid, 0);
    ASSERT_GT(child, 0);

    // One second short of the limit. The test moves its own clock and calls endOverdue by hand, so
    // nothing waits thirty real seconds.
    clock_.advance(hook.limits().seconds - 1);
    hook.endOverdue();
    // Lets a pending end of the process be delivered. Without it running() could still say 1 for a
    // program that had already been stopped.
    QCoreApplication::processEvents();
    EXPECT_EQ(hook.running(), 1);
    EXPECT_FALSE(gone(pid)) << "still running before its limit";
    EXPECT_FALSE(gone(child));

    // Now exactly at the limit, which already counts as overdue.
    clock_.advance(1);
    hook.endOverdue();
    ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    EXPECT_EQ(hook.running(), 0);
    EXPECT_TRUE(gone(pid)) << "the program is gone";
    // Waited for, unlike the program itself: the child is not the hook's own process, so its end
    // may show a moment later.
    EXPECT_TRUE(waitFor([child] { return gone(child); })) << "and what it started";
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(
        notices[0][0].toString(),
        QStringLiteral("on-passage: %1 ran longer than 30 seconds and was stopped").arg(Recorder));
}

// One way for a run to go wrong. An empty notice means that only the opening of the text is
// compared, since the rest is the reason given for the failed start.
struct Failure {
    const char* name;
    QString program;
    const char* mode;
    QString notice;
    QString toolTip;
};

// Three rows for a program that can't run, or fails each time: one notice, which a run that
// ends well takes down.
TEST_F(PassageHookTest, AMissingOrFailingProgramGivesOneNotice) {
    const QString missing = dataPath("no such program");
    const std::vector<Failure> failures{
        {"Missing", missing, "record", "", ""},
        {"NotAProgram", dataPath("."), "record", "", ""},
        {"Fails", Recorder, "fail",
         QStringLiteral("on-passage: %1 ended with exit code 3").arg(Recorder),
         "the broker is not answering"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        qputenv("RECORDER_MODE", f.mode);
        notify::PassageHook hook;
        hook.setProgram(f.program);
        QSignalSpy notices(&hook, &notify::PassageHook::notice);
        QSignalSpy ended(&hook, &notify::PassageHook::runEnded);
        for (int i = 0; i < 3; ++i)
            hook.rowKept(matchedRow());
        // runEnded has to come for a run that never started too; otherwise the first two cases
        // would stop here.
        ASSERT_TRUE(waitFor([&] { return ended.count() == 3; }));
        ASSERT_EQ(notices.count(), 1);
        const QString notice = notices[0][0].toString();
        if (f.notice.isEmpty())
            EXPECT_TRUE(notice.startsWith("on-passage: cannot start " + f.program + ": "))
                << notice.toStdString();
        else
            EXPECT_EQ(notice, f.notice);
        EXPECT_EQ(notices[0][1].toString(), f.toolTip);

        // Only the recorder can be made to succeed, by changing its mode. The other two paths stay
        // impossible to start.
        if (f.program == Recorder) {
            qputenv("RECORDER_MODE", "record");
            hook.rowKept(matchedRow());
            ASSERT_TRUE(waitFor([&] { return ended.count() == 4; }));
            ASSERT_EQ(notices.count(), 2);
            EXPECT_EQ(notices[1][0].toString(), "") << "a run that ends well mends it";
        }
    }
}

// A hundred rows at once (a replay, a clock set back): four run at a time, fifty wait, and the
// rest are dropped and counted; the rows never wait for a run.
TEST_F(PassageHookTest, ABurstStartsABoundedNumberAtOnce) {
    // In this mode no run ends until the release file exists, so the counts of running and waiting
    // rows below hold still while they are checked.
    qputenv("RECORDER_MODE", "gate");
    notify::PassageHook hook;
    hook.setProgram(Recorder);
    QSignalSpy notices(&hook, &notify::PassageHook::notice);
    const int burst = 100;
    for (int i = 0; i < burst; ++i)
        hook.rowKept(matchedRow());
    const auto& limits = hook.limits();
    EXPECT_EQ(hook.running(), limits.running);
    EXPECT_EQ(hook.waiting(), limits.waiting);
    // With four running and fifty waiting, 100 - 4 - 50 = 46 rows are dropped.
    const int dropped = burst - limits.running - limits.waiting;
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last()[0].toString(),
              QStringLiteral("on-passage: %1 rows not passed on, %2 runs of %3 were still waiting")
                  .arg(dropped)
                  .arg(limits.waiting)
                  .arg(Recorder));
    // A run counts as running before its process has done anything, so the start files are awaited
    // apart from running().
    ASSERT_TRUE(waitFor([&] { return outFiles("start").size() == limits.running; }));

    // The recorder looks only for the file's existence, so an empty one lets every run go on,
    // those still to be started included.
    QFile release(QDir(out()).filePath("release"));
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();
    ASSERT_TRUE(waitFor([&] { return hook.running() == 0 && hook.waiting() == 0; }));

    // Each run's span, from the recorder's own clock: never more than four at once.
    const QStringList starts = outFiles("start");
    ASSERT_EQ(starts.size(), limits.running + limits.waiting);
    // Each run adds a step up at its start and a step down at its end. Sorted by time, their
    // running sum is the number of runs under way.
    std::vector<std::pair<long long, int>> edges;
    for (const QString& start : starts) {
        const QString pid = start.mid(6);
        QFile s(QDir(out()).filePath(start)), e(QDir(out()).filePath("end-" + pid));
        ASSERT_TRUE(s.open(QIODevice::ReadOnly) && e.open(QIODevice::ReadOnly))
            << pid.toStdString();
        edges.push_back({s.readAll().toLongLong(), +1});
        edges.push_back({e.readAll().toLongLong(), -1});
    }
    // Pairs with equal times are ordered by the step, so an end at the same nanosecond counts
    // before a start and no false overlap appears.
    std::sort(edges.begin(), edges.end());
    int atOnce = 0, most = 0;
    // Starts at 10 and 12, an end at 15 and a start at 16 give the sums 1, 2, 1, 2, so the most at
    // once is 2.
    for (const auto& [at, step] : edges)
        most = std::max(most, atOnce += step);
    EXPECT_LE(most, limits.running);
    EXPECT_GE(most, 2) << "they do run side by side";
    EXPECT_EQ(notices.last()[0].toString(), "") << "all passed on that could be";
}

TEST_F(PassageHookTest, NoProgramRunsNothingAndLetsTheWaitingGo) {
    qputenv("RECORDER_MODE", "gate");
    notify::PassageHook hook;
    // With no program set the row is let go, not kept for later: the six rows below would
    // otherwise leave three waiting instead of two.
    hook.rowKept(matchedRow());
    EXPECT_EQ(hook.running(), 0);
    hook.setProgram(Recorder);
    for (int i = 0; i < 6; ++i)
        hook.rowKept(matchedRow());
    EXPECT_EQ(hook.waiting(), 2);
    // Clearing the program empties the queue but leaves the four started runs alone. They still
    // need the release file to end.
    hook.setProgram(QString());
    EXPECT_EQ(hook.waiting(), 0);
    QFile release(QDir(out()).filePath("release"));
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();
    ASSERT_TRUE(waitFor([&] { return hook.running() == 0; }));
    // Four and not six: the two rows that were waiting never became a run.
    EXPECT_EQ(outFiles("start").size(), 4);
}

} // namespace
