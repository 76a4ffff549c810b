// The program exactly as main() builds it, with "scan" ticked as a user's click ticks it, for
// the tests that stop a running program from outside:
//   scanning_spoorwacht [--tick-ms N] [the program's own options]
// --tick-ms sets the scan timer's interval (default 1000), so replays run faster than life. A
// box that opens ends the run with status 3: nobody would press its button.
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/Unit1.h"
#include "platform/Boxes.h"
#include "platform/Paths.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    int tickMs = 1000;
    std::vector<const char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tick-ms") == 0 && i + 1 < argc)
            tickMs = std::atoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    const CommandLine line = parseCommandLine(int(rest.size()), rest.data());
    if (!line.error.isEmpty() || line.help || line.version) {
        std::fprintf(stderr, "scanning_spoorwacht: %s\n", qPrintable(line.error));
        return 2;
    }

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (!prepareProgram(line))
        std::fprintf(stderr, "scanning_spoorwacht: cannot create the data directory %s\n",
                     qPrintable(platform::dataDir()));
    platform::setBoxHandler([](platform::BoxKind, const QString&, const QString& text) {
        std::fprintf(stderr, "scanning_spoorwacht: a box opened: %s\n", qPrintable(text));
        std::_Exit(3);
    });

    const ProgramForms forms;
    TForm1& form1 = forms.main();
    applyOverSetup(line, form1);
    form1.show();
    form1.Timer2->setInterval(tickMs);
    form1.CheckBox3->click();
    std::puts("scanning");
    std::fflush(stdout);
    return QApplication::exec();
}
