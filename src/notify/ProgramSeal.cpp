/*
 * Makes and checks seals: an HMAC-SHA-256 of the program's text, in hex, under a key kept in a
 * file. sealOf makes a key when none can be read; sealHolds only reads, and without a key answers
 * false. Seals made under an earlier key no longer hold once a new one is in place.
 */
#include "notify/ProgramSeal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <array>

namespace notify {
namespace {

constexpr int KeyBytes = 32;

QByteArray readKey() {
    QFile file(sealKeyPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A key is 64 hex characters and a line end. Whatever does not decode to exactly 32 bytes
    // counts as no key.
    const QByteArray key = QByteArray::fromHex(file.read(4 * KeyBytes).trimmed());
    return key.size() == KeyBytes ? key : QByteArray();
}

QByteArray makeKey() {
    std::array<quint32, KeyBytes / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray key(reinterpret_cast<const char*>(words.data()), KeyBytes);
    const QString path = sealKeyPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {};
    QSaveFile file(path);
    // The permissions are narrowed before the key is written, and the file takes its real name
    // only at commit. A key that was not stored is not returned, as its seals could not be checked
    // later.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(key.toHex() + '\n') < 0 || !file.commit())
        return {};
    return key;
}

QString sealUnder(const QByteArray& key, const QString& program) {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(program.toUtf8(), key, QCryptographicHash::Sha256)
            .toHex());
}

} // namespace

QString sealKeyPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("spoorwacht/program-seal.key"));
}

QString sealOf(const QString& program) {
    QByteArray key = readKey();
    if (key.isEmpty())
        key = makeKey();
    return key.isEmpty() ? QString() : sealUnder(key, program);
}

bool sealHolds(const QString& program, const QString& seal) {
    const QByteArray key = readKey();
    if (key.isEmpty() || seal.isEmpty())
        return false;
    const QByteArray expected = sealUnder(key, program).toLatin1(), given = seal.toLatin1();
    // The loop below indexes both by expected's length.
    if (expected.size() != given.size())
        return false;
    // Takes as long wherever the two differ.
    char differ = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        differ |= char(expected[i] ^ given[i]);
    return differ == 0;
}

} // namespace notify
