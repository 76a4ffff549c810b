#include "record/WorkerThread.h"

namespace record {

WorkerThread::WorkerThread(QObject* worker, const char* name)
    : thread_(new QThread), worker_(worker) {
    thread_->setObjectName(QLatin1String(name));
    worker_->moveToThread(thread_);
    thread_->start();
}

WorkerThread::~WorkerThread() {
    QObject::disconnect(worker_, nullptr, nullptr, nullptr);
    thread_->quit();
    if (thread_->wait(QDeadlineTimer(2000))) {
        delete worker_;
        delete thread_;
    }
    // Else the thread waits in the system for good: it and its worker are left, never touched.
}

} // namespace record
