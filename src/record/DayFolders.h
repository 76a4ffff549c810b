#pragma once
// The day folders of the pictures, passages/<yyyy-mm-dd>/, and how long they are kept.
#include <QDate>
#include <QString>
#include <QStringList>

namespace record {

constexpr int DefaultKeepDays = 30;
// --keep-days: day folders whose date lies more than this many days before today are removed;
// 0 keeps them all.
void setKeepDays(int days);
int keepDays();

QString dayFolderName(QDate date);

// Removes the folders in `folder` that are named as a date more than keepDays days before
// today, with all they hold; when the newest such folder is older than today, the days are
// counted back from it instead, and it is never removed. Anything else (files, links, folders
// with other names, the record) is left alone; keepDays 0 removes nothing. Returns the names of
// the folders removed.
QStringList pruneDayFolders(const QString& folder, QDate today, int keepDays);

} // namespace record
