#pragma once
// The block scores of the last 600 scan ticks, kept whether the graph is open or not.
#include <QObject>
#include <array>
#include <vector>

namespace scores {

constexpr int Capacity = 600;
constexpr int NotMeasured = -1;

// What one tick measured: each block's score in percent (NotMeasured when the tick did not
// measure that block), the threshold then in force, and what the detector did.
struct Sample {
    int block1 = NotMeasured;
    int block2 = NotMeasured;
    int threshold = 0;
    bool armed = false;   // block 2 was armed
    bool passage = false; // a passage was logged
};

// Steady detection's scores come with every frame: kept in bins of a tenth of a second (each
// block's highest score in it), ten minutes of them.
constexpr int SteadyCapacity = 6000;
constexpr qint64 SteadyBinMs = 100;

struct SteadyPoint {
    qint64 ms = 0; // the bin's start, on the clock of the frames
    int block1 = NotMeasured;
    int block2 = NotMeasured;
    int threshold = 0;
    bool passage = false;
};

// A fixed ring: the 601st tick takes the place of the first; nothing grows.
class ScoreHistory : public QObject {
    Q_OBJECT
public:
    explicit ScoreHistory(QObject* parent = nullptr);

    // A block measure's score. A tick measures block 1, block 2, or block 1 and then block 2
    // (the tick that arms block 2): a block-1 score starts a new point, and so does a block-2
    // score unless the point holds block 1's alone.
    void measured(int block, int score, int threshold);
    void markArmed();
    void markPassage();

    int size() const { return count_; }
    // 0 is the oldest point kept, size() - 1 the newest.
    const Sample& at(int index) const;
    const Sample* newest() const { return count_ ? &at(count_ - 1) : nullptr; }

    // Steady detection's scores of a frame; markPassage() marks the newest bin while steady
    // detection is on.
    void steadyMeasured(qint64 ms, int block1, int block2, int threshold);
    // Which scores the graph shows: steady detection's or the scan ticks'.
    void setSteady(bool on);
    bool steady() const { return steady_; }
    int steadySize() const { return steadyCount_; }
    const SteadyPoint& steadyAt(int index) const;
    const SteadyPoint* steadyNewest() const {
        return steadyCount_ ? &steadyAt(steadyCount_ - 1) : nullptr;
    }

signals:
    // A point was added or marked.
    void changed();

private:
    Sample& slot(int index) { return ring_[size_t((first_ + index) % Capacity)]; }
    Sample& startPoint();

    std::array<Sample, Capacity> ring_{};
    int first_ = 0;
    int count_ = 0;
    bool steady_ = false;
    // Made when steady detection first measures.
    std::vector<SteadyPoint> steadyRing_;
    int steadyFirst_ = 0;
    int steadyCount_ = 0;
};
} // namespace scores
