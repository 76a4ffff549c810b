#pragma once
// Runs the user's program after each row of passages.csv, with the row in its environment
// (notify/HookEnvironment.h). The program is started as it is, with no arguments and never
// through a shell, so nothing in a field (a quote, "$(...)", a leading "-") is ever read as a
// command or an option. It runs beside the program: a row never waits for it. A run that
// outlasts the time limit is killed; a few run at once, a bounded number wait their turn, and
// rows beyond those are dropped (and counted). What went wrong is told by the notice signal,
// never raised and never in a box.
#include "record/PassageRow.h"

#include <QDateTime>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>
#include <deque>
#include <list>

class QProcess;

namespace notify {

class PassageHook : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int running = 4;  // runs at once
        int waiting = 50; // rows waiting for a run to end; more are dropped
        int seconds = 30; // from start to kill
    };

    explicit PassageHook(QObject* parent = nullptr) : PassageHook(Limits{}, parent) {}
    explicit PassageHook(Limits limits, QObject* parent = nullptr);
    ~PassageHook() override;

    // The program run for each row from now on; empty runs none and lets the waiting rows go.
    // A bare name is looked up in PATH when it runs.
    void setProgram(const QString& program);
    QString program() const { return program_; }

    // A row was written: its run starts now, or waits for one to end.
    void rowKept(const record::PassageRow& row);

    // Kills every run that has lasted its time limit by the program's clock (platform::clock()):
    // once a second while any runs.
    void endOverdue();

    int running() const { return int(runs_.size()); }
    int waiting() const { return int(waiting_.size()); }
    const Limits& limits() const { return limits_; }

signals:
    // Why the last run went wrong ("on-passage: ..."), what it wrote to its standard error in
    // toolTip; empty once a run has ended well. The same notice is told once.
    void notice(const QString& text, const QString& toolTip);
    // A run ended, however it ended.
    void runEnded();

private:
    struct Pending {
        QString program;
        QProcessEnvironment environment;
    };
    struct Run {
        QProcess* process;
        QString program;
        QDateTime started;
        QByteArray errors; // the first bytes of its standard error
        bool overdue = false;
    };

    void startWaiting();
    void start(Pending pending);
    void ended(QProcess* process, const QString& failure);
    void tell(const QString& text, const QString& toolTip = QString());

    Limits limits_;
    QString program_;
    std::list<Run> runs_;
    std::deque<Pending> waiting_;
    int dropped_ = 0; // since the last notice of it
    QTimer overdue_;
    QString told_, toldTip_;
};

} // namespace notify
