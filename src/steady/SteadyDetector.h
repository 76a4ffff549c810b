#pragma once
// Steady detection: a train is what covers both blocks, one after the other in either order,
// judged on the frames as they arrive. Each block is compared with a picture of the empty
// track that follows slow change (daylight, exposure, wet ground, a camera that settled) while
// the block is quiet and holds still while a train is on it. A passage ends only when both
// blocks have been quiet for a while, so the gaps between lit windows, coaches or wagons never
// split one train in two.
//
// Nothing here sees a widget: it is fed samples (capture::BlockTap) and tells by signals.
#include "blocks/Direction.h"
#include "capture/TapSample.h"
#include "steady/BlockBaseline.h"
#include "steady/SceneBaseline.h"
#include "steady/SteadyLayout.h"

#include <QObject>
#include <QString>
#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace steady {

using blocks::Direction;

struct Passage {
    // Block 1 first, then block 2, or the other way; Unknown when it couldn't be told.
    Direction direction = Direction::Unknown;
    // When the train's front reached each block and its tail left it (sample time, ms): halfway
    // between the last frame without it and the first with it, and the other way at the end.
    std::array<qint64, 2> firstMs{};
    std::array<qint64, 2> lastMs{};
    // From its front reaching the first block to its tail leaving the last.
    qint64 seenMs = 0;
};

class SteadyDetector : public QObject {
    Q_OBJECT
public:
    // A block is busy with this percentage of its pixels changed, quiet below QuietPercent.
    static constexpr int BusyPercent = 30;
    static constexpr int QuietPercent = 12;
    // Both blocks quiet this long end a passage.
    static constexpr qint64 HoldMs = 4000;
    // A block changed this long takes its new view as the empty track.
    static constexpr qint64 StuckMs = 120000;
    // Watching begins this long after the first frames, and only once the blocks are steady.
    static constexpr qint64 WarmUpMs = 2000;
    static constexpr qint64 LongestWarmUpMs = 30000;
    // No frame for this long is an outage: watching begins anew.
    static constexpr qint64 OutageMs = 3000;
    // A view replaced after StuckMs is kept this long, in case it comes back.
    static constexpr qint64 KeptMs = 30 * 60 * 1000;
    // While both blocks keep a view aside (a train stands on them), a passage waits this long
    // for those views to come back: then it was the standing train moving off.
    static constexpr qint64 DepartureWaitMs = 30000;
    // When the train's picture is taken: block 2 this much covered, or this long after.
    static constexpr int WellCovered = 90;
    static constexpr qint64 PictureDelayMs = 250;
    // Scores kept of one passage: four minutes of a camera's frames.
    static constexpr size_t MostScored = 4 * 60 * 30;
    // Frames of change that tell a train from a new light.
    static constexpr int MovingFrames = 3;
    static constexpr qint64 StillViewMs = 2000;
    // Fewer frames a second than this, and fast trains may slip through.
    static constexpr int FewestPerSecond = 5;

    explicit SteadyDetector(QObject* parent = nullptr);

    // Where to look; watching begins anew.
    void setLayout(const SteadyLayout& layout);
    const SteadyLayout& layout() const { return layout_; }
    // Begins anew, keeping what it has learnt of the empty track: a first look at it again.
    void restart();
    void feed(const capture::TapSample& sample);

    bool trainInView() const { return episode_.active; }
    bool watching() const { return started_ && !warming_; }
    // The last scores, or nothing when a block can't be measured.
    std::optional<int> score(int block) const { return blocks_[size_t(block)].score; }

signals:
    // Every frame looked at: each block's score, -1 where it couldn't be measured.
    void scored(qint64 ms, int block1, int block2);
    void trainInViewChanged(bool inView);
    // The train has reached block 2: the moment for its picture.
    void trainOnBlock2();
    void passage(const steady::Passage& passage);
    // Something to tell the user once.
    void notice(const QString& text);
    // What keeps it from watching well, while it lasts; empty once it is over.
    void problem(const QString& text);

private:
    struct Block {
        BlockBaseline baseline;
        std::optional<int> score;
        int busyRun = 0;
        bool busy = false;
        std::optional<qint64> aboveSince; // the first frame of the current busy run
        std::optional<qint64> aboveFrom;  // when what made it busy reached the block
        // The first frame with half the block changed since it was last quiet for a second: a
        // dark coach between lit windows may break the run that makes it busy.
        std::optional<qint64> risingSince;
        std::optional<qint64> risingFrom;
        std::optional<int> aloneBefore;     // the frame before's score from that frame alone
        std::optional<qint64> changedSince; // not quiet since
        std::optional<qint64> quietSince;
        std::optional<qint64> shiftedSince;
        std::optional<qint64> keptAt;
        std::optional<qint64> keptMatchSince;
    };
    struct Episode {
        bool active = false;
        qint64 startMs = 0;
        std::array<bool, 2> seen{};
        std::array<qint64, 2> firstMs{};
        std::array<qint64, 2> lastMs{};
        // When the front reached each block, and the first frame after its last busy one.
        std::array<qint64, 2> reachedMs{};
        std::array<std::optional<qint64>, 2> afterMs{};
        std::array<int, 2> firstScore{};
        bool departure = false;
        bool pictured = false;
        // Frames in which a covered block changed from the frame before.
        int moving = 0;
        qint64 frameMs = 0; // the time between the camera's frames as it began
        // Both blocks' scores at every frame of it (up to a bound): the same train passes one
        // block and then the other.
        std::vector<std::array<qint8, 2>> scores;
    };
    // Which block the train passed first, by the lag at which the blocks' scores match best:
    // +1 block 1, -1 block 2, 0 when they don't tell.
    static int lagOrder(const Episode& episode);
    // A train moves: the blocks saw it one after the other, or what covered them kept changing.
    bool moved(const Episode& episode) const;
    // Both blocks changed at once and stayed so this long without moving: a new view.
    bool stillView(qint64 ms);

    void startWarmUp(qint64 ms);
    void warmUp(const capture::TapSample& sample, const Light& light, qint64 dt);
    void watch(const capture::TapSample& sample, const Light& light, qint64 dt);
    void follow(Block& block, int index, const Region& region, qint64 ms, qint64 dt);
    // When what a block shows from this frame on reached it.
    qint64 reachedAt(const Block& block, qint64 ms, qint64 dt) const;
    void endEpisode(qint64 ms);
    void tellPending(qint64 ms);
    Direction directionOf() const;
    void noteRate(qint64 ms);
    void setProblem(const QString& text);

    SteadyLayout layout_;
    std::array<Block, 2> blocks_;
    SceneBaseline scene_;
    Episode episode_;
    std::optional<Passage> pending_;
    qint64 pendingSince_ = 0;
    bool started_ = false;
    bool warming_ = true;
    qint64 warmFrom_ = 0;
    std::optional<qint64> steadySince_;
    qint64 lastMs_ = 0;
    qint64 twoBackMs_ = 0; // the frame before the one before this
    capture::TapSample last_;
    std::deque<qint64> recent_;
    QString problem_;
    bool rateTold_ = false;
};

} // namespace steady

Q_DECLARE_METATYPE(steady::Passage)
