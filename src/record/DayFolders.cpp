#include "record/DayFolders.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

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
    const QDir dir(folder);
    // Links are not followed: what one points at was never ours to remove.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    QList<std::pair<QDate, QFileInfo>> days;
    for (const QFileInfo& entry : entries)
        if (const QDate date = namedDate(entry.fileName()); date.isValid())
            days.append({date, entry});
    if (days.isEmpty())
        return removed;
    // A clock set ahead must not take the pictures there are: the days are counted back from
    // the newest day folder when that is older than today, and the newest always stays.
    const QDate newest =
        std::max_element(days.begin(), days.end(), [](const auto& a, const auto& b) {
            return a.first < b.first;
        })->first;
    const QDate oldestKept = std::min(today, newest).addDays(-keepDays);
    for (const auto& [date, entry] : days) {
        if (date >= oldestKept || date == newest)
            continue;
        if (QDir(entry.filePath()).removeRecursively())
            removed << entry.fileName();
    }
    return removed;
}

} // namespace record
