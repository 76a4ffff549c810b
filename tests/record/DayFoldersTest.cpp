#include "record/DayFolders.h"
#include "record/PassageKeeper.h"
#include "support/DataDirTest.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace testsupport;

namespace {

class DayFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = QDir(dir_.path());
        for (const char* name : {"2026-05-15", "2026-05-16", "2026-06-15", "2026-07-01",
                                 "2026-02-30", "2026-5-1", "holiday", "elsewhere/2026-01-03"}) {
            ASSERT_TRUE(root_.mkpath(QStringLiteral("passages/") + name));
            touch(QStringLiteral("passages/%1/12-00-00.jpg").arg(name));
        }
        touch("passages/2026-01-01"); // a file named as a date
        touch("passages.csv");
        // A link named as an old date, to a folder that is not ours.
        ASSERT_TRUE(QFile::link(root_.filePath("passages/elsewhere/2026-01-03"),
                                root_.filePath("passages/2026-01-02")));
    }
    void touch(const QString& name) {
        QFile f(root_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QStringList left() const {
        QStringList names = QDir(root_.filePath("passages"))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        names.sort();
        return names;
    }

    QTemporaryDir dir_;
    QDir root_;
};

TEST_F(DayFoldersTest, OnlyDayFoldersOlderThanTheDaysKeptGo) {
    const QStringList removed =
        record::pruneDayFolders(root_.filePath("passages"), QDate(2026, 6, 15), 30);
    EXPECT_EQ(removed, QStringList({"2026-05-15"}));
    EXPECT_EQ(left(),
              QStringList({"2026-01-01", "2026-01-02", "2026-02-30", "2026-05-16", "2026-06-15",
                           "2026-07-01", "2026-5-1", "elsewhere", "holiday"}));
    EXPECT_TRUE(QFile::exists(root_.filePath("passages/elsewhere/2026-01-03/12-00-00.jpg")));
    EXPECT_TRUE(QFile::exists(root_.filePath("passages.csv")));

    // One day keeps yesterday and today.
    EXPECT_EQ(record::pruneDayFolders(root_.filePath("passages"), QDate(2026, 6, 16), 1),
              QStringList({"2026-05-16"}));
}

TEST_F(DayFoldersTest, ZeroKeepsThemAll) {
    EXPECT_TRUE(
        record::pruneDayFolders(root_.filePath("passages"), QDate(2030, 1, 1), 0).isEmpty());
    EXPECT_EQ(left().size(), 10);
}

struct CountCase {
    const char* name;
    QDate today;
    int keepDays;
    QStringList folders, left;
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

// Day folders from first to last, one a day.
QStringList daysFrom(QDate first, QDate last) {
    QStringList names;
    for (QDate day = first; day <= last; day = day.addDays(1))
        names << record::dayFolderName(day);
    return names;
}

class CountedBackTest : public ::testing::TestWithParam<CountCase> {};

// The days kept are counted back from today, or from the newest day folder when that is older:
// a clock set ahead, or weeks without a train, never takes the pictures there are. The newest
// day folder always stays.
TEST_P(CountedBackTest, FromTheNewestDayFolderWhenThatIsOlderThanToday) {
    const CountCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : c.folders)
        ASSERT_TRUE(QDir(dir.path()).mkdir(name));
    record::pruneDayFolders(dir.path(), c.today, c.keepDays);
    QStringList left = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Days, CountedBackTest,
    ::testing::Values(CountCase{"ClockTenWeeksAhead", QDate(2026, 8, 24), 7,
                                daysFrom(QDate(2026, 6, 1), QDate(2026, 6, 15)),
                                daysFrom(QDate(2026, 6, 8), QDate(2026, 6, 15))},
                      CountCase{"WeeksWithoutATrain",
                                QDate(2026, 6, 15),
                                30,
                                {"2026-03-01", "2026-04-01", "2026-04-20"},
                                {"2026-04-01", "2026-04-20"}},
                      CountCase{"OnlyTheNewestIsLeft",
                                QDate(2026, 6, 15),
                                1,
                                {"2024-12-01", "2025-01-01"},
                                {"2025-01-01"}},
                      CountCase{"NewestIsToday", QDate(2026, 6, 15), 7,
                                daysFrom(QDate(2026, 6, 1), QDate(2026, 6, 15)),
                                daysFrom(QDate(2026, 6, 8), QDate(2026, 6, 15))},
                      // A clock set back: from today, as ever; the folder of the later date stays.
                      CountCase{"NewestAfterToday",
                                QDate(2026, 6, 15),
                                30,
                                {"2026-05-01", "2026-05-16", "2026-07-01"},
                                {"2026-05-16", "2026-07-01"}}),
    testsupport::RowName());

// The keeper prunes when it starts and then once whenever the date has changed.
class PruningScheduleTest : public DataDirTest {
protected:
    void TearDown() override {
        record::setKeepDays(record::DefaultKeepDays);
        DataDirTest::TearDown();
    }
    void makeDay(const char* name) { ASSERT_TRUE(QDir().mkpath(dataPath("passages/") + name)); }
    bool dayThere(const char* name) { return QDir(dataPath("passages/") + name).exists(); }
};

TEST_F(PruningScheduleTest, AtStartAndOnceADay) {
    record::setKeepDays(10);
    makeDay("2026-06-04");
    makeDay("2026-06-05");
    // Trains today and tomorrow: the days are counted back from today.
    makeDay("2026-06-15");
    makeDay("2026-06-16");
    writeFile("passages.csv", "kept");
    record::PassageKeeper keeper(nullptr);
    keeper.waitForWorkers();
    EXPECT_FALSE(dayThere("2026-06-04"));
    EXPECT_TRUE(dayThere("2026-06-05"));

    // Later the same day: nothing more is looked at.
    clock_.advance(11 * 3600);
    makeDay("2026-06-01");
    keeper.pruneIfNewDay();
    keeper.waitForWorkers();
    EXPECT_TRUE(dayThere("2026-06-01"));

    // The next day.
    clock_.advance(3600);
    keeper.pruneIfNewDay();
    keeper.waitForWorkers();
    EXPECT_FALSE(dayThere("2026-06-01"));
    EXPECT_FALSE(dayThere("2026-06-05"));
    EXPECT_EQ(readFile("passages.csv"), "kept");
}

TEST_F(PruningScheduleTest, KeepDaysZeroNeverPrunes) {
    record::setKeepDays(0);
    makeDay("2020-01-01");
    record::PassageKeeper keeper(nullptr);
    keeper.waitForWorkers();
    EXPECT_TRUE(dayThere("2020-01-01"));
}

} // namespace
