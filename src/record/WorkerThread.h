#pragma once
// A thread of its own for one worker object, for file work that may wait (a slow disk, a network
// mount that stopped answering) where the window's thread must not.
#include <QObject>
#include <QThread>

namespace record {

class WorkerThread {
public:
    // Takes the worker (which must have no parent) and runs its slots on the new thread.
    explicit WorkerThread(QObject* worker, const char* name);
    // Stops the thread. A worker stuck in a read that never returns is left to it, so that
    // closing never waits for it beyond a moment.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    QThread* thread_;
    QObject* worker_;
};

} // namespace record
