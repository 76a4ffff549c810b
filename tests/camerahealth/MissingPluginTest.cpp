// What keeps the camera from showing a picture is said in the status bar's third panel and once
// on stderr, never in a box, however often the scan cycle reconnects.
#include "capture/CaptureTestSupport.h"

#include "capture/FrameSource.h"
#include "detect/DetectionState.h"

#include <QTest>
#include <cstdio>
#include <unistd.h>

using namespace capturetest;

namespace {

// stderr into a file while it lives.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    QString text() {
        restore();
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            bytes.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(bytes);
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

class MissingPluginTest : public CaptureTest {};

TEST_F(MissingPluginTest, AMissingDecoderIsShownUntilAFrameComesAndToldOnceOnStderr) {
    const QString video = dataPath(QStringLiteral("h264.mp4"));
    // A minute long, so it still plays when the back-off below has let time pass.
    ASSERT_TRUE(writeVideo(video, std::vector<QColor>(60, QColor(230, 30, 30)), QSize(64, 48),
                           H264Mp4));
    H264Decoders decoders;
    ASSERT_TRUE(decoders.any());
    decoders.hide();
    capture::setDriverSource(video);
    writeTimetable("12:30\n");
    writeFrame(testsupport::solidPicture(64, 48, 0));

    auto form = createForm();
    EXPECT_EQ(form->StatusBar1->panelText(2), TForm1::WebAddress);
    ASSERT_TRUE(QTest::qWaitFor([] { return !capture::missingPlugin().isEmpty(); }, FrameWaitMs));

    StderrCapture err;
    form->clockTick();
    const QString shown = form->StatusBar1->panelText(2);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("no H.264"))) << shown.toStdString();

    // Scanning a frozen picture reconnects on every tick; each new pipeline finds the decoder
    // missing again, and nothing more is said. Four seconds a tick let the back-off's first
    // steps (1, 2 and 4 s) make a pipeline on each.
    form->CheckBox3->setChecked(true);
    for (int tick = 0; tick < 3; ++tick) {
        clock_.advance(4);
        const quint64 attempts = capture::linkAttempts();
        const quint64 noted = capture::linkProblemsNoted();
        form->scanTick();
        EXPECT_NE(capture::linkAttempts(), attempts) << "no new pipeline was made";
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return capture::linkProblemsNoted() != noted; }, FrameWaitMs));
        form->clockTick();
        EXPECT_EQ(form->StatusBar1->panelText(2), shown);
    }
    const QStringList lines = err.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(capture::missingPlugin())) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("gstreamer1.0-libav")));
    EXPECT_TRUE(boxes_.boxes.empty());

    // The decoder installed: the next reconnect shows the picture and the panel the source.
    decoders.putBack();
    clock_.advance(30); // the reconnect back-off's longest step passes
    form->scanTick();
    ASSERT_TRUE(grabUntilAFrame(*form));
    form->clockTick();
    EXPECT_EQ(form->StatusBar1->panelText(2), video);
    EXPECT_TRUE(boxes_.boxes.empty());
}

} // namespace
