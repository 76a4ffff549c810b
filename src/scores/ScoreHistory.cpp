/*
 * Keeps two rings of scores, one for scan ticks and one for steady detection's time bins, each
 * described by the index of its oldest entry and a count. Measures fill their own ring whatever
 * the steady flag says; the flag decides which ring a passage marks and whether a new bin is
 * announced. Marks go on the newest entry, so they have to follow the measure they belong to.
 */
#include "scores/ScoreHistory.h"

#include <algorithm>

namespace scores {

ScoreHistory::ScoreHistory(QObject* parent) : QObject(parent) {}

const Sample& ScoreHistory::at(int index) const {
    return ring_[size_t((first_ + index) % Capacity)];
}

Sample& ScoreHistory::startPoint() {
    // In a full ring that starts at 0, the start moves to 1 and the newest slot becomes (1 + 599)
    // % 600 = 0, the former oldest. It is reset below so that its old marks don't survive.
    if (count_ < Capacity)
        ++count_;
    else
        first_ = (first_ + 1) % Capacity;
    Sample& point = slot(count_ - 1);
    point = Sample{};
    return point;
}

void ScoreHistory::measured(int block, int score, int threshold) {
    Sample* point = count_ ? &slot(count_ - 1) : nullptr;
    // Block 1 at 40, then block 2 at 55 and again at 60, give two points: 40 with 55, and 60
    // alone.
    const bool sameTick =
        block == 2 && point && point->block1 != NotMeasured && point->block2 == NotMeasured;
    if (!sameTick)
        point = &startPoint();
    (block == 1 ? point->block1 : point->block2) = score;
    point->threshold = threshold;
    emit changed();
}

void ScoreHistory::markArmed() {
    if (!count_)
        return;
    slot(count_ - 1).armed = true;
    emit changed();
}

void ScoreHistory::markPassage() {
    if (steady_) {
        if (!steadyCount_)
            return;
        steadyRing_[size_t((steadyFirst_ + steadyCount_ - 1) % SteadyCapacity)].passage = true;
        emit changed();
        return;
    }
    if (!count_)
        return;
    slot(count_ - 1).passage = true;
    emit changed();
}

const SteadyPoint& ScoreHistory::steadyAt(int index) const {
    return steadyRing_[size_t((steadyFirst_ + index) % SteadyCapacity)];
}

void ScoreHistory::steadyMeasured(qint64 ms, int block1, int block2, int threshold) {
    if (steadyRing_.empty())
        steadyRing_.resize(SteadyCapacity);
    // Rounds down to the bin's start: 12345 becomes 12300.
    const qint64 bin = ms - ms % SteadyBinMs;
    SteadyPoint* point =
        steadyCount_ ? &steadyRing_[size_t((steadyFirst_ + steadyCount_ - 1) % SteadyCapacity)]
                     : nullptr;
    if (point && point->ms == bin) {
        // NotMeasured is -1, so a real score replaces it here.
        point->block1 = std::max(point->block1, block1);
        point->block2 = std::max(point->block2, block2);
        point->threshold = threshold;
        return;
    }
    if (steadyCount_ < SteadyCapacity)
        ++steadyCount_;
    else
        steadyFirst_ = (steadyFirst_ + 1) % SteadyCapacity;
    steadyRing_[size_t((steadyFirst_ + steadyCount_ - 1) % SteadyCapacity)] =
        SteadyPoint{bin, block1, block2, threshold, false};
    // Once a bin: an open graph follows ten times a second, not at every frame.
    if (steady_)
        emit changed();
}

void ScoreHistory::setSteady(bool on) {
    if (on == steady_)
        return;
    steady_ = on;
    emit changed();
}

} // namespace scores
