/*
 * Opens a zip for reading and hands out its entries as streams. A failed open leaves its reason in
 * error_ and throws nothing. An entry reads through the zip's handle, so a ZipEntry has to be gone
 * before the FeedZip it came from.
 */
#include "gtfs/FeedZip.h"

#include <QFile>
#include <zip.h>

namespace gtfs {

ZipEntry::~ZipEntry() {
    zip_fclose(file_);
}

std::int64_t ZipEntry::read(char* into, std::int64_t room) {
    return zip_fread(file_, into, zip_uint64_t(room));
}

FeedZip::FeedZip(const QString& path) {
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (zip_)
        return;
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) {
        error_ = QStringLiteral("%1 is not a zip file").arg(path);
        return;
    }
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    error_ = QStringLiteral("cannot open %1: %2")
                 .arg(path, QString::fromUtf8(zip_error_strerror(&error)));
    zip_error_fini(&error);
}

FeedZip::~FeedZip() {
    // zip_discard() closes the archive without writing anything back.
    if (zip_)
        zip_discard(zip_);
}

bool FeedZip::has(const char* name) const {
    return zip_ && zip_name_locate(zip_, name, 0) >= 0;
}

std::unique_ptr<ZipEntry> FeedZip::open(const char* name) {
    const zip_int64_t index = zip_ ? zip_name_locate(zip_, name, 0) : -1;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // With no zip open the index is -1, and this test ends the call before libzip is given a null
    // handle.
    if (index < 0 || zip_stat_index(zip_, zip_uint64_t(index), 0, &stat) != 0) {
        error_ = QStringLiteral("the feed has no %1").arg(QString::fromLatin1(name));
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!file) {
        error_ = QStringLiteral("cannot read %1 in the feed: %2")
                     .arg(QString::fromLatin1(name), QString::fromUtf8(zip_strerror(zip_)));
        return nullptr;
    }
    // Where the directory gives no size it becomes 0, which FeedFile::done() takes as no known
    // progress.
    return std::make_unique<ZipEntry>(file,
                                      (stat.valid & ZIP_STAT_SIZE) ? std::int64_t(stat.size) : 0);
}

} // namespace gtfs
