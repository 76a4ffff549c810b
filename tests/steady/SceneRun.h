#pragma once
// Runs steady detection over a stretch of one of the demo's conditions, frame by frame as a
// camera would deliver them, and compares what it logged with the trains the scene played.
#include "DirectionName.h"
#include "demo/DemoConditions.h"
#include "steady/SteadyDetector.h"

#include <QPoint>
#include <QStringList>
#include <QVector>
#include <functional>

namespace steadytest {

// The detector's default blocks: where the plain demo's train covers both.
inline const QPoint Block1(100, 125);
inline const QPoint Block2(140, 110);

struct Logged {
    qint64 ms = 0; // the frame after which it was logged
    steady::Passage passage;
};

struct SceneRun {
    QVector<Logged> passages;
    // Frames at which the detector asked for the train's picture.
    QVector<qint64> pictures;
    QStringList notices;
    int frames = 0;
};

struct Camera {
    int framesPerSecond = 12;
    // Each frame's time moves by up to this much either way (a network camera's timestamps).
    int jitterMs = 0;
    // What happens to a frame on its way: nothing, dropped (false), or changed in place.
    std::function<bool(capture::TapSample&)> fault;
};

// Frames from fromMs (scene time) up to toMs.
SceneRun run(const demo::World& world, qint64 fromMs, qint64 toMs, Camera camera = {},
             QPoint block1 = Block1, QPoint block2 = Block2);

// How a run compares with the trains the scene played.
struct Verdict {
    int trains = 0;   // trains that crossed both blocks in the time run
    int logged = 0;   // passages logged
    int matched = 0;  // trains logged exactly once
    int rightWay = 0; // of those, with the right direction
    int pictures = 0; // of those, asked for a picture while the train was on block 2
    // Of those, how much longer it was seen than from its front reaching the first block to its
    // rear leaving the last (ms; less is negative).
    QVector<qint64> seenOffMs;
    QStringList problems; // what was wrong, one line each
};
Verdict judge(const demo::World& world, const SceneRun& run, qint64 fromMs, qint64 toMs,
              QPoint block1 = Block1, QPoint block2 = Block2);

} // namespace steadytest
