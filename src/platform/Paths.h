#pragma once
#include <QString>

namespace platform {

// Drive C of the program's file names is the data directory. A relative one is taken from the
// current directory now, so that it stays the same folder however the directory changes and
// is named in full wherever it is shown or handed on (the file manager).
void setDataDir(const QString& dir);
// The data directory in force: the one set, else the per-user application data directory.
QString dataDir();
// Creates the data directory when missing; returns false when it can't.
bool ensureDataDir();
// "c:\train.bmp" -> "<data dir>/train.bmp". Names on other drives are returned unchanged.
QString realPath(const QString& windowsName);

} // namespace platform
