// The running program, killed with SIGKILL at moments between and right after passages: every
// row written before stays whole and readable, and every picture a row names is there.
#include "support/CsvRows.h"
#include "support/PassageTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QThread>

using namespace testsupport;

namespace {

class KillTest : public PassageTest {
protected:
    void SetUp() override {
        PassageTest::SetUp();
        // A replay with a passage every four frames: the scene, the front in block 1 (arms),
        // the train in both blocks, the scene again (the passage).
        QDir(dir_.path()).mkdir("replay");
        const QImage frames[] = {emptyScene(), frontInBlock1(), trainInBothBlocks()};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(frames[i].save(dataPath(QStringLiteral("replay/frame%1.png").arg(i))));
        const int order[] = {0, 1, 2, 0};
        for (int n = 0; n < 4 * Passages; ++n)
            ASSERT_TRUE(QFile::link(
                dataPath(QStringLiteral("replay/frame%1.png").arg(order[n % 4])),
                dataPath(QStringLiteral("replay/%1.png").arg(n, 4, 10, QLatin1Char('0')))));
        // Labels that need quoting.
        writeTimetable("23:59 IC 3500, \"Zwolle\"\n23:59 Sprinter, \"Deventer\"\n");
    }

    // Starts the program on the replay, scanning a tick every 40 ms.
    void start(QProcess& program) {
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(
            QStringLiteral(SCANNING_SPOORWACHT_EXE),
            {"--tick-ms", "40", "--camera", dataPath("replay"), "--data-dir", dir_.path()});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(program.waitForReadyRead(30000)) << "the program did not start scanning";
    }

    qsizetype rowsNow() const {
        const QByteArray bytes = readFile("passages.csv");
        return bytes.count("\r\n") - 1;
    }

    // Waits until the record holds this many rows, a bounded time.
    bool waitForRows(qsizetype rows) {
        QElapsedTimer waited;
        waited.start();
        while (rowsNow() < rows) {
            if (waited.elapsed() > 30000)
                return false;
            QThread::msleep(2);
        }
        return true;
    }

    // The record is whole rows from its first byte to its last, its earlier bytes are as they
    // were, and every picture it names is a whole JPEG.
    void expectIntact(const QByteArray& before) {
        const QByteArray now = readFile("passages.csv");
        EXPECT_TRUE(now.startsWith(before));
        const CsvRows csv = readCsv(now);
        ASSERT_TRUE(csv.error.isEmpty()) << csv.error.toStdString();
        ASSERT_GE(csv.rows.size(), 2);
        EXPECT_EQ(csv.rows[0].join(','),
                  "date,time,train,planned,delay_min,block2_s,picture,direction,seen_s,kind,"
                  "speed_kmh,length_m,train_picture");
        for (qsizetype i = 1; i < csv.rows.size(); ++i) {
            const QStringList& row = csv.rows[i];
            ASSERT_EQ(row.size(), 13) << i;
            EXPECT_TRUE(QDate::fromString(row[0], u"yyyy-MM-dd").isValid());
            EXPECT_TRUE(QTime::fromString(row[1], u"HH:mm:ss").isValid());
            // The two lines' trains, then extra trains: unnamed, or with the field's own text.
            EXPECT_TRUE((row[2].startsWith("Trein van 23:59") && row[9] == "matched") ||
                        (row[2].isEmpty() && row[9] == "extra") || row[2] == "Edit5")
                << i;
            QImageReader picture(dataPath(row[6]));
            EXPECT_EQ(picture.format(), "jpeg") << row[6].toStdString();
            EXPECT_EQ(picture.read().size(), QSize(320, 240)) << row[6].toStdString();
        }
    }

    static constexpr int Passages = 100;
};

TEST_F(KillTest, EveryRowWrittenBeforeAKillStaysWhole) {
    QByteArray before;
    // Right after a row, and at moments spread over the next passage's four ticks.
    for (int delayMs : {0, 15, 45, 70, 110, 150}) {
        SCOPED_TRACE(delayMs);
        QProcess program;
        start(program);
        ASSERT_TRUE(waitForRows(rowsNow() + 2)) << "no passage was recorded";
        QThread::msleep(ulong(delayMs));
        program.kill();
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        expectIntact(before);
        before = readFile("passages.csv");
    }
}

} // namespace
