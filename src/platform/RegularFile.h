#pragma once
// Reading a file that anyone may have put in the data directory, from a thread that must not
// hang: only a regular file is read (a FIFO, a device, a folder is refused before it is
// opened, and again once it is), never more than a bound.
#include <QByteArray>
#include <QString>

namespace platform {

struct FileBytes {
    QByteArray bytes;
    bool found = false; // there was something at the path
    qint64 size = 0;    // the file's whole size
    QString error;      // why it was not read; empty when it was
};

enum class Links { Follow, Refuse };

// Up to `maxBytes` of the regular file at `path`, from `offset` on. With Links::Refuse, a
// symbolic link as the last part of the path is refused.
FileBytes readRegularFile(const QString& path, qint64 maxBytes, qint64 offset = 0,
                          Links links = Links::Follow);

} // namespace platform
