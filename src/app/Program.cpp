/*
 * Settles the program's global choices, then makes and removes its two forms. The order matters:
 * prepareProgram comes before ProgramForms, and applyOverSetup after it, because the main window's
 * constructor restores the remembered setup and would overwrite the command line's choices.
 */
#include "app/Program.h"

#include "app/Unit1.h"
#include "capture/CaptureWindow.h"
#include "notify/NotifyOptions.h"
#include "platform/Paths.h"
#include "record/DayFolders.h"
#include "record/RecordOptions.h"
#include "settingsdialog/Unit2.h"
#include "setup/SetupMenu.h"

#include <QApplication>

bool prepareProgram(const CommandLine& line) {
    QApplication::setApplicationName(QStringLiteral("spoorwacht"));
    QApplication::setApplicationVersion(QStringLiteral(SPOORWACHT_VERSION));
    platform::setDataDir(line.dataDir);
    // Before the window is built: its creation handler connects the camera. The command line
    // wins over a remembered camera.
    capture::setDriverSource(line.camera.isEmpty() ? setup::rememberedSource() : line.camera);
    capture::setFrameSize(line.size);
    record::setKeepDays(line.keepDays);
    return platform::ensureDataDir();
}

void applyOverSetup(const CommandLine& line, TForm1& form) {
    if (line.steady)
        form.setSteadyDetection(true);
    if (line.matchMinutes)
        record::matchMinutes = *line.matchMinutes;
    if (line.blockDistance)
        record::blockDistanceM = *line.blockDistance;
    if (line.notify)
        notify::options().setDesktop(true);
    // An empty text still counts as given and replaces a remembered program, so none is run.
    if (line.onPassage)
        notify::options().setProgram(*line.onPassage);
}

ProgramForms::ProgramForms() : main_(new TForm1()) { Form2 = new TForm2(); }

ProgramForms::~ProgramForms() {
    delete Form2;
    // Cleared before the main window goes, so its destruction can't meet a dangling Form2.
    Form2 = nullptr;
    delete main_;
}
