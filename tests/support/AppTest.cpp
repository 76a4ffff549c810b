/*
 * Gives each test a known starting point and takes the program's message boxes out of a person's
 * hands. The recorder installs itself as the box handler for as long as it lives and puts the
 * former handler back at its end. SetUp resets state that lives outside the fixture and would
 * otherwise carry over from one test to the next.
 */
#include "support/AppTest.h"

#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "notify/NotifyOptions.h"
#include "platform/BitmapFile.h"
#include "platform/Paths.h"
#include "record/RecordOptions.h"
#include "timetable/Timetable.h"

#include <QDir>

namespace testsupport {

BoxRecorder::BoxRecorder() {
    // The handler holds this, so the recorder must stay at one address until its destructor has
    // replaced the handler.
    previous_ = platform::setBoxHandler(
        [this](platform::BoxKind kind, const QString& title, const QString& text) {
            // Stored before whileOpen runs, so the callback already finds its own box in the list.
            boxes.push_back({kind, title, text});
            if (whileOpen)
                whileOpen(boxes.back());
        });
}

BoxRecorder::~BoxRecorder() { platform::setBoxHandler(std::move(previous_)); }

QStringList BoxRecorder::texts() const {
    QStringList out;
    for (const auto& b : boxes)
        out << b.text;
    return out;
}

void AppTest::SetUp() {
    DataDirTest::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so it is checked here
    // before the directory is used.
    if (HasFatalFailure())
        return;
    QDir(dir_.path()).mkdir(QStringLiteral("no-frames"));
    capture::setDriverSource(dataPath(QStringLiteral("no-frames")));
    detect::resetState();
    timetable::resetState();
    record::matchMinutes = record::DefaultMatchMinutes;
    record::blockDistanceM = 0;
    notify::options().setDesktop(false);
    notify::options().setProgram(QString());
}

std::unique_ptr<TForm1> AppTest::createForm() { return std::make_unique<TForm1>(); }

void AppTest::writeFrame(const QImage& picture) const {
    // A failed assertion ends only this helper; the calling test runs on, marked as failed.
    ASSERT_TRUE(platform::saveBitmap24(picture, dataPath(QStringLiteral("train.bmp"))));
}

int blockScore(const QImage& now, const QImage& before, int x0, int y0) {
    using namespace detect;
    int sum = 0;
    for (int y = y0; y < y0 + BlockSize; ++y)
        for (int x = x0; x < x0 + BlockSize; ++x) {
            const uint32_t a = pixelColour(now, x, y), b = pixelColour(before, x, y);
            sum += pixelChange(channelChange(redValue(a), redValue(b)),
                               channelChange(greenValue(a), greenValue(b)),
                               channelChange(blueValue(a), blueValue(b)));
        }
    // Dividing as double keeps the fraction for the rounding; an integer division would cut it off
    // first.
    return roundHalfEven(double(sum) / (BlockSize * BlockSize));
}

} // namespace testsupport
