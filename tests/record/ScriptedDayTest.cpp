// A day scripted second by second: the timetable read as the program reads it, passages as the
// detector reports them, the camera going out and back, and the rows as they reach the file.
#include "platform/CsvAppender.h"
#include "platform/TextFile.h"
#include "record/RecordReader.h"
#include "record/TrainMatcher.h"
#include "record/TrainMeasures.h"
#include "timetable/TimetableLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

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

struct Event {
    enum { Passage, CameraOut, CameraBack } what;
    record::Direction direction = record::Direction::Unknown;
    // From the steady detector: seconds in view, front from block to block, block covered.
    std::optional<double> seenS{}, frontGapS{}, coveredS{};
};

QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), u"yyyy-MM-dd HH:mm:ss");
}

TEST(ScriptedDayTest, TheRowsAsWritten) {
    constexpr double BlockDistanceM = 30;
    const auto OneToTwo = record::Direction::OneToTwo, TwoToOne = record::Direction::TwoToOne;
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
        {at("2026-06-15 12:03:00"), {Event::Passage, OneToTwo, 9, 1.2, 8}},
        {at("2026-06-15 12:55:00"), {Event::CameraOut}}, // over 13:00's window
        {at("2026-06-15 13:05:00"), {Event::CameraBack}},
        {at("2026-06-16 00:03:00"), {Event::Passage}}, // 23:58, late
    };

    const QList<QByteArray> lines = platform::splitTextLines(Timetable);
    const timetable::MatchableLines matchable =
        timetable::matchableLines(lines, QStringLiteral(":"));
    EXPECT_EQ(matchable.trains.size(), 11u);
    EXPECT_EQ(matchable.withoutTime, 2);
    record::TrainMatcher matcher(matchable.trains);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("passages.csv"));
    platform::CsvAppender csv(path, record::columnNames());
    // The log's label slips by one line with every passage, as the expected train does.
    int nexttrain = 1;

    const QDateTime end = at("2026-06-16 00:20:00");
    matcher.watching(at("2026-06-15 06:30:00"), true);
    for (QDateTime now = at("2026-06-15 06:30:00"); now <= end; now = now.addSecs(1)) {
        const auto [first, last] = script.equal_range(now);
        for (auto event = first; event != last; ++event) {
            const Event& e = event->second;
            if (e.what != Event::Passage) {
                matcher.watching(now, e.what == Event::CameraBack);
                continue;
            }
            record::PassageRow row;
            row.date = now.date();
            row.time = now.time();
            row.train = QStringLiteral("Trein van ") +
                        platform::displayText(lines[qsizetype(nexttrain++ - 1)]);
            row.direction = e.direction;
            row.seenS = e.seenS;
            const record::Match match = matcher.passage(now, e.direction);
            record::applyMatch(row, match);
            if (match.kind == record::RowKind::Matched)
                row.train = match.label;
            if (e.frontGapS) {
                row.speedKmh = record::wholeUnits(record::speedKmh(BlockDistanceM, *e.frontGapS));
                row.lengthM =
                    record::wholeUnits(record::lengthM(BlockDistanceM, *e.frontGapS, *e.coveredS));
            }
            ASSERT_TRUE(csv.append(record::rowFields(row)));
        }
        for (const record::NotSeen& train : matcher.tick(now))
            ASSERT_TRUE(csv.append(record::rowFields(record::notSeenRow(train))));
    }

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_EQ(written.toStdString(),
              QString::fromUtf8(
                  "\xEF\xBB\xBF"
                  "date,time,train,planned,delay_min,block2_s,picture,direction,seen_s,kind,"
                  "speed_kmh,length_m\r\n"
                  "2026-06-15,07:00:40,Trein van 07:00 IC 3500 Utrecht,07:00,0,,,,,matched,,\r\n"
                  "2026-06-15,07:34:10,Trein van 07:30 Sprinter,07:30,4,,,,,matched,,\r\n"
                  "2026-06-15,07:58:20,Trein van 08:00 IC 3512,08:00,-2,,,,,matched,,\r\n"
                  "2026-06-15,09:00:50,Trein van 09:00 ICE 105,09:00,0,,,,,matched,,\r\n"
                  "2026-06-15,09:15:30,Trein van 09:30 IC 3520,,,,,2\u21921,,extra,,\r\n"
                  "2026-06-15,09:31:05,Trein van 09:30 IC 3520,09:30,1,,,,,matched,,\r\n"
                  "2026-06-15,,Trein van 10:00 IC 3522,10:00,,,,,,not seen,,\r\n"
                  "2026-06-15,10:57:20,Trein van 11:00 Sprinter 5600,11:00,-3,,,,,matched,,\r\n"
                  "2026-06-15,11:03:40,Trein van 12:00 IC 3540 Utrecht 1\u21922,,,,,,,extra,,\r\n"
                  "2026-06-15,12:01:10,Trein van 12:02 IC 3541 Zwolle 2>1,12:02,-1,,,2\u21921,,"
                  "matched,,\r\n"
                  "2026-06-15,12:03:00,Trein van 12:00 IC 3540 Utrecht 1\u21922,12:00,3,,,1\u21922,"
                  "9,matched,90,200\r\n"
                  "2026-06-16,00:03:00,Trein van 23:58 Nachttrein,23:58,5,,,,,matched,,\r\n")
                  .toStdString());

    const record::RecordContents contents = record::readRecord(path);
    EXPECT_EQ(contents.rows.size(), 12u);
    EXPECT_EQ(contents.skipped, 0);
}

} // namespace
