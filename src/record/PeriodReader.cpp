/*
 * Reads the rows of a period from the record and delivers them, sorted, to the thread that asked.
 * ask() numbers a question and posts it to the worker, which runs readPeriod(), adds the digest
 * and emits done(), queued back as read(). The period travels by shared pointer, so its rows are
 * not copied on the way. A later question does not cancel an earlier one: a view tells the answers
 * apart by number.
 */
#include "record/PeriodReader.h"

#include <algorithm>
#include <set>

namespace record {

QTime timeInDay(const PassageRow& row) {
    return row.time.isValid() ? row.time : row.planned.isValid() ? row.planned : QTime(0, 0);
}

Period readPeriod(const QString& path, QDate from, QDate to) {
    Period period;
    const bool newest = !from.isValid();
    std::set<QDate> days;
    QDate last; // of the row before: the file's rows come a day at a time
    period.contents = readRecord(path, [&](PassageRow&& row) {
        ++period.rowsRead;
        // Noted before the filter below, since days covers the whole file; last only spares the
        // set a lookup for each row.
        if (row.date != last) {
            days.insert(row.date);
            last = row.date;
        }
        // With the 3rd, the 4th and again the 3rd in the file, the 4th clears the first row and
        // the last row is passed over.
        if (newest) {
            if (period.from.isValid() && row.date < period.from)
                return;
            if (!period.from.isValid() || row.date > period.from) {
                period.rows.clear();
                period.from = period.to = row.date;
            }
        } else if (row.date < from || row.date > to) {
            return;
        }
        period.rows.push_back(std::move(row));
    });
    if (!newest) {
        period.from = from;
        period.to = to;
    }
    period.days.assign(days.begin(), days.end());
    // A train not seen is written a window after its time; the rest come in order.
    const auto earlier = [](const PassageRow& a, const PassageRow& b) {
        return a.date != b.date ? a.date < b.date : timeInDay(a) < timeInDay(b);
    };
    // Stable, so rows with the same time keep their order in the file.
    if (!std::is_sorted(period.rows.begin(), period.rows.end(), earlier))
        std::stable_sort(period.rows.begin(), period.rows.end(), earlier);
    return period;
}

class PeriodReader::Worker : public QObject {
    Q_OBJECT
public:
    Worker(QString path, Digest digest) : path_(std::move(path)), digest_(std::move(digest)) {}

    void read(int question, QDate from, QDate to) {
        auto period = std::make_shared<Period>(readPeriod(path_, from, to));
        if (digest_)
            period->digest = digest_(*period);
        emit done(question, period);
    }

signals:
    void done(int question, const record::PeriodPtr& period);

private:
    const QString path_;
    const Digest digest_;
};

PeriodReader::PeriodReader(QString path, Digest digest, QObject* parent)
    : QObject(parent), worker_(new Worker(std::move(path), std::move(digest))) {
    qRegisterMetaType<PeriodPtr>();
    connect(worker_, &Worker::done, this, &PeriodReader::read, Qt::QueuedConnection);
    thread_ = std::make_unique<WorkerThread>(worker_, "record reader");
}

PeriodReader::~PeriodReader() = default;

int PeriodReader::ask(QDate from, QDate to) {
    // Counts from 1, which leaves 0 free to mean no question.
    const int question = ++asked_;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, question, from, to] { worker->read(question, from, to); });
    return question;
}

} // namespace record

#include "PeriodReader.moc"
