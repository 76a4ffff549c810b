#include "reliability/Soak.h"

#include "app/Unit1.h"
#include "capture/CaptureWindow.h"
#include "demo/DemoScene.h"
#include "detect/DetectionState.h"
#include "platform/Boxes.h"
#include "platform/Paths.h"
#include "support/TestClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>
#if defined(Q_OS_LINUX)
#include <unistd.h>
#endif

namespace soak {
namespace {

long residentKb() {
#if defined(Q_OS_LINUX)
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024);
#else
    return 0;
#endif
}

// Whether the scene's train covers any column of block 2 at scene time ms.
bool block2Covered(qint64 sceneMs) {
    const int front = demo::trainFront(sceneMs);
    const int rear = front - (demo::TrainLength - 1);
    return front >= blok2x && rear <= blok2x + detect::BlockSize - 1;
}

// From well after a train has left block 2 until well before the next reaches block 1. A run
// that begins and ends there sees whole passages only.
bool quiet(qint64 sceneSecond) {
    const qint64 s = sceneSecond % (demo::PeriodMs / 1000);
    return s >= 24 || s <= 2;
}

// What the log's lines take in memory: a text field like the log, filled afresh with those lines
// as the log got them and measured in the same way.
long logFootprintKb(const QPlainTextEdit& log, int fromLine) {
    QPlainTextEdit copy;
    copy.setFont(log.font());
    copy.resize(log.size());
    const long before = residentKb();
    const QTextDocument* lines = log.document();
    for (int i = fromLine; i < lines->blockCount(); ++i) {
        copy.appendPlainText(lines->findBlockByNumber(i).text());
        QCoreApplication::processEvents();
    }
    return residentKb() - before;
}

void writeTimetable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (int minute = 0; minute < 24 * 60; minute += 15)
        file.write(QStringLiteral("%1:%2\n")
                       .arg(minute / 60, 2, 10, QLatin1Char('0'))
                       .arg(minute % 60, 2, 10, QLatin1Char('0'))
                       .toLatin1());
}

} // namespace

Figures run(long cycles) {
    Figures figures;
    figures.cycles = cycles;
    QTemporaryDir dataDir;
    if (!dataDir.isValid()) {
        figures.boxes << QStringLiteral("no temporary data directory");
        return figures;
    }
    platform::setDataDir(dataDir.path());
    writeTimetable(QDir(dataDir.path()).filePath(QStringLiteral("tijden.txt")));
    const platform::BoxHandler previousBoxes =
        platform::setBoxHandler([&figures](platform::BoxKind, const QString&, const QString& text) {
            figures.boxes << text;
        });
    testsupport::TestClock clock(QDateTime(QDate(2026, 6, 15), QTime(6, 0, 0)));
    const QString previousSource = capture::driverSource();
    capture::setDriverSource(QStringLiteral("demo"));
    detect::resetState();

    // The scene starts at the connect. The first cycle comes `first` seconds later, chosen so that
    // the last one falls in the quiet part of a period as well.
    auto form = std::make_unique<TForm1>();
    qint64 first = 24;
    while (!quiet(first + cycles - 1))
        ++first;
    clock.advance(first - 1);
    // One cycle per second of the clock, driven here rather than by the timers.
    form->Timer1->stop();
    form->Timer2->stop();
    form->CheckBox3->setChecked(true);
    form->CheckBox3Click(form->CheckBox3);

    QTextDocument* log = form->Memo1->document();
    const int linesAtStart = log->blockCount();
    bool wasCovered = false;
    long baseKb = -1;
    int baseLogLines = 0;
    for (long cycle = 0; cycle < cycles; ++cycle) {
        clock.advance(1);
        form->clockTick();
        form->scanTick();
        QCoreApplication::processEvents();

        const bool covered = block2Covered((first + cycle) * 1000);
        figures.trains += wasCovered && !covered;
        wasCovered = covered;
        // By the end of the first passage every cache has been filled.
        if (baseKb < 0 && (figures.trains == 1 || cycle == cycles - 1)) {
            baseKb = residentKb();
            baseLogLines = log->blockCount();
        }
    }
    figures.logged = log->blockCount() - linesAtStart;
    const long endKb = residentKb();
    if (baseKb > 0)
        figures.rssGrowthKb = endKb - baseKb - logFootprintKb(*form->Memo1, baseLogLines);
    figures.files = QDir(dataDir.path()).entryList(QDir::Files | QDir::Hidden);
    QFile record(QDir(dataDir.path()).filePath(QStringLiteral("passages.csv")));
    if (record.open(QIODevice::ReadOnly))
        figures.recorded = int(record.readAll().count("\r\n")) - 1; // less the header

    form.reset();
    capture::setDriverSource(previousSource);
    platform::setBoxHandler(previousBoxes);
    platform::setDataDir(QString());
    return figures;
}

} // namespace soak
