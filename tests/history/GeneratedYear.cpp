/*
 * Makes a year of passage rows by arithmetic on the day number alone, so that tests can state the
 * counts they expect. rows() walks the days in order and pushes five rows for each, in the order
 * of the clock: 365 × 5 = 1825. csv() puts the same rows through the record's own column and field
 * functions, so that text and rows agree.
 */
#include "GeneratedYear.h"

#include "platform/CsvAppender.h"

namespace testyear {
namespace {

record::PassageRow passage(QDate date, QTime planned, int delay, const char* train,
                           record::Direction direction) {
    record::PassageRow row;
    row.date = date;
    row.planned = planned;
    row.train = QString::fromUtf8(train);
    row.delayMin = delay;
    // A delay of -1 at 17:45 gives 17:44:20, so the early train still falls in its planned hour.
    row.time = planned.addSecs(delay * 60 + 20);
    row.direction = direction;
    row.kind = record::RowKind::Matched;
    return row;
}

record::PassageRow extra(QDate date, QTime time, record::Direction direction) {
    record::PassageRow row;
    row.date = date;
    row.time = time;
    row.train = QStringLiteral("Trein van %1").arg(time.toString(u"HH:mm"));
    row.direction = direction;
    row.kind = record::RowKind::Extra;
    return row;
}

} // namespace

std::vector<record::PassageRow> rows() {
    using record::Direction;
    std::vector<record::PassageRow> rows;
    for (int d = 0; d < Days; ++d) {
        const QDate date = First.addDays(d);
        const bool weekend = date.dayOfWeek() >= 6, sunday = date.dayOfWeek() == 7;
        rows.push_back(extra(date, QTime(3, 12, 0), Direction::TwoToOne));
        record::PassageRow first =
            passage(date, QTime(7, 30), d % 4, "Trein van 07:30 Amersfoort", Direction::OneToTwo);
        // Speeds run from 100 to 149 and start again after 50 days; day 49 is the first with 149.
        first.speedKmh = 100 + d % 50;
        first.lengthM = 150 + d % 7;
        first.seenS = 6.5;
        rows.push_back(first);
        rows.push_back(passage(date, QTime(8, 0), weekend ? 6 : 0, "Trein van 08:00 Utrecht",
                               Direction::TwoToOne));
        // Pushed between 08:00 and 17:45, because tests take a row's index for its place in the
        // order of the clock.
        if (weekend)
            rows.push_back(extra(date, QTime(12, 40, 0), Direction::OneToTwo));
        if (sunday) {
            record::PassageRow notSeen;
            notSeen.date = date;
            notSeen.planned = QTime(17, 45);
            notSeen.train = QStringLiteral("Trein van 17:45 Zwolle");
            notSeen.kind = record::RowKind::NotSeen;
            rows.push_back(notSeen);
        } else {
            rows.push_back(
                passage(date, QTime(17, 45), -1, "Trein van 17:45 Zwolle", Direction::OneToTwo));
        }
        if (!weekend)
            rows.push_back(
                passage(date, QTime(22, 10), 10, "Trein van 22:10 Nachttrein", Direction::Unknown));
    }
    return rows;
}

QByteArray csv() {
    QByteArray csv = "\xEF\xBB\xBF" + platform::csvRecord(record::columnNames()) + "\r\n";
    // Hour 25 and minute 61 can't be a time.
    csv += "2025-06-16,25:61:00,damaged,07:30,0,,,,,matched,,,\r\n";
    for (const record::PassageRow& row : rows())
        csv += platform::csvRecord(record::rowFields(row)) + "\r\n";
    return csv;
}

} // namespace testyear
