/*
 * Starts a process for each kept row while there is a free place, queues further rows, and counts
 * those the queue cannot take. start enters a Run in runs_ and connects the process's signals;
 * ended takes it out, tells the result and fills the free place from the queue. A timer kills runs
 * that last too long, and their end then arrives through the same finished signal. The lists are
 * changed without locks, so calls must come from the object's own thread.
 */
#include "notify/PassageHook.h"

#include "notify/HookEnvironment.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ProcessGroup.h"

#include <QProcess>
#include <algorithm>

namespace notify {
namespace {

// Enough of a script's complaint to say what went wrong; a program that writes more is not
// kept in memory for it.
constexpr qsizetype MaxErrorBytes = 4096;

} // namespace

PassageHook::PassageHook(Limits limits, QObject* parent) : QObject(parent), limits_(limits) {
    overdue_.setInterval(1000);
    connect(&overdue_, &QTimer::timeout, this, &PassageHook::endOverdue);
}

PassageHook::~PassageHook() {
    // What is still running goes with the program; its end is no news any more.
    for (Run& run : runs_) {
        // Disconnected first: the wait below can emit finished, and ended would then erase from
        // the list this loop is walking.
        run.process->disconnect(this);
        platform::killGroup(*run.process);
        run.process->waitForFinished(1000);
        delete run.process;
    }
}

void PassageHook::setProgram(const QString& program) {
    if (program == program_)
        return;
    program_ = program;
    // The waiting rows carry the old program's path. Runs already started go on to their end.
    waiting_.clear();
    dropped_ = 0;
    tell(QString());
}

void PassageHook::rowKept(const record::PassageRow& row) {
    if (program_.isEmpty())
        return;
    // Program and environment are fixed here, so a row that waits still runs with the values of
    // this moment.
    Pending pending{program_, hookEnvironment(row, platform::dataDir(),
                                              QProcessEnvironment::systemEnvironment())};
    // With the default limits and no run ending, rows 1 to 4 start, rows 5 to 54 wait and row 55
    // is the first to be dropped.
    if (running() < limits_.running) {
        start(std::move(pending));
        return;
    }
    if (waiting() < limits_.waiting) {
        waiting_.push_back(std::move(pending));
        return;
    }
    ++dropped_;
    tell(QStringLiteral("on-passage: %1 rows not passed on, %2 runs of %3 were still waiting")
             .arg(dropped_)
             .arg(waiting())
             .arg(program_));
}

void PassageHook::start(Pending pending) {
    auto* process = new QProcess(this);
    process->setProgram(pending.program);
    process->setArguments({});
    process->setProcessEnvironment(pending.environment);
    process->setWorkingDirectory(platform::dataDir());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // What a script starts (a curl that hangs) is stopped with it.
    platform::startInOwnGroup(*process);
    // The handlers below keep a reference to this entry. A std::list leaves it in place while
    // other runs come and go; a vector could move it.
    runs_.push_back({process, pending.program, platform::clock().now(), {}, false});
    Run& run = runs_.back();

    connect(process, &QProcess::readyReadStandardError, this, [process, &run] {
        const QByteArray more = process->readAllStandardError();
        // With 4000 bytes kept, 96 more are taken. Once the limit is reached the output is still
        // read, so it does not pile up in the process's buffer.
        run.errors += more.left(MaxErrorBytes - run.errors.size());
    });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, &run](QProcess::ProcessError e) {
                // Only a failed start is handled here, as no finished signal follows it. A crash
                // emits both signals and is left to the handler below.
                if (e == QProcess::FailedToStart)
                    ended(process, QStringLiteral("on-passage: cannot start %1: %2")
                                       .arg(run.program, process->errorString()));
            });
    connect(process, &QProcess::finished, this,
            [this, process, &run](int code, QProcess::ExitStatus status) {
                run.errors +=
                    process->readAllStandardError().left(MaxErrorBytes - run.errors.size());
                // Comes before the crash case, since a killed process can also report CrashExit.
                if (run.overdue)
                    ended(process, QStringLiteral("on-passage: %1 ran longer than %2 seconds "
                                                  "and was stopped")
                                       .arg(run.program)
                                       .arg(limits_.seconds));
                else if (status == QProcess::CrashExit)
                    ended(process, QStringLiteral("on-passage: %1 crashed").arg(run.program));
                else if (code != 0)
                    ended(process, QStringLiteral("on-passage: %1 ended with exit code %2")
                                       .arg(run.program)
                                       .arg(code));
                else
                    ended(process, QString());
            });
    // Started before the process, so that a start failing at once finds the timer running and
    // ended can stop it.
    if (!overdue_.isActive())
        overdue_.start();
    process->start();
}

void PassageHook::ended(QProcess* process, const QString& failure) {
    const auto run = std::find_if(runs_.begin(), runs_.end(),
                                  [process](const Run& r) { return r.process == process; });
    if (run == runs_.end())
        return;
    // Copied out before the erase, which destroys the run.
    const QString errors = QString::fromUtf8(run->errors).trimmed();
    runs_.erase(run);
    // No later signal may reach the handlers, whose reference to the erased run is now dangling.
    process->disconnect(this);
    process->deleteLater();
    if (!failure.isEmpty())
        tell(failure, errors);
    else if (waiting_.empty()) {
        // Mended once a run ends well with none left behind.
        dropped_ = 0;
        tell(QString());
    }
    // Before the check for an empty list, so that the timer goes on when a waiting row takes the
    // place.
    startWaiting();
    if (runs_.empty())
        overdue_.stop();
    emit runEnded();
}

void PassageHook::startWaiting() {
    while (running() < limits_.running && !waiting_.empty()) {
        Pending next = std::move(waiting_.front());
        waiting_.pop_front();
        start(std::move(next));
    }
}

void PassageHook::endOverdue() {
    const QDateTime now = platform::clock().now();
    for (Run& run : runs_)
        if (!run.overdue && run.started.secsTo(now) >= limits_.seconds) {
            // Set before the kill, so the finished handler can tell this end from a crash, and the
            // next tick passes the run by. It keeps its place in runs_ until the process has
            // really ended.
            run.overdue = true;
            platform::killGroup(*run.process);
        }
}

void PassageHook::tell(const QString& text, const QString& toolTip) {
    if (text == told_ && toolTip == toldTip_)
        return;
    told_ = text;
    toldTip_ = toolTip;
    emit notice(text, toolTip);
}

} // namespace notify
