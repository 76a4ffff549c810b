/*
 * Passes picture requests to a worker thread and its answers back as read(). Each request carries
 * the generation at the time of asking; forget() raises the shared counter, and the worker drops
 * requests whose number is no longer current, without an answer.
 */
#include "record/PictureReader.h"

#include "record/PictureFile.h"

namespace record {

class PictureReader::Worker : public QObject {
    Q_OBJECT
public:
    Worker(QString root, std::shared_ptr<std::atomic<int>> generation)
        : root_(std::move(root)), generation_(std::move(generation)) {}

    void read(const QString& picture, QSize bounds, int generation) {
        // Asked at 0 and forgotten before its turn, a request finds 1 here and ends. The test
        // comes once, before the reading, so a picture already begun is still answered after
        // forget().
        if (generation != generation_->load())
            return;
        const PictureRead got = readPassagePicture(root_, picture, bounds);
        emit done(picture, bounds, got.image, got.refusal);
    }

signals:
    void done(const QString& picture, QSize bounds, const QImage& image, const QString& refusal);

private:
    const QString root_;
    const std::shared_ptr<std::atomic<int>> generation_;
};

// generation_ is declared before worker_, so it is set by the time the worker copies it.
PictureReader::PictureReader(QString root, QObject* parent)
    : QObject(parent), generation_(std::make_shared<std::atomic<int>>(0)),
      worker_(new Worker(std::move(root), generation_)) {
    connect(worker_, &Worker::done, this, &PictureReader::read, Qt::QueuedConnection);
    thread_ = std::make_unique<WorkerThread>(worker_, "passage pictures");
}

PictureReader::~PictureReader() = default;

void PictureReader::ask(const QString& picture, QSize bounds) {
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, picture, bounds, generation = generation_->load()] {
            worker->read(picture, bounds, generation);
        });
}

void PictureReader::forget() {
    ++*generation_;
}

} // namespace record

#include "PictureReader.moc"
