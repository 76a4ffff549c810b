// The record: any bytes must read without a crash, and a damaged spot costs one row. The input
// stands for one line of passages.csv that a hand or a power cut spoilt (quotes anywhere, cut
// anywhere), between whole rows written before it and rows the appender adds after it: every
// one of those reads back as it was written.
#include "platform/CsvAppender.h"
#include "record/RecordReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<record::PassageRow> rows(int first, int count) {
    std::vector<record::PassageRow> made;
    for (int i = first; i < first + count; ++i) {
        record::PassageRow row;
        row.date = QDate(2026, 6, 15);
        row.time = QTime(10 + i, 0, 30);
        row.planned = QTime(10 + i, 0);
        row.delayMin = 0;
        row.kind = record::RowKind::Matched;
        row.train = i % 3 == 0   ? QStringLiteral("IC %1, \"Zwolle\"").arg(i)
                    : i % 3 == 1 ? QStringLiteral("Sprinter\r\nnacht %1").arg(i)
                                 : QStringLiteral("Trein van %1").arg(i);
        made.push_back(row);
    }
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Any bytes at all.
    const record::RecordContents any = record::parseRecord(input);
    if (any.skipped < 0 || any.rows.size() > size_t(size) + 1)
        abort();

    // The spoilt line: the input without its line ends.
    QByteArray spoilt = input.toByteArray();
    spoilt.replace('\r', ' ').replace('\n', ' ');
    const std::vector<record::PassageRow> before = rows(0, 2), after = rows(2, 3);
    QByteArray file = "\xEF\xBB\xBF" + platform::csvRecord(record::columnNames()) + "\r\n";
    for (const record::PassageRow& row : before)
        file += platform::csvRecord(record::rowFields(row)) + "\r\n";
    file += spoilt;
    for (const record::PassageRow& row : after)
        file += platform::csvClosingOfCutRow(file) + platform::csvRecord(record::rowFields(row)) +
                "\r\n";

    const record::RecordContents read = record::parseRecord(file);
    const size_t n = read.rows.size();
    // The spoilt line is one row, read or skipped; none other is lost.
    if (n < before.size() + after.size() || n > before.size() + after.size() + 1 ||
        read.skipped + int(n) > int(before.size() + after.size()) + 1)
        abort();
    if (!std::equal(before.begin(), before.end(), read.rows.begin()) ||
        !std::equal(after.begin(), after.end(), read.rows.end() - qsizetype(after.size())))
        abort();
    return 0;
}
