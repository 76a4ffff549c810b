#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/TimetableImport.h"
#include "app/Unit1.h"
#include "platform/Paths.h"

#include <QApplication>
#include <cstdio>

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

    // Qt reads no options of its own from our command line.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (!prepareProgram(line))
        std::fprintf(stderr, "spoorwacht: cannot create the data directory %s\n",
                     qPrintable(platform::dataDir()));

    const ProgramForms forms;
    applyOverSetup(line, forms.main());
    forms.main().show();
    return QApplication::exec();
}
