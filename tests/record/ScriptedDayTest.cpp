// A day scripted second by second through the record as the program runs it: the timetable read
// as the program reads it, passages as the detector tells them with the log's slipping labels,
// each second told with the camera going out and back, and the rows as they reach passages.csv.
#include "platform/TextFile.h"
#include "record/PassageKeeper.h"
#include "record/RecordOptions.h"
#include "record/RecordReader.h"
#include "support/DataDirTest.h"
#include "timetable/TimetableLine.h"

#include <QFile>
#include <map>

using namespace testsupport;

namespace {

// Eleven lines begin with a time that exists. The last two don't: 25:61 is no time of day, and the
// other has none. The literal is cut after \x92 because the hex escape would take the 2 as one
// more digit.
const char* const Timetable = "07:00 IC 3500 Utrecht\n"
                              "07:30 Sprinter\n"
                              "08:00 IC 3512\n"
                              "09:00 ICE 105\n"
                              "09:30 IC 3520\n"
                              "10:00 IC 3522\n"
                              "11:00 Sprinter 5600\n"
                              "12:00 IC 3540 Utrecht 1\xE2\x86\x92"
                              "2\n"
                              "12:02 IC 3541 Zwolle 2>1\n"
                              "13:00 IC 3550\n"
                              "23:58 Nachttrein\n"
                              "25:61 no such time\n"
                              "extra trains on Sundays\n";

// Fields left out of a script entry keep these defaults, so {Event::Passage} alone is a passage
// without direction or measurements.
struct Event {
    enum { Passage, CameraOut, CameraBack } what;
    record::Direction direction{};
    // From steady detection: ms in view, front from block to block, a block covered.
    std::optional<qint64> seenMs{}, frontGapMs{}, coveredMs{};
};

QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), u"yyyy-MM-dd HH:mm:ss");
}

class ScriptedDayTest : public DataDirTest {
protected:
    // The block distance is a global, so it goes back to 0 for later tests. TearDown runs even
    // when a test stops at a failed assertion.
    void TearDown() override {
        record::blockDistanceM = 0;
        DataDirTest::TearDown();
    }
};

TEST_F(ScriptedDayTest, TheRowsAsWritten) {
    using enum record::Direction;
    // Looked up by the exact second below, so an entry has to lie on a whole second between
    // 06:30:00 and 00:20:00 the next day to be told at all.
    const std::multimap<QDateTime, Event> script{
        {at("2026-06-15 07:00:40"), {Event::Passage}},           // on time
        {at("2026-06-15 07:34:10"), {Event::Passage}},           // late
        {at("2026-06-15 07:58:20"), {Event::Passage}},           // early
        {at("2026-06-15 09:00:50"), {Event::Passage}},           // on time
        {at("2026-06-15 09:15:30"), {Event::Passage, TwoToOne}}, // a freight train
        {at("2026-06-15 09:31:05"), {Event::Passage}},           // and the next line's
        // 10:00 is cancelled.
        {at("2026-06-15 10:57:20"), {Event::Passage}},           // two trains in the
        {at("2026-06-15 11:03:40"), {Event::Passage}},           // window of 11:00
        {at("2026-06-15 12:01:10"), {Event::Passage, TwoToOne}}, // 12:00 goes 1→2
        {at("2026-06-15 12:03:00"), {Event::Passage, OneToTwo, 9000, 1200, 8000}},
        {at("2026-06-15 12:55:00"), {Event::CameraOut}}, // over 13:00's window
        {at("2026-06-15 13:05:00"), {Event::CameraBack}},
        {at("2026-06-16 00:03:00"), {Event::Passage}}, // 23:58, late
    };
    // Gives the 12:03:00 passage its speed and length: 30 m in 1.2 s is 25 m/s, or 90 km/h, and 25
    // m/s over the 8 s a block was covered is 200 m.
    record::blockDistanceM = 30;

    const QList<QByteArray> lines = platform::splitTextLines(Timetable);
    const timetable::MatchableLines matchable =
        timetable::matchableLines(lines, QStringLiteral(":"));
    EXPECT_EQ(matchable.trains.size(), 11u);
    EXPECT_EQ(matchable.withoutTime, 2);
    // The function hands back a null QImage, and the picture columns of the expected rows are
    // empty.
    record::PassageKeeper keeper([] { return QImage(); });
    keeper.setTimetable(matchable.trains);
    QStringList told;
    // Without a receiver object the lambda runs directly in the emit, so told has the order of the
    // signals. The bar can separate the fields because none here contains one.
    QObject::connect(&keeper, &record::PassageKeeper::rowWritten,
                     [&told](const QStringList& fields) { told << fields.join(u'|'); });
    // The log's label slips by one line with every passage, as the expected train does.
    int nexttrain = 1;

    bool camera = true;
    // Past midnight, so that the 23:58 train can still be matched at 00:03.
    const QDateTime end = at("2026-06-16 00:20:00");
    for (QDateTime now = at("2026-06-15 06:30:00"); now <= end; now = now.addSecs(1)) {
        clock_.set(now);
        const auto [first, last] = script.equal_range(now);
        for (auto event = first; event != last; ++event) {
            const Event& e = event->second;
            if (e.what != Event::Passage) {
                camera = e.what == Event::CameraBack;
                continue;
            }
            // The freight train uses up the label of 09:30, so the passage at 09:31:05 says 10:00
            // IC 3522; its expected row still names 09:30. The eleven passages take the first
            // eleven of the thirteen lines.
            keeper.passage({.label = QStringLiteral("Trein van ") +
                                     platform::displayText(lines[qsizetype(nexttrain++ - 1)]),
                            .at = now,
                            .labelIsLine = true,
                            .direction = e.direction,
                            .seenMs = e.seenMs,
                            .frontGapMs = e.frontGapMs,
                            .coveredMs = e.coveredMs});
        }
        // Told after the passages of the same second, and with the camera state that second's
        // events left.
        keeper.second(now, camera);
    }

    const QString written = QString::fromUtf8(readFile(QStringLiteral("passages.csv")));
    // Delays are in whole minutes with the seconds dropped: 07:58:20 for 08:00 is -2. The passage
    // at 10:57:20 takes the 11:00 train, so 11:03:40 is an extra without a label. 10:00 gets a row
    // without a time, but 13:00 gets none, as the camera was out. Eleven passages and one train
    // not seen make 12 rows.
    EXPECT_EQ(written.toStdString(),
              QString::fromUtf8(
                  "\xEF\xBB\xBF"
                  "date,time,train,planned,delay_min,block2_s,picture,direction,seen_s,kind,"
                  "speed_kmh,length_m,train_picture\r\n"
                  "2026-06-15,07:00:40,Trein van 07:00 IC 3500 Utrecht,07:00,0,,,,,matched,,,\r\n"
                  "2026-06-15,07:34:10,Trein van 07:30 Sprinter,07:30,4,,,,,matched,,,\r\n"
                  "2026-06-15,07:58:20,Trein van 08:00 IC 3512,08:00,-2,,,,,matched,,,\r\n"
                  "2026-06-15,09:00:50,Trein van 09:00 ICE 105,09:00,0,,,,,matched,,,\r\n"
                  "2026-06-15,09:15:30,,,,,,2\u21921,,extra,,,\r\n"
                  "2026-06-15,09:31:05,Trein van 09:30 IC 3520,09:30,1,,,,,matched,,,\r\n"
                  "2026-06-15,,Trein van 10:00 IC 3522,10:00,,,,,,not seen,,,\r\n"
                  "2026-06-15,10:57:20,Trein van 11:00 Sprinter 5600,11:00,-3,,,,,matched,,,\r\n"
                  "2026-06-15,11:03:40,,,,,,,,extra,,,\r\n"
                  "2026-06-15,12:01:10,Trein van 12:02 IC 3541 Zwolle 2>1,12:02,-1,,,2\u21921,,"
                  "matched,,,\r\n"
                  "2026-06-15,12:03:00,Trein van 12:00 IC 3540 Utrecht 1\u21922,12:00,3,,,1\u21922,"
                  "9,matched,90,200,\r\n"
                  "2026-06-16,00:03:00,Trein van 23:58 Nachttrein,23:58,5,,,,,matched,,,\r\n")
                  .toStdString());
    // Every row was told as it was written, in the same order.
    EXPECT_EQ(told.size(), 12);
    // Skipping empty parts drops the piece after the last \r\n, and mid(1) drops the header.
    const QStringList fileRows = written.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
    // The shorter list sets the end, so a missing row can't lead to an index out of range. Commas
    // alone rebuild the file's text because no field here needs quotes.
    for (qsizetype i = 0; i < std::min(told.size(), fileRows.size()); ++i)
        EXPECT_EQ(told[i].split(u'|').join(u','), fileRows[i]);

    // The reader has to accept the row without a time and the extras without a label as well.
    const record::RecordContents contents = record::readRecord(dataPath("passages.csv"));
    EXPECT_EQ(contents.rows.size(), 12u);
    EXPECT_EQ(contents.skipped, 0);
}

} // namespace
