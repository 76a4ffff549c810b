/*
 * Gives each test a temporary directory as the program's data directory and configuration home,
 * and resets both, with the locale, after it. writeFile and readFile resolve names through
 * dataPath, so they reach the files the program finds there.
 */
#include "support/DataDirTest.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace testsupport {

void DataDirTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    platform::setDataDir(dir_.path());
    platform::setLocale(QLocale::c());
    // The account's own configuration (the seal of a remembered program) is the test's too.
    qputenv("XDG_CONFIG_HOME", QDir(dir_.path()).filePath(QStringLiteral("config")).toUtf8());
}

void DataDirTest::TearDown() {
    qunsetenv("XDG_CONFIG_HOME");
    platform::resetLocale();
    platform::setDataDir(QString());
}

QString DataDirTest::dataPath(const QString& name) const {
    return QDir(dir_.path()).filePath(name);
}

void DataDirTest::writeFile(const QString& name, const QByteArray& bytes) const {
    QFile f(dataPath(name));
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray DataDirTest::readFile(const QString& name) const {
    QFile f(dataPath(name));
    // A missing file reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace testsupport
