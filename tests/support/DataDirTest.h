#pragma once
// A test of its own files and time, with nothing of the window: the fixture of the libraries
// that know no window, and the base of the window's.
#include "support/TestClock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

// Each test gets its own data directory, a fixed clock at 12:00:00 on 15-06-2026 and the "C"
// locale.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dataPath(const QString& name) const;
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;

    QTemporaryDir dir_;
    TestClock clock_{QDateTime(QDate(2026, 6, 15), QTime(12, 0, 0))};
};

} // namespace testsupport
