#pragma once
// A setup.ini may come from someone else (handed on, copied with a data folder), and a program
// it named would run at every passage. So a remembered program carries a seal that only this
// user account can make: a keyed hash of its path, under a random key kept in the account's
// own configuration folder and readable by it alone. A file sealed elsewhere, or by hand,
// names a program that is not run.
#include <QString>

namespace notify {

// <the account's configuration folder>/spoorwacht/program-seal.key
QString sealKeyPath();

// The seal of program; the key is made on first use. Empty when no key can be made or read
// (the seal then holds nowhere).
QString sealOf(const QString& program);
// Whether seal is program's seal under this account's key.
bool sealHolds(const QString& program, const QString& seal);

} // namespace notify
