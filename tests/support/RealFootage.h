#pragma once
// The real recordings beside the project (../shared/footage), made into scenes as a camera would
// show them for minutes: the clip's own empty track played back and forth before and after the
// passage, the passage at half, real or double speed. Nothing of them is ever kept in the
// repository; they are read where they lie, and a test skips when they are absent.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QVector>
#include <optional>

namespace footage {

// The folder, or empty when it is not there.
QString folder();

struct Clip {
    QString name;
    // Frames of the clip's own numbering, inclusive.
    int emptyFrom, emptyTo; // the empty track before the train
    int trainFrom, trainTo; // the train in view
    int afterFrom, afterTo; // the empty track after it
    QPoint block1, block2;  // good places, in the clip's own pixels
    bool leftToRight;
    // The train on the blocks, read off the frames: the first frame its front covers the block
    // it reaches first, the last frame its tail covers the other. The train's frames above also
    // hold what comes before and after (a headlight's glow on the rails, the front and tail
    // between the picture's edges and the blocks, the exposure settling after a night train).
    int onBlocksFrom, onBlocksTo;
};
const QVector<Clip>& clips();
const Clip& clip(const QString& name);

// Every frame of a clip, decoded; empty when it can't be read.
QVector<QImage> decode(const QString& name);
// The clip's frame rate.
constexpr int ClipFramesPerSecond = 30;

enum class Speed { Half, Real, Double };
QString speedName(Speed speed);

struct Scene {
    QString name;
    QString clip;
    // The clip's frame shown at each frame of the scene, at the clip's rate.
    QVector<int> frames;
    // Where the train's frames begin and end in the scene (none for a control).
    std::optional<int> trainFrom, trainTo;
    bool swapped = false;
};

// Seconds of empty track before and after a passage; of a control.
constexpr int EmptySeconds = 25;
constexpr int ControlSeconds = 90;

Scene passage(const Clip& clip, Speed speed, bool swapped = false);
// How long a scene shows the train on the blocks, in seconds (0 for a control).
double onBlocksS(const Scene& scene);
// Only the empty track: the stretch before the train, then the one after it.
Scene control(const Clip& clip);
// The sixteen: each clip at three speeds, day and rain also swapped, two controls.
QVector<Scene> scenes();

} // namespace footage
