/*
 * Builds CSV text from passage rows or timetable lines and writes it to a path on a worker thread.
 * exportRows() and exportLines() move their data into a call to the Worker, which builds the
 * bytes, hands them to writeWhole() and emits done(); that reaches the exporter's thread as
 * exported(). ownFileReason() is a separate check outside that path, for the caller to make before
 * exporting.
 */
#include "history/CsvExport.h"

#include "platform/CsvAppender.h"
#include "record/PassagePicture.h"
#include "record/PassageRecord.h"
#include "record/WorkerThread.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>

namespace history {
namespace {

const QByteArray Bom = "\xEF\xBB\xBF";
const QByteArray LineEnd = "\r\n";

// QString::number ignores the locale, so the decimal mark is a full stop everywhere.
QString decimal(double value) {
    return QString::number(value, 'f', 1);
}

// Where a path leads once links and "..", are followed, whether or not the file is there yet.
QString resolved(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // A file that isn't there has no canonical path, so its folder is resolved and the name put
    // back; with the folder missing too, the plain absolute path is used.
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

QString counted(size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

QByteArray rowsCsv(const std::vector<record::PassageRow>& rows) {
    QByteArray csv = Bom + platform::csvRecord(record::columnNames()) + LineEnd;
    // 128 bytes a row is only an estimate to save regrowing; longer rows still fit.
    csv.reserve(csv.size() + qsizetype(rows.size()) * 128);
    for (const record::PassageRow& row : rows)
        csv += platform::csvRecord(record::rowFields(row)) + LineEnd;
    return csv;
}

QByteArray linesCsv(const std::vector<LinePunctuality>& lines) {
    QByteArray csv =
        Bom +
        platform::csvRecord({"planned", "train", "matched", "not_seen", "median_delay_min",
                             "worst_delay_min", "within_1_min_percent", "within_5_min_percent"}) +
        LineEnd;
    for (const LinePunctuality& line : lines) {
        // With no matched passage the delays and shares are just their zero defaults, so the
        // fields stay empty rather than read as a punctual line. A share of 0.974 is written as
        // 97.4.
        const bool any = line.matched > 0;
        csv += platform::csvRecord({line.line.planned.toString(u"HH:mm"),
                                    platform::csvText(line.line.train),
                                    QString::number(line.matched), QString::number(line.notSeen),
                                    any ? decimal(line.medianDelay) : QString(),
                                    any ? QString::number(line.worstDelay) : QString(),
                                    any ? decimal(line.withinOne * 100) : QString(),
                                    any ? decimal(line.withinFive * 100) : QString()}) +
               LineEnd;
    }
    return csv;
}

QString writeWhole(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    // A path that exists but is a folder or a device is refused before anything is opened.
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is not a regular file");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        // Taken before cancelWriting(), which sets an error message of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // Until commit() renames it, the data sits in a temporary file; a QSaveFile destroyed without
    // a commit leaves the old file as it was.
    if (!file.commit())
        return file.errorString();
    return {};
}

QString ownFileReason(const QString& path, const QString& dataDir) {
    if (dataDir.isEmpty())
        return {};
    // Both sides of each comparison below are resolved, so a link or a ".." in either doesn't hide
    // that they are the same file.
    const QString target = resolved(path);
    const QDir data(dataDir);
    // The files the program writes in its data folder, whichever part writes them.
    for (const char* name :
         {record::RecordFile, "outages.csv", "setup.ini", "tijden.txt", "train.bmp"})
        if (target == resolved(data.filePath(QLatin1String(name))))
            return QStringLiteral("%1 is a file the program keeps, and an export must not "
                                  "replace it")
                .arg(QLatin1String(name));
    const QString pictures = resolved(data.filePath(QLatin1String(record::PicturesFolder)));
    // The slash keeps a neighbouring folder whose name merely starts the same from matching.
    if (target.startsWith(pictures + QLatin1Char('/')))
        return QStringLiteral("the pictures folder is the program's own");
    return {};
}

class CsvExporter::Worker : public QObject {
    Q_OBJECT
public:
    // `bytes` is a function so that the CSV is built here, on the worker's thread, and not by the
    // caller.
    void write(const QString& path, const QString& what, const std::function<QByteArray()>& bytes) {
        emit done(path, what, writeWhole(path, bytes()));
    }

signals:
    void done(const QString& path, const QString& what, const QString& error);
};

// The worker gets no parent, since a QObject with one can't be moved to another thread. The queued
// connection makes exported() come out on the exporter's own thread.
CsvExporter::CsvExporter(QObject* parent) : QObject(parent), worker_(new Worker) {
    connect(worker_, &Worker::done, this, &CsvExporter::exported, Qt::QueuedConnection);
    thread_ = std::make_unique<record::WorkerThread>(worker_, "csv export");
}

// Defined here because the header only forward-declares WorkerThread, and unique_ptr needs the
// whole type to delete it.
CsvExporter::~CsvExporter() = default;

void CsvExporter::exportRows(const QString& path, std::vector<record::PassageRow> rows) {
    // Shared, so that copying the lambda doesn't copy the rows, and they live until the call is
    // over. The inner lambda may capture by reference, as write() calls it before returning.
    auto shared = std::make_shared<std::vector<record::PassageRow>>(std::move(rows));
    QMetaObject::invokeMethod(worker_, [worker = worker_, path, shared] {
        worker->write(path, counted(shared->size(), "row", "rows"),
                      [&] { return rowsCsv(*shared); });
    });
}

void CsvExporter::exportLines(const QString& path, std::vector<LinePunctuality> lines) {
    auto shared = std::make_shared<std::vector<LinePunctuality>>(std::move(lines));
    QMetaObject::invokeMethod(worker_, [worker = worker_, path, shared] {
        worker->write(path, counted(shared->size(), "timetable line", "timetable lines"),
                      [&] { return linesCsv(*shared); });
    });
}

} // namespace history

#include "CsvExport.moc"
