/*
 * Builds the frames, pixel blocks and main window that the detection tests share. A test writes a
 * frame file and ticks the scan timer, then compares blocks read from a picture with blocks read
 * from the canvas. Both readers go row by row, so their vectors compare directly.
 */
#include "DetectTest.h"

#include "platform/ScreenCursor.h"

#include <QTextBlock>

namespace detecttest {

QImage plainFrame(uint32_t colour) {
    return testsupport::solidPicture(FrameWidth, FrameHeight, colour);
}

// Fills row by row: with a count of 24 and blocks 11 wide, rows 0 and 1 change fully and row 2 in
// its first two pixels.
void changeBlock(QImage& picture, int x0, int y0, int count, uint32_t colour) {
    for (int i = 0; i < count; ++i)
        setPixelColour(picture, x0 + i % detect::BlockSize, y0 + i / detect::BlockSize, colour);
}

std::vector<uint32_t> blockOf(const QImage& picture, int x0, int y0) {
    std::vector<uint32_t> out;
    for (int y = y0; y < y0 + detect::BlockSize; ++y)
        for (int x = x0; x < x0 + detect::BlockSize; ++x)
            out.push_back(pixelColour(picture, x, y));
    return out;
}

std::vector<uint32_t> blockOf(const platform::Canvas& canvas, int x0, int y0) {
    std::vector<uint32_t> out;
    for (int y = y0; y < y0 + detect::BlockSize; ++y)
        for (int x = x0; x < x0 + detect::BlockSize; ++x)
            out.push_back(canvas.pixel(x, y));
    return out;
}

std::vector<uint32_t> patchOf(const platform::Canvas& canvas, int left) {
    return blockOf(canvas, left, 0);
}

std::vector<uint32_t> uniformBlock(uint32_t colour) {
    return std::vector<uint32_t>(size_t(detect::BlockSize * detect::BlockSize), colour);
}

void DetectTest::SetUp() {
    AppTest::SetUp();
    writeTimetable("08:00\n13:00\n14:00\n");
    form = createForm();
}

void DetectTest::TearDown() {
    form.reset();
    // The cursor outlives the form, and some tests end with the pointing hand still set.
    platform::setScreenCursor(platform::ScreenCursor::Default);
    AppTest::TearDown();
}

void DetectTest::tick(const QImage& frame) {
    writeFrame(frame);
    form->scanTick();
}

void DetectTest::prime(const QImage& frame) {
    const int32_t trainby = settings.trainby;
    // Arming needs a score above trainby and no score exceeds 100, so this measure refreshes patch
    // 1 but cannot arm.
    settings.trainby = 100;
    writeFrame(frame);
    form->changing();
    settings.trainby = trainby;
}

QString DetectTest::lastLogLine() const {
    return form->Memo1->document()->lastBlock().text();
}

void DetectTest::setEdits(const QString& text) {
    for (QLineEdit* edit : {form->Edit1, form->Edit2, form->Edit3, form->Edit4})
        edit->setText(text);
}

QStringList DetectTest::edits() const {
    return {form->Edit1->text(), form->Edit2->text(), form->Edit3->text(), form->Edit4->text()};
}

} // namespace detecttest
