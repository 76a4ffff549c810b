#pragma once
#include "support/AppTest.h"

#include "detect/DetectionState.h"
#include "platform/Canvas.h"

#include <QImage>
#include <memory>
#include <vector>

namespace detecttest {

using testsupport::bgr;
using testsupport::pixelColour;
using testsupport::setPixelColour;

constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
// Inside the default "geel" ranges: values 230, 201, 50.
constexpr uint32_t Yellow = bgr(230, 200, 50);
constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;

// A picture the size of the camera's frames, in one colour.
QImage plainFrame(uint32_t colour = Black);
// Gives the first `count` pixels of the block at (x0, y0), in block order, another colour.
void changeBlock(QImage& picture, int x0, int y0, int count, uint32_t colour = White);

// The 121 pixels of a block in block order: of a picture, or as the window shows them.
std::vector<uint32_t> blockOf(const QImage& picture, int x0, int y0);
std::vector<uint32_t> blockOf(const platform::Canvas& canvas, int x0, int y0);
// A reference patch as the window shows it.
std::vector<uint32_t> patchOf(const platform::Canvas& canvas, int left);
std::vector<uint32_t> uniformBlock(uint32_t colour);

// A main window made as at program start, with a timetable whose expected train is the
// 13:00 one (the clock stands at 12:00).
class DetectTest : public testsupport::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void startScanning() { form->CheckBox3->setChecked(true); }
    // Writes the frame the next grab "delivers" and ticks the scan timer.
    void tick(const QImage& frame);
    // Makes reference patch 1 hold block 1 of this frame, without arming block 2.
    void prime(const QImage& frame);
    int logLines() const { return form->Memo1->document()->blockCount(); }
    QString lastLogLine() const;
    void setEdits(const QString& text);
    QStringList edits() const;

    std::unique_ptr<TForm1> form;
};

} // namespace detecttest
