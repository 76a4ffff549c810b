#include "record/DayFolders.h"

#include <QDir>
#include <QFileInfo>

namespace record {
namespace {

int& keptDays() {
    static int days = DefaultKeepDays;
    return days;
}

// The date a folder is named as; invalid for any other name.
QDate namedDate(const QString& name) {
    const QDate date = QDate::fromString(name, u"yyyy-MM-dd");
    return date.isValid() && dayFolderName(date) == name ? date : QDate();
}

} // namespace

void setKeepDays(int days) {
    keptDays() = days;
}
int keepDays() {
    return keptDays();
}

QString dayFolderName(QDate date) {
    return date.toString(u"yyyy-MM-dd");
}

QStringList pruneDayFolders(const QString& folder, QDate today, int keepDays) {
    QStringList removed;
    if (keepDays <= 0 || !today.isValid())
        return removed;
    const QDate oldestKept = today.addDays(-keepDays);
    const QDir dir(folder);
    // Links are not followed: what one points at was never ours to remove.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QDate date = namedDate(entry.fileName());
        if (!date.isValid() || date >= oldestKept)
            continue;
        if (QDir(entry.filePath()).removeRecursively())
            removed << entry.fileName();
    }
    return removed;
}

} // namespace record
