/*
 * Reads a bounded piece of a regular file, in one version for Unix and one built on QFile. The
 * Unix version looks at the path, opens it, checks the open descriptor again and then reads from
 * that descriptor. Failures come back in the result's error text, not as exceptions.
 */
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

const QString NotRegular = QStringLiteral("it is not a regular file");

} // namespace

#ifdef Q_OS_UNIX

FileBytes readRegularFile(const QString& path, qint64 maxBytes, qint64 offset, Links links) {
    FileBytes result;
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    const int looked = links == Links::Follow ? ::stat(name.constData(), &before)
                                              : ::lstat(name.constData(), &before);
    if (looked != 0) {
        // Any failure other than a missing path, such as a folder that may not be searched, counts
        // as something found.
        result.found = errno != ENOENT;
        result.error = qt_error_string(errno);
        return result;
    }
    result.found = true;
    if (!S_ISREG(before.st_mode)) {
        result.error = NotRegular;
        return result;
    }
    // Non-blocking, so that a FIFO swapped in after the look above does not wait for a writer.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) {
        result.error = qt_error_string(errno);
        return result;
    }
    struct stat opened {};
    // The descriptor stays on one file whatever happens to the path, so the type and the size are
    // taken from it and not from the first look.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        result.error = NotRegular;
        return result;
    }
    result.size = opened.st_size;
    // With a size of 250, offset 200 and maxBytes 100 this gives 50. An offset of 300 gives -50,
    // raised to 0: an empty result without an error.
    const qint64 wanted = std::max<qint64>(0, std::min(maxBytes, opened.st_size - offset));
    result.bytes.resize(wanted);
    qint64 got = 0;
    while (got < wanted) {
        // May return fewer bytes than asked for, so each round continues at offset + got until
        // wanted is reached.
        const ssize_t n =
            ::pread(fd, result.bytes.data() + got, size_t(wanted - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = qt_error_string(errno);
            // The bytes read before the failure are kept beside the error.
            break;
        }
        if (n == 0)
            break; // shrunk meanwhile
        got += n;
    }
    ::close(fd);
    // Cuts off the part of the buffer that was never filled.
    result.bytes.truncate(got);
    return result;
}

#else

FileBytes readRegularFile(const QString& path, qint64 maxBytes, qint64 offset, Links links) {
    FileBytes result;
    const QFileInfo info(path);
    // A link to a missing target fails exists() yet counts as found, and the isFile test below
    // refuses it. With nothing at the path, error stays empty here, so only found tells.
    if (!info.exists() && !info.isSymLink())
        return result;
    result.found = true;
    if (!info.isFile() || (links == Links::Refuse && info.isSymLink())) {
        result.error = NotRegular;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
        result.error = file.errorString();
        return result;
    }
    result.size = file.size();
    result.bytes = file.read(maxBytes);
    return result;
}

#endif

} // namespace platform
