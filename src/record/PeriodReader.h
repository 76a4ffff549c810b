#pragma once
// The record read back on a thread of its own, for any view that looks back over it: a view
// asks for the rows of a period and gets them by a signal, while the window's thread (the one
// the detectors are fed on) never touches the file.
#include "record/RecordReader.h"
#include "record/WorkerThread.h"

#include <QDate>
#include <QObject>
#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace record {

// Where a row stands in its day: a passage at its time, a train not seen at its planned time.
QTime timeInDay(const PassageRow& row);

struct Period {
    QDate from, to;               // the days asked for (the newest day when none was named)
    std::vector<PassageRow> rows; // of those days, by day, each day in the order of the clock
    std::vector<QDate> days;      // every day the file has rows of, oldest first
    int rowsRead = 0;             // in the whole file
    RecordContents contents;      // what the reading found, its `rows` left empty
    std::any digest;              // what the asker's Digest made of it
};
// Its rows are for the one who asked the question to take.
using PeriodPtr = std::shared_ptr<Period>;

class PeriodReader : public QObject {
    Q_OBJECT
public:
    // Worked out of each period on the reader's thread (a view's own summary of its rows, say),
    // so that the view's thread only takes it.
    using Digest = std::function<std::any(const Period&)>;

    explicit PeriodReader(QString path, Digest digest = {}, QObject* parent = nullptr);
    ~PeriodReader() override;

    // Asks for the rows from `from` to `to`, both days included; with no days given, the
    // newest day's. The file is read afresh for every question. Returns the question's number,
    // which read() gives back.
    int ask(QDate from = {}, QDate to = {});

signals:
    void read(int question, const record::PeriodPtr& period);

private:
    class Worker;
    Worker* worker_;
    std::unique_ptr<WorkerThread> thread_;
    int asked_ = 0;
};

// The rows of a period from an open record, as PeriodReader's thread reads them.
Period readPeriod(const QString& path, QDate from, QDate to);

} // namespace record

Q_DECLARE_METATYPE(record::PeriodPtr)
