#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/Unit1.h"
#include "platform/Paths.h"
#include "settingsdialog/Unit2.h"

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

    // Qt reads no options of its own from our command line.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (!prepareProgram(line))
        std::fprintf(stderr, "spoorwacht: cannot create the data directory %s\n",
                     qPrintable(platform::dataDir()));

    auto* form1 = new TForm1(); // sets Form1 before its creation handler runs
    Form2 = new TForm2();       // hidden, never shown
    form1->show();
    const int status = QApplication::exec();
    delete Form2;
    Form2 = nullptr;
    delete form1;
    return status;
}
