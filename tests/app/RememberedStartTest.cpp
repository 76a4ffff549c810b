// The real program as after a reboot: started with a data folder that holds setup.ini, it watches
// the remembered camera from its first ticks, unless the command line names another camera.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr QRgb ColourA = 0xFF0A64C8;
constexpr QRgb ColourB = 0xFFC8640A;

class RememberedStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write("tijden.txt", "08:00\n");
        camera("camera-a", ColourA);
        camera("camera-b", ColourB);
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void camera(const QString& name, QRgb colour) const {
        ASSERT_TRUE(QDir(dir.path()).mkdir(name));
        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(colour);
        for (const char* file : {"1.png", "2.png", "3.png"})
            ASSERT_TRUE(frame.save(QDir(path(name)).filePath(file)));
    }

    struct Run {
        QRgb firstFrame = 0; // 0: no frame was saved in time
        QString err;
    };

    // Starts the program, waits a bounded time for the first frame a scan tick saves, and stops
    // it. Nothing but "scan" ticked saves a frame.
    Run run(const QStringList& args) const {
        QFile::remove(path("train.bmp"));
        QProcess program;
        program.start(QStringLiteral(SPOORWACHT_EXE), QStringList{"--data-dir", dir.path()} + args);
        EXPECT_TRUE(program.waitForStarted());
        Run result;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000 && program.state() == QProcess::Running) {
            const QImage frame(path("train.bmp"));
            if (!frame.isNull()) {
                result.firstFrame = frame.pixel(5, 5);
                break;
            }
            QThread::msleep(50);
        }
        EXPECT_EQ(program.state(), QProcess::Running) << "the program ended by itself";
        program.kill();
        program.waitForFinished();
        result.err = QString::fromLocal8Bit(program.readAllStandardError());
        return result;
    }

    QTemporaryDir dir;
};

TEST_F(RememberedStartTest, WatchesTheRememberedCameraUnlessTheCommandLineNamesOne) {
    write("setup.ini", "scan=true\nsource=\"" + path("camera-a").toUtf8() + "\"\n");
    EXPECT_EQ(run({}).firstFrame, ColourA);
    EXPECT_EQ(run({"--camera", path("camera-b")}).firstFrame, ColourB);
}

TEST_F(RememberedStartTest, ADamagedSetupIsToldOnStderrAndTheWatchGoesOn) {
    write("setup.ini", "blok1x=abc\nscan=true\nsource=\"" + path("camera-a").toUtf8() + "\"\n");
    const Run result = run({});
    EXPECT_EQ(result.firstFrame, ColourA);
    EXPECT_TRUE(
        result.err.contains("spoorwacht: setup.ini: blok1x \"abc\" is not a whole number\n"))
        << result.err.toStdString();
}

} // namespace
