// The passage keeper alone, as any detector tells it: a frame source and a notice sink of the
// test's own, no window.
#include "record/PassageKeeper.h"
#include "record/PassageRecord.h"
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
    // The keeper, given the frame in view and telling its notices to the test.
    std::unique_ptr<record::PassageKeeper> makeKeeper() {
        auto keeper = std::make_unique<record::PassageKeeper>([this] {
            ++framesAsked;
            return frameInView;
        });
        QObject::connect(keeper.get(), &record::PassageKeeper::notice,
                         [this](const QString& text) { notices << text; });
        return keeper;
    }
    // A sighting one second after the last, with the label and the planned time given.
    record::Sighting next(const QString& label = QStringLiteral("Trein van 12:01"),
                          QTime planned = QTime(12, 1)) {
        clock_.advance(1);
        return {.label = label, .at = clock_.now(), .planned = planned};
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
    EXPECT_EQ(written[0], record::header());
    EXPECT_EQ(written[1], (QStringList{"2026-06-15", "12:00:08", "Trein van 12:01", "12:01", "-1",
                                       "7", "passages/2026-06-15/12-00-08.jpg", "", ""}));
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
    steady.direction = QStringLiteral("2\u21921");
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
    keeper->passage(next(QStringLiteral("Edit5"), QTime()));
    const QList<QStringList> written = rows();
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.last(),
              (QStringList{"2026-06-15", written.last()[1], "Edit5", "", "", "", "", "", ""}));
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
    keeper->passage(next(QStringLiteral("Trein van 12:02"), QTime(12, 2)));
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

} // namespace
