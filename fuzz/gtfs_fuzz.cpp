// A GTFS feed's stop_times.txt of any bytes, in an otherwise whole small feed: the import must end
// with trains or a message, never a crash, and every train it gives lies within the day, in
// order.
#include "FeedFiles.h"
#include "gtfs/GtfsImport.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const QString feed = dir.filePath(QStringLiteral("feed.zip"));
    testsupport::FeedTexts files = testsupport::smallFeed();
    files["stop_times.txt"].assign(reinterpret_cast<const char*>(data), size);
    if (!testsupport::writeFeed(feed, files))
        abort();
    gtfs::Importer importer;
    const gtfs::ImportResult result = importer.run(
        {.feed = feed, .stop = "AMF", .date = QDate(2026, 6, 15), .offsetMinutes = -30});
    if (result.ok() == result.trains.empty())
        abort();
    for (size_t i = 0; i < result.trains.size(); ++i)
        if (result.trains[i].minute < 0 || result.trains[i].minute >= 24 * 60 ||
            (i > 0 && result.trains[i].minute < result.trains[i - 1].minute))
            abort();
    return 0;
}
