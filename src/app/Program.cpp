#include "app/Program.h"

#include "capture/CaptureWindow.h"
#include "platform/Paths.h"
#include "record/DayFolders.h"

#include <QApplication>

bool prepareProgram(const CommandLine& line) {
    QApplication::setApplicationName(QStringLiteral("spoorwacht"));
    QApplication::setApplicationVersion(QStringLiteral(SPOORWACHT_VERSION));
    platform::setDataDir(line.dataDir);
    capture::setDriverSource(line.camera);
    capture::setFrameSize(line.size);
    record::setKeepDays(line.keepDays);
    return platform::ensureDataDir();
}
