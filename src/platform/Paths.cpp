/*
 * Maps the program's drive C file names onto a data directory, kept in one process-wide string
 * that setDataDir writes and dataDir reads.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {
QString& configured() {
    static QString dir;
    return dir;
}
} // namespace

void setDataDir(const QString& dir) {
    // Empty stays empty, because dataDir takes that as none set; QDir would turn it into the
    // current directory.
    configured() = dir.isEmpty() ? dir : QDir(dir).absolutePath();
}

QString dataDir() {
    if (!configured().isEmpty())
        return QDir::cleanPath(configured());
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool ensureDataDir() {
    return QDir().mkpath(dataDir());
}

QString realPath(const QString& windowsName) {
    if (windowsName.size() < 3 || windowsName[0].toLower() != QLatin1Char('c') ||
        windowsName[1] != QLatin1Char(':') ||
        (windowsName[2] != QLatin1Char('\\') && windowsName[2] != QLatin1Char('/')))
        return windowsName;
    // Skips "c:\", so "C:\a\b.bmp" becomes "a/b.bmp" under the data directory.
    QString rest = windowsName.mid(3);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(dataDir()).filePath(rest);
}

} // namespace platform
