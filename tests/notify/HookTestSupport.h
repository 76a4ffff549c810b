#pragma once
// What the on-passage and notification tests share: rows, and waiting for what a child
// program or a bus does, with a generous bound.
#include "record/PassageRow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace notifytest {

// 14:07:33 on 15-06-2026, the 14:05 train two minutes late, going 1→2, with its picture.
inline record::PassageRow
matchedRow(const QString& train = QStringLiteral("Trein van 14:05 IC 3500 Utrecht")) {
    record::PassageRow row;
    row.date = QDate(2026, 6, 15);
    row.time = QTime(14, 7, 33);
    row.train = train;
    row.planned = QTime(14, 5);
    row.delayMin = 2;
    row.block2S = 9;
    row.picture = QStringLiteral("passages/2026-06-15/14-07-33.jpg");
    row.trainPicture = QStringLiteral("passages/2026-06-15/14-07-33-train.jpg");
    row.direction = record::Direction::OneToTwo;
    row.seenS = 30;
    row.kind = record::RowKind::Matched;
    row.speedKmh = 62;
    row.lengthM = 480;
    return row;
}

// Runs the event loop until done() holds; false when it still doesn't after the bound.
inline bool waitFor(const std::function<bool()>& done, int boundMs = 60000) {
    const QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace notifytest
