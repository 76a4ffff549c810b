/*
 * Turns the command line into one job and returns its exit code. Wrong arguments, help, version
 * and a timetable import are dealt with before a QApplication is built here. A replay gets a
 * QApplication but no forms: its options are copied from the command line, run, and the rows
 * printed as CSV. Otherwise the data directory is prepared, the forms are made, the command line
 * is applied to the main form, and the event loop runs.
 */
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/TimetableImport.h"
#include "app/Unit1.h"
#include "platform/Paths.h"
#include "replay/Replay.h"

#include <QApplication>
#include <cstdio>

namespace {

// --replay: the rows on stdout, anything else on stderr; 2 when the recording can't be read.
int replayRecording(const CommandLine& line) {
    replay::ReplayOptions options;
    options.recording = line.replay;
    options.steady = line.steady;
    options.blocks = line.blocks;
    options.size = line.size;
    options.dataDir = line.dataDir;
    options.framesPerSecond =
        line.framesPerSecond.value_or(replay::ReplayOptions::DefaultFramesPerSecond);
    options.matchMinutes = line.matchMinutes;
    options.blockDistance = line.blockDistance;
    const replay::ReplayResult result = replay::run(options);
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "spoorwacht: %s\n", qPrintable(result.error));
        return 2;
    }
    for (const QString& box : result.boxes)
        std::fprintf(stderr, "spoorwacht: %s\n", qPrintable(box));
    std::printf("%s\n", replay::csvHeader().toUtf8().constData());
    for (const QStringList& row : result.rows)
        std::printf("%s\n", replay::csvLine(row).toUtf8().constData());
    // The printf calls may only fill a buffer, so a full disk can first show at this flush, which
    // then gives 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(argc, argv);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "spoorwacht: %s\n%s", qPrintable(line.error), qPrintable(usageText()));
        return 2;
    }
    if (line.help) {
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("spoorwacht %s\n", SPOORWACHT_VERSION);
        return 0;
    }

    if (!line.importGtfs.isEmpty())
        return runTimetableImport(line);

    // A replay has no window to show, and runs where there is no display.
    if (!line.replay.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads no options of its own from our command line.
    int qtArgc = 1;
    // The platform plugin is chosen in this constructor, so the variable above must be set before
    // it. QApplication keeps a reference to qtArgc, which therefore has to outlive it.
    QApplication app(qtArgc, argv);
    if (!line.replay.isEmpty()) {
        QApplication::setApplicationName(QStringLiteral("spoorwacht"));
        return replayRecording(line);
    }
    if (!prepareProgram(line))
        std::fprintf(stderr, "spoorwacht: cannot create the data directory %s\n",
                     qPrintable(platform::dataDir()));

    // Made after app and so destroyed before it, as widgets need a living QApplication.
    const ProgramForms forms;
    applyOverSetup(line, forms.main());
    forms.main().show();
    return QApplication::exec();
}
