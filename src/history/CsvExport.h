#pragma once
// What a view of the record shows, written out as CSV a spreadsheet opens (UTF-8 with a
// byte-order mark, CR LF, as passages.csv): its rows in the record's own columns, or the
// timetable lines' punctuality. Written on a thread of its own through a file written beside
// and renamed into place, so a full disk, a slow network folder or a crash never leaves half a
// file nor harms one that was there.
#include "history/History.h"
#include "record/PassageRow.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace record {
class WorkerThread;
}

namespace history {

QByteArray rowsCsv(const std::vector<record::PassageRow>& rows);
QByteArray linesCsv(const std::vector<LinePunctuality>& lines);

// Writes the bytes in place of `path`, whole or not at all; the reason when it could not.
QString writeWhole(const QString& path, const QByteArray& bytes);
// Why `path` must not be exported to: one of the files the program keeps in `dataDir` (the
// record, the outages, the setup, the timetable, the frame) or in its pictures folder, however
// the path names it; empty when it may.
QString ownFileReason(const QString& path, const QString& dataDir);

class CsvExporter : public QObject {
    Q_OBJECT
public:
    explicit CsvExporter(QObject* parent = nullptr);
    ~CsvExporter() override;

    void exportRows(const QString& path, std::vector<record::PassageRow> rows);
    void exportLines(const QString& path, std::vector<LinePunctuality> lines);

signals:
    // `error` is empty when the file was written; `what` says what it holds ("365 rows",
    // "4 timetable lines").
    void exported(const QString& path, const QString& what, const QString& error);

private:
    class Worker;
    Worker* worker_;
    std::unique_ptr<record::WorkerThread> thread_;
};

} // namespace history
