#pragma once
// Steady detection in the window: the block tap it is handed is on while steady detection and
// "scan" are,
// looking where the blocks are now; every frame's sample goes to the detector; what it decides
// reaches the window: a passage through the arrival log, with what was seen of the train, a
// train in view as CheckBox2, its scores in the fields at each scan tick, the picture of the
// train to the record.
#include "steady/SteadyDetector.h"
#include "stitch/TrainStitcher.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>

class TForm1;
namespace capture {
class BlockTap;
}

class SteadyRunner : public QObject {
    Q_OBJECT
public:
    SteadyRunner(TForm1& form, std::shared_ptr<capture::BlockTap> tap, QObject* parent);
    ~SteadyRunner() override;

    steady::SteadyDetector& detector() { return detector_; }
    // Watching now: steady detection and "scan" are on.
    bool watching() const { return watching_; }
    // The band stitched while a train is in view: the one set, else the one that follows from
    // the blocks. An empty rect goes back to following the blocks.
    void setBand(const QRect& band);
    QRect band() const;
    // The last train's picture, speed and length, from its leaving view until the next comes.
    const std::optional<stitch::Stitched>& stitched() const { return stitched_; }

signals:
    // The picture of the train on block 2, as painted.
    void pictureOfTrain(const QImage& picture);
    // Each frame looked at, for the score graph: the blocks' scores (-1 where not measured)
    // and the threshold the detector uses.
    void scored(qint64 ms, int block1, int block2, int threshold);
    // A train has left view: the whole of it in one picture, its speed and length in pixels.
    void trainStitched(const stitch::Stitched& train);

private:
    void followSwitches();
    void followBlocks();
    // What the tap reads now, the one place its layout is made: the detector's blocks and
    // points where the blocks are now, in the picture as painted, the box frames are painted
    // into, and the band while a train is stitched. Sets the detector's layout anew when the
    // blocks or the picture moved.
    capture::TapLayout tapLayout();
    void takeSamples();
    void onPassage(const steady::Passage& passage);
    void showState();

    TForm1& form_;
    std::shared_ptr<capture::BlockTap> tap_;
    steady::SteadyDetector detector_;
    bool watching_ = false;
    QSize picture_;
    stitch::TrainStitcher stitcher_;
    bool stitching_ = false;
    std::optional<stitch::Stitched> stitched_;
};
