#include "scores/ScoreHistory.h"

namespace scores {

ScoreHistory::ScoreHistory(QObject* parent) : QObject(parent) {}

const Sample& ScoreHistory::at(int index) const {
    return ring_[size_t((first_ + index) % Capacity)];
}

Sample& ScoreHistory::startPoint() {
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
    if (!count_)
        return;
    slot(count_ - 1).passage = true;
    emit changed();
}

} // namespace scores
