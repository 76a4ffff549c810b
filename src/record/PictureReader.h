#pragma once
// Passages' pictures read and decoded on a thread of their own: a picture on a disk that stopped
// answering, or a FIFO put in its place, costs that thread and never the window's.
#include "record/WorkerThread.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

namespace record {

class PictureReader : public QObject {
    Q_OBJECT
public:
    // Reads the pictures rows name relative to the data directory `root`.
    explicit PictureReader(QString root, QObject* parent = nullptr);
    ~PictureReader() override;

    // Asks for a row's picture, to fit `bounds`; answered by read(), in the order asked.
    void ask(const QString& picture, QSize bounds);
    // Drops what was asked and not yet read (the rows it was for are no longer shown).
    void forget();

signals:
    // The picture, or a null image and why it was not read.
    void read(const QString& picture, QSize bounds, const QImage& image, const QString& refusal);

private:
    class Worker;
    std::shared_ptr<std::atomic<int>> generation_;
    Worker* worker_;
    std::unique_ptr<WorkerThread> thread_;
};

} // namespace record
