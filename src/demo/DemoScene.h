#pragma once
// The "demo" camera: a railway line seen from the side, with a long yellow train that drives
// through from left to right every 45 seconds.
//
// The numbers are chosen for the detector's default blocks (11 x 11 at (100,125) and (140,110),
// threshold 12 %, one frame a second). Against the bushes behind the track a yellow pixel
// changes by about 37 %, so each train column inside a block adds about 3.4 to its score and
// four columns are needed to go past 12.
// - At 30 px/s the front moves 30 columns between frames. On the first frame that reaches
//   block 1 (front at x 100..129) either 4 or more columns are covered and block 1 arms, or
//   only 1 to 3 are (front at 100..102) and it arms one frame later with the front at 130..132.
//   Either way the front is left of block 2 (x 140) on the arming frame, with 7 px (a quarter
//   of a second) to spare for a late timer tick, so the block-2 snapshot shows the empty scene.
// - The train is 300 px long: it covers block 2 fully for about 9.6 s, and when its rear has
//   passed x 148 block 2 shows the empty scene again and the passage is complete.
// - Every train pixel lies inside the default "geel" ranges (red 220..255, green 179..249,
//   blue 0..120, as bytes) with the sensor noise added; the carriages join without gaps.
// - The sensor noise is at most one step per channel, so two frames of the empty scene differ
//   by at most two steps, which rounds to a pixel change of 0 or 1 for a few pixels: the mean
//   over a block rounds to 0.
#include <QImage>
#include <QRect>

namespace demo {

constexpr int Width = 320;
constexpr int Height = 240;
constexpr qint64 PeriodMs = 45000;
// When, within each period, the train's front enters at the left edge.
constexpr qint64 EnterMs = 1000;
constexpr int SpeedPxPerSecond = 30;
constexpr int TrainLength = 300;
constexpr int CarriageLength = 75;
constexpr int TrainTop = 96;
constexpr int TrainBottom = 148;

// The rightmost column the train covers at scene time sceneMs; negative while none is in view.
int trainFront(qint64 sceneMs);

// The scene at sceneMs, with the sensor noise of frame number frame.
QImage render(qint64 sceneMs, quint32 frame);
// The same pixels inside rect only, as 24-bit blue-green-red rows of rect's width.
void renderRect(qint64 sceneMs, quint32 frame, const QRect& rect, uchar* bgr);

// The pieces of the scene that the demo's other conditions share.
struct Rgb {
    int r, g, b;
};
// A cheap, well-mixed hash: the same input always gets the same bits.
quint32 mix(quint32 x);
// The top row of the hills at column x.
int hillTop(int x);
// The empty landscape at (x, y), whose hills begin at row hill; no noise.
Rgb landscape(int x, int y, int hill);

} // namespace demo
