// The passage keeper alone, as any detector tells it: a frame source and a notice sink of the
// test's own, no window.
#include "record/PassageKeeper.h"
#include "record/PassageRecord.h"
#include "record/RecordOptions.h"
#include "support/CsvRows.h"
#include "support/DataDirTest.h"
#include "support/RowName.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <cerrno>

using namespace testsupport;

namespace {

const QImage RedFrame = [] {
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(QColor(220, 30, 30));
    return frame;
}();
const QImage BlueFrame = [] {
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(QColor(30, 30, 220));
    return frame;
}();

class KeeperTest : public DataDirTest {
protected:
    void TearDown() override {
        record::matchMinutes = record::DefaultMatchMinutes;
        record::blockDistanceM = 0;
        DataDirTest::TearDown();
    }
    // The keeper, given the frame in view and telling its notices to the test.
    std::unique_ptr<record::PassageKeeper> makeKeeper() {
        auto keeper = std::make_unique<record::PassageKeeper>([this] {
            ++framesAsked;
            return frameInView;
        });
        QObject::connect(keeper.get(), &record::PassageKeeper::notice,
                         [this](const QString& text) { notices << text; });
        keeper->setTimetable({{1, QTime(12, 1), QStringLiteral("Trein van 12:01")},
                              {2, QTime(12, 2), QStringLiteral("Trein van 12:02")}});
        return keeper;
    }
    // A sighting one second after the last, with the label given: a line's own, or typed.
    record::Sighting next(const QString& label = QStringLiteral("Trein van 12:01"),
                          bool lineLabel = true) {
        clock_.advance(1);
        return {.label = label, .at = clock_.now(), .labelIsLine = lineLabel};
    }
    QList<QStringList> rows() const {
        const CsvRows csv = readCsv(readFile(QStringLiteral("passages.csv")));
        EXPECT_EQ(csv.error, "");
        return csv.rows;
    }
    QImage picture(const QString& relative) const {
        QImageReader reader(dataPath(relative));
        EXPECT_EQ(reader.format(), "jpeg") << relative.toStdString();
        return reader.read();
    }

    QImage frameInView = RedFrame;
    int framesAsked = 0;
    QStringList notices;
};

TEST_F(KeeperTest, ARowAndThePictureOfTheFrameThatArmed) {
    auto keeper = makeKeeper();
    clock_.advance(1);
    keeper->armed();
    EXPECT_EQ(framesAsked, 1) << "the frame is taken when block 2 is armed";
    frameInView = BlueFrame; // the train moves on; the arming's frame is the picture
    clock_.advance(6);
    keeper->passage(next());
    EXPECT_EQ(framesAsked, 1);

    const QList<QStringList> written = rows();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0], record::columnNames());
    EXPECT_EQ(written[1],
              (QStringList{"2026-06-15", "12:00:08", "Trein van 12:01", "12:01", "-1", "7",
                           "passages/2026-06-15/12-00-08.jpg", "", "", "matched", "", "", ""}));
    const QImage shot = picture(written[1][6]);
    ASSERT_EQ(shot.size(), RedFrame.size());
    EXPECT_NEAR(shot.pixelColor(30, 20).red(), 220, 12);
    EXPECT_NEAR(shot.pixelColor(30, 20).blue(), 30, 12);
    EXPECT_EQ(notices, QStringList{""}) << "a written row takes any notice down";
}

// The train on block 2 gives the passage its picture and block2_s, over the arming's. Steady
// detection arms nothing: it hands its own picture over, and tells the direction and how long
// the train was in view.
TEST_F(KeeperTest, TheTrainOnBlock2GivesThePictureAndBlock2Seconds) {
    auto keeper = makeKeeper();
    keeper->armed();
    clock_.advance(2);
    frameInView = BlueFrame; // the train is on block 2 now
    keeper->onBlock2();
    clock_.advance(4);
    keeper->passage(next());
    QList<QStringList> written = rows();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1][5], "5");
    EXPECT_NEAR(picture(written[1][6]).pixelColor(30, 20).blue(), 220, 12);

    QImage green(80, 60, QImage::Format_RGB32);
    green.fill(QColor(30, 200, 40));
    clock_.advance(30);
    const int asked = framesAsked;
    keeper->onBlock2(green);
    EXPECT_EQ(framesAsked, asked) << "a picture handed over is taken as it is";
    clock_.advance(6);
    record::Sighting steady = next();
    steady.direction = record::Direction::TwoToOne;
    steady.seenMs = 8400;
    keeper->passage(steady);
    written = rows();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[2][5], "7");
    EXPECT_EQ(written[2][7], "2\u21921");
    EXPECT_EQ(written[2][8], "8");
    const QImage shot = picture(written[2][6]);
    EXPECT_EQ(shot.size(), QSize(80, 60));
    EXPECT_NEAR(shot.pixelColor(30, 20).green(), 200, 12);
}

// What a row holds of a passage it knows no arming of: no block2_s, no picture.
struct UnarmedCase {
    const char* name;
    std::function<void(record::PassageKeeper&)> before;
};

class UnarmedPassageTest : public KeeperTest, public ::testing::WithParamInterface<UnarmedCase> {};

TEST_P(UnarmedPassageTest, LeavesBlock2AndThePictureEmpty) {
    auto keeper = makeKeeper();
    GetParam().before(*keeper);
    keeper->passage(next(QStringLiteral("Edit5"), false));
    const QList<QStringList> written = rows();
    ASSERT_FALSE(written.isEmpty());
    ASSERT_EQ(written.last().size(), 13);
    EXPECT_EQ(written.last()[2], "Edit5");
    EXPECT_EQ(written.last().mid(5, 4), (QStringList{"", "", "", ""}));
    EXPECT_EQ(notices.last(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnarmedPassageTest,
    ::testing::Values(UnarmedCase{"NeverArmed", [](record::PassageKeeper&) {}},
                      UnarmedCase{"Disarmed",
                                  [](record::PassageKeeper& k) {
                                      k.armed();
                                      k.disarmed();
                                  }},
                      // A passage ends its arming: the next one needs an arming of its own.
                      UnarmedCase{"AfterAPassage",
                                  [](record::PassageKeeper& k) {
                                      k.armed();
                                      k.passage(
                                          {.label = "first",
                                           .at = QDateTime(QDate(2026, 6, 15), QTime(12, 0, 0))});
                                  }}),
    RowName());

TEST_F(KeeperTest, NoFrameInViewNoPictureAndNoNotice) {
    frameInView = QImage();
    auto keeper = makeKeeper();
    keeper->armed();
    keeper->passage(next());
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[1][5], "1");
    EXPECT_EQ(rows()[1][6], "");
    EXPECT_EQ(notices, QStringList{""});
}

// A row or a picture that can't be written: no exception, the notice says why, and the next
// passage that writes both takes it down.
struct FailureCase {
    const char* name;
    std::function<void(const QString& dataDir)> block;
    std::function<void(const QString& dataDir)> unblock;
    QString notice;
    bool rowWritten;
};

class KeeperFailureTest : public KeeperTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(KeeperFailureTest, TheNoticeSaysWhyUntilBothAreWrittenAgain) {
    const FailureCase& c = GetParam();
    c.block(dir_.path());
    auto keeper = makeKeeper();
    keeper->armed();
    EXPECT_NO_THROW(keeper->passage(next()));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(c.notice)) << notices[0].toStdString();

    c.unblock(dir_.path());
    keeper->armed();
    keeper->passage(next(QStringLiteral("Trein van 12:02")));
    EXPECT_EQ(notices.last(), "");
    const QList<QStringList> written = rows();
    ASSERT_EQ(written.size(), c.rowWritten ? 3 : 2);
    EXPECT_EQ(written.last()[2], "Trein van 12:02");
    EXPECT_EQ(written.last()[6], "passages/2026-06-15/12-00-02.jpg");
    if (c.rowWritten) {
        EXPECT_EQ(written[1][6], "") << "the row of a picture that failed names none";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, KeeperFailureTest,
    ::testing::Values(
        FailureCase{"RecordFolderInItsPlace",
                    [](const QString& d) { QDir().mkpath(d + "/passages.csv/inside"); },
                    [](const QString& d) { QDir(d + "/passages.csv").removeRecursively(); },
                    "record: " + qt_error_string(EISDIR), false},
        // Every write to /dev/full fails as on a full disk.
        FailureCase{"RecordOnAFullDisk",
                    [](const QString& d) { QFile::link("/dev/full", d + "/passages.csv"); },
                    [](const QString& d) { QFile::remove(d + "/passages.csv"); },
                    "record: " + qt_error_string(ENOSPC), false},
        FailureCase{"PictureDayFolderIsAFile",
                    [](const QString& d) {
                        QDir().mkpath(d + "/passages");
                        QFile file(d + "/passages/2026-06-15");
                        file.open(QIODevice::WriteOnly);
                    },
                    [](const QString& d) { QFile::remove(d + "/passages/2026-06-15"); },
                    "picture: ", true}),
    RowName());

// What the train column holds: the matched line's label when the log's label was a line's own
// (which slips with every surprise), nothing for an extra train, and a typed label as it is.
struct TrainColumnCase {
    const char* name;
    QString label;
    bool lineLabel;
    QTime at;
    QString train, planned, delay, kind;
};

void PrintTo(const TrainColumnCase& c, std::ostream* os) {
    *os << c.name;
}

class TrainColumnTest : public KeeperTest, public ::testing::WithParamInterface<TrainColumnCase> {};

TEST_P(TrainColumnTest, MatchedExtraAndTyped) {
    const TrainColumnCase& c = GetParam();
    auto keeper = makeKeeper();
    clock_.set(QDateTime(QDate(2026, 6, 15), c.at));
    keeper->passage({.label = c.label, .at = clock_.now(), .labelIsLine = c.lineLabel});
    const QList<QStringList> written = rows();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].mid(2, 3), (QStringList{c.train, c.planned, c.delay}));
    EXPECT_EQ(written[1][9], c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrainColumnTest,
    ::testing::Values(TrainColumnCase{"LineLabelOfAnotherLine", "Trein van 12:02", true,
                                      QTime(12, 0, 50), "Trein van 12:01", "12:01", "-1",
                                      "matched"},
                      TrainColumnCase{"LineLabelOfNoTrainNear", "Trein van 12:01", true,
                                      QTime(13, 30), "", "", "", "extra"},
                      TrainColumnCase{"TypedAndMatched", "Thalys", false, QTime(12, 2, 10),
                                      "Thalys", "12:02", "0", "matched"},
                      TrainColumnCase{"TypedAndExtra", "Thalys", false, QTime(11, 40), "Thalys", "",
                                      "", "extra"}),
    RowName());

// A line's window watched through with a working camera and no passage: a row that says so, told
// as it is written. Any second of it not watched: none.
struct NotSeenCase {
    const char* name;
    int offFrom, offTo; // seconds after 12:00:00 not watched; none when equal
    bool row;
};

void PrintTo(const NotSeenCase& c, std::ostream* os) {
    *os << c.name;
}

class NotSeenTest : public KeeperTest, public ::testing::WithParamInterface<NotSeenCase> {};

TEST_P(NotSeenTest, ARowOnlyForAWindowWatchedThrough) {
    const NotSeenCase& c = GetParam();
    auto keeper = makeKeeper();
    keeper->setTimetable({{1, QTime(12, 5), QStringLiteral("Trein van 12:05 IC 3500")}});
    record::matchMinutes = 2;
    QList<QStringList> told;
    QObject::connect(keeper.get(), &record::PassageKeeper::rowWritten,
                     [&told](const QStringList& fields) { told << fields; });
    const QDateTime start = clock_.now();
    for (int second = 0; second <= 10 * 60; ++second)
        keeper->second(start.addSecs(second), second < c.offFrom || second >= c.offTo);

    const QStringList row{
        "2026-06-15", "", "Trein van 12:05 IC 3500", "12:05", "", "", "", "", "", "not seen", "",
        "",           ""};
    EXPECT_EQ(told, c.row ? QList<QStringList>{row} : QList<QStringList>{});
    if (c.row)
        EXPECT_EQ(rows(), (QList<QStringList>{record::columnNames(), row}));
    else
        EXPECT_FALSE(QFile::exists(dataPath("passages.csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotSeenTest,
    ::testing::Values(NotSeenCase{"WatchedThrough", 0, 0, true},
                      // Its window is 12:03:00 to 12:08:00.
                      NotSeenCase{"NotWatchedBeforeIt", 0, 3 * 60, true},
                      NotSeenCase{"AnOutageInIt", 6 * 60, 6 * 60 + 30, false},
                      NotSeenCase{"NotWatchedAtItsStart", 0, 3 * 60 + 1, false},
                      NotSeenCase{"NotWatchedAtItsEnd", 7 * 60 + 59, 9 * 60, false}),
    RowName());

// A row for a train not seen that can't be written (a full disk) says why in the status bar as
// a passage's row does, and no more; the next row written clears it.
TEST_F(KeeperTest, ANotSeenRowOnAFullDiskIsANoticeAndTheNextRowClearsIt) {
    QFile::link("/dev/full", dataPath("passages.csv"));
    auto keeper = makeKeeper();
    keeper->setTimetable({{1, QTime(12, 5), QStringLiteral("Trein van 12:05 IC 3500")}});
    record::matchMinutes = 2;
    const QDateTime start = clock_.now();
    for (int second = 0; second <= 9 * 60; ++second)
        EXPECT_NO_THROW(keeper->second(start.addSecs(second), true));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], "record: " + qt_error_string(ENOSPC));

    QFile::remove(dataPath("passages.csv"));
    clock_.set(start.addSecs(9 * 60 + 1));
    keeper->armed();
    keeper->passage(next());
    EXPECT_EQ(notices.last(), "");
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[1][9], "extra");
}

// Speed and length from steady detection's times, with the blocks' distance given.
struct MeasureCase {
    const char* name;
    int blockDistanceM;
    std::optional<qint64> frontGapMs, coveredMs;
    QString speed, length;
};

void PrintTo(const MeasureCase& c, std::ostream* os) {
    *os << c.name;
}

class KeeperMeasureTest : public KeeperTest, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(KeeperMeasureTest, SpeedAndLength) {
    const MeasureCase& c = GetParam();
    record::blockDistanceM = c.blockDistanceM;
    auto keeper = makeKeeper();
    record::Sighting seen = next();
    seen.direction = record::Direction::OneToTwo;
    seen.frontGapMs = c.frontGapMs;
    seen.coveredMs = c.coveredMs;
    keeper->passage(seen);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[1].mid(10, 2), (QStringList{c.speed, c.length}));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeeperMeasureTest,
                         ::testing::Values(
                             // 25 m in 0.5 s is 50 m/s: 180 km/h; 4 s covered is 200 m.
                             MeasureCase{"Given", 25, 500, 4000, "180", "200"},
                             MeasureCase{"RoundedToWholeUnits", 12, 700, 6500, "62", "111"},
                             MeasureCase{"NoDistanceGiven", 0, 500, 4000, "", ""},
                             MeasureCase{"NotSeenBySteadyDetection", 25, std::nullopt, std::nullopt,
                                         "", ""},
                             MeasureCase{"BothBlocksInOneFrame", 25, 0, 4000, "", ""}),
                         RowName());

// The matching window as set now, also when it changed after the keeper was made (setup.ini and
// the command line are applied after the window is built).
TEST_F(KeeperTest, TheMatchingWindowInForce) {
    auto keeper = makeKeeper();
    keeper->setTimetable({{1, QTime(12, 10), QStringLiteral("Trein van 12:10")},
                          {2, QTime(12, 30), QStringLiteral("Trein van 12:30")}});
    clock_.set(QDateTime(QDate(2026, 6, 15), QTime(12, 3)));
    keeper->passage(next());
    record::matchMinutes = 5;
    clock_.set(QDateTime(QDate(2026, 6, 15), QTime(12, 24)));
    keeper->passage(next());
    record::matchMinutes = 6;
    keeper->passage(next());
    const QList<QStringList> written = rows();
    ASSERT_EQ(written.size(), 4);
    EXPECT_EQ(written[1].mid(3, 2), (QStringList{"12:10", "-7"}));
    EXPECT_EQ(written[2][9], "extra");
    EXPECT_EQ(written[3].mid(3, 2), (QStringList{"12:30", "-6"}));
}

} // namespace
