/*
 * Offers the timetable import in two ways: a menu item that opens a dialog, and a run from the
 * command line without a window. Both aim at the same timetable file, though the command line can
 * name another. The command-line run sets the data directory before it works out that path, and
 * writes only after the feed was read without error.
 */
#include "app/TimetableImport.h"

#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "gtfs/GtfsImport.h"
#include "gtfs/ImportDialog.h"
#include "platform/Clock.h"
#include "platform/ErrorGuard.h"
#include "platform/Paths.h"
#include "platform/TimeFormat.h"
#include "timetable/Timetable.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <cstdio>
#include <unistd.h>

namespace {

QString timetablePath() {
    return platform::realPath(QString::fromLatin1(timetable::TimetableFile));
}

} // namespace

void addTimetableImport(TForm1& form) {
    auto* item = new QAction(QStringLiteral("import timetable…"), form.file1);
    form.file1->insertAction(form.open1, item);
    // The pointer lives on the heap because the handlers outlast this function; it goes when the
    // menu item does. It turns null once a closed dialog has deleted itself, so the next click
    // builds a new one with that day's date.
    auto* dialog = new QPointer<gtfs::ImportDialog>();
    QObject::connect(item, &QObject::destroyed, [dialog] { delete dialog; });
    QObject::connect(item, &QAction::triggered, &form, [&form, dialog] {
        platform::guarded([&] {
            if (!*dialog) {
                *dialog = new gtfs::ImportDialog(timetablePath(),
                                                 platform::timeSeparator(platform::locale()),
                                                 platform::clock().now().date(), &form);
                (*dialog)->setAttribute(Qt::WA_DeleteOnClose);
            }
            (*dialog)->show();
            (*dialog)->raise();
        });
    });
}

int runTimetableImport(const CommandLine& line) {
    // QCoreApplication keeps references to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "spoorwacht";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("spoorwacht"));
    platform::setDataDir(line.dataDir);
    QString out = line.importOut;
    // The data directory is created only when the result goes there; an output path given on the
    // command line skips this.
    if (out.isEmpty()) {
        if (!platform::ensureDataDir()) {
            std::fprintf(stderr, "spoorwacht: cannot create the data directory %s\n",
                         qPrintable(platform::dataDir()));
            return 2;
        }
        out = timetablePath();
    }

    gtfs::ImportOptions options;
    options.feed = line.importGtfs;
    options.stop = line.importStop;
    options.date = line.importDate;
    options.offsetMinutes = line.importOffset;
    options.allRoutes = line.allRoutes;
    options.directions = line.directions;

    // A line that shows the percentage in place on a terminal, a line a step elsewhere.
    const bool terminal = isatty(fileno(stderr));
    gtfs::Importer importer;
    // Off a terminal, a line is printed only when the tens change. Starting at -1 lets the first
    // report through: 0, 4, 12, 17 and 30 print 0%, 12% and 30%.
    int tenths = -1;
    QObject::connect(&importer, &gtfs::Importer::progress, [terminal, &tenths](int percent) {
        if (terminal)
            std::fprintf(stderr, "\rspoorwacht: reading the feed %3d%%", percent);
        else if (percent / 10 != tenths)
            std::fprintf(stderr, "spoorwacht: reading the feed %d%%\n", percent);
        tenths = percent / 10;
    });
    const gtfs::ImportResult result = importer.run(options);
    // Ends the line rewritten in place, so the message that follows doesn't run on behind the
    // percentage.
    if (terminal)
        std::fputc('\n', stderr);
    if (!result.ok()) {
        std::fprintf(stderr, "spoorwacht: %s\nThe timetable was left as it was.\n",
                     qPrintable(result.error));
        return 2;
    }
    // An empty string means the file was written; otherwise it holds the reason for the failure.
    if (const QString why =
            gtfs::writeTimetable(out, result.trains, platform::timeSeparator(platform::locale()));
        !why.isEmpty()) {
        std::fprintf(stderr, "spoorwacht: %s\nThe timetable was left as it was.\n",
                     qPrintable(why));
        return 2;
    }
    std::printf("%s, written to %s\n", qPrintable(gtfs::summary(result, options.date)),
                qPrintable(out));
    return 0;
}
