#include "steady/SteadyDetector.h"

#include <algorithm>
#include <cmath>

namespace steady {

const QString OneToTwo = QStringLiteral("1\u21922");
const QString TwoToOne = QStringLiteral("2\u21921");

namespace {

// How fast references follow: the empty track's blocks over about 15 seconds, the grid of the
// picture over 8, everything over a third of a second while watching begins.
constexpr double BlockFollowMs = 15000;
constexpr double PictureFollowMs = 8000;
constexpr double WarmFollowMs = 300;
// A block lined up a pixel or two off for this long, while quiet, takes its view as it is.
constexpr qint64 ShiftedMs = 1500;
// Frames this far apart are not compared for their noise.
constexpr qint64 NoiseGapMs = 500;

double weightFor(qint64 dt, double tauMs) {
    return 1.0 - std::exp(-double(std::max<qint64>(dt, 1)) / tauMs);
}

bool samePixels(const capture::TapSample& a, const capture::TapSample& b) {
    const auto same = [](const QVector<capture::TapPixel>& x, const QVector<capture::TapPixel>& y) {
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (x[i].r != y[i].r || x[i].g != y[i].g || x[i].b != y[i].b ||
                x[i].inside != y[i].inside)
                return false;
        return true;
    };
    return same(a.regions[0], b.regions[0]) && same(a.regions[1], b.regions[1]) &&
           same(a.points, b.points);
}

} // namespace

SteadyDetector::SteadyDetector(QObject* parent) : QObject(parent) {
    qRegisterMetaType<steady::Passage>();
}

void SteadyDetector::setLayout(const WatchLayout& layout) {
    const bool moved =
        layout.tap.regions != layout_.tap.regions || layout.picture != layout_.picture;
    layout_ = layout;
    picture_.setLayout(layout.gridCount, layout.along);
    if (moved)
        blocks_ = {};
    if (episode_.active) {
        episode_ = {};
        emit trainInViewChanged(false);
    }
    started_ = false;
}

void SteadyDetector::restart() {
    if (episode_.active) {
        episode_ = {};
        emit trainInViewChanged(false);
    }
    started_ = false;
}

void SteadyDetector::startWarmUp(qint64 ms) {
    warming_ = true;
    warmFrom_ = ms;
    steadySince_.reset();
    for (Block& b : blocks_) {
        b.busy = false;
        b.busyRun = 0;
        b.aboveSince.reset();
        b.risingSince.reset();
        b.changedSince.reset();
        b.quietSince.reset();
        b.shiftedSince.reset();
    }
}

void SteadyDetector::feed(const capture::TapSample& sample) {
    if (sample.regions[0].size() != AreaSize * AreaSize ||
        sample.regions[1].size() != AreaSize * AreaSize ||
        sample.points.size() != layout_.tap.points.size())
        return;
    if (started_) {
        // Frames that come twice, or out of order, tell nothing new.
        if (sample.ms <= lastMs_)
            return;
        // A camera repeats its last frame when it has nothing new (and a stream that comes
        // back may begin with the old picture): only a new frame counts, and a long run of old
        // ones is an outage.
        if (samePixels(sample, last_))
            return;
    }
    const qint64 dt = started_ ? sample.ms - lastMs_ : 0;
    if (!started_ || dt > OutageMs) {
        if (episode_.active)
            endEpisode(lastMs_);
        started_ = true;
        startWarmUp(sample.ms);
    }
    lastMs_ = sample.ms;
    noteRate(sample.ms);

    const Light light = picture_.hasReference() ? picture_.lightOf(sample.points) : Light{};
    if (warming_)
        warmUp(sample, light, dt);
    else
        watch(sample, light, dt);
    for (size_t i = 0; i < 2; ++i)
        blocks_[i].watch.remember(sample.regions[i]);
    last_ = sample;
}

void SteadyDetector::warmUp(const capture::TapSample& sample, const Light& light, qint64 dt) {
    const qint64 ms = sample.ms;
    if (!picture_.hasReference())
        picture_.adopt(sample.points, light);
    else
        picture_.look(sample.points, light, ms, weightFor(dt, WarmFollowMs));
    int unsteady = 0;
    QStringList outside;
    for (size_t i = 0; i < 2; ++i) {
        Block& b = blocks_[i];
        const Area& area = sample.regions[i];
        if (dt > 0 && dt < NoiseGapMs)
            b.watch.noteNoise(area);
        unsteady = std::max(unsteady, b.watch.unsteadiness(area));
        if (!b.watch.hasReference())
            b.watch.adopt(area, light);
        else
            b.watch.follow(area, light, weightFor(dt, WarmFollowMs));
        b.score = b.watch.measure(area, light, dt);
        if (!b.score)
            outside << QString::number(i + 1);
    }
    setProblem(outside.isEmpty()
                   ? QString()
                   : QStringLiteral("steady detection: block %1 lies outside the picture")
                         .arg(outside.join(QStringLiteral(" and "))));
    emit scored(ms, blocks_[0].score.value_or(-1), blocks_[1].score.value_or(-1));

    if (unsteady < BusyPercent) {
        if (!steadySince_)
            steadySince_ = ms;
    } else {
        steadySince_.reset();
    }
    const bool settled = ms - warmFrom_ >= WarmUpMs && steadySince_ && ms - *steadySince_ >= 1000;
    if (settled || ms - warmFrom_ >= LongestWarmUpMs) {
        warming_ = false;
        for (Block& b : blocks_)
            b.quietSince = ms;
    }
}

void SteadyDetector::follow(Block& b, int index, const Area& area, const Light& light, qint64 ms,
                            qint64 dt) {
    const int score = b.score.value_or(100);
    if (score < QuietPercent) {
        if (!b.quietSince)
            b.quietSince = ms;
        b.changedSince.reset();
        if (dt > 0 && dt < NoiseGapMs)
            b.watch.noteNoise(area);
        if (ms - *b.quietSince >= 500)
            b.watch.follow(area, light, weightFor(dt, BlockFollowMs));
        // Lined up a pixel or two off for a while: the camera has moved; its view as it is now
        // is the empty track.
        if (b.watch.shift() != QPoint()) {
            if (!b.shiftedSince)
                b.shiftedSince = ms;
            else if (ms - *b.shiftedSince >= ShiftedMs) {
                b.watch.adopt(area, light);
                b.shiftedSince.reset();
            }
        } else {
            b.shiftedSince.reset();
        }
        return;
    }
    b.quietSince.reset();
    b.shiftedSince.reset();
    if (!b.changedSince)
        b.changedSince = ms;
    // A view that came back after it was replaced: whatever stood on the block has left.
    if (b.watch.hasKept()) {
        const std::optional<int> kept = b.watch.measureKept(area, light);
        if (kept && *kept < QuietPercent) {
            if (!b.keptMatchSince)
                b.keptMatchSince = ms;
            else if (ms - *b.keptMatchSince >= 1000) {
                b.watch.restoreKept(area, light);
                b.keptAt.reset();
                b.keptMatchSince.reset();
                b.changedSince.reset();
                b.quietSince = ms;
                b.busy = false;
                b.busyRun = 0;
                if (episode_.active)
                    episode_.departure = true;
                pending_.reset();
                return;
            }
        } else {
            b.keptMatchSince.reset();
        }
    }
    // Changed for too long to be a train going by: a train that stands, a parked wagon,
    // snow that settled, a camera that moved. Its view now is the empty track.
    if (ms - *b.changedSince >= StuckMs) {
        b.watch.keepAside();
        b.keptAt = ms;
        b.keptMatchSince.reset();
        b.watch.adopt(area, light);
        b.changedSince.reset();
        b.quietSince = ms;
        b.busy = false;
        b.busyRun = 0;
        emit notice(QStringLiteral("steady detection: block %1 looked different for %2 minutes; "
                                   "that view is now its empty track")
                        .arg(index + 1)
                        .arg(StuckMs / 60000));
    }
}

void SteadyDetector::watch(const capture::TapSample& sample, const Light& light, qint64 dt) {
    const qint64 ms = sample.ms;
    tellPending(ms);
    for (size_t i = 0; i < 2; ++i)
        blocks_[i].score = blocks_[i].watch.measure(sample.regions[i], light, dt);
    if (picture_.look(sample.points, light, ms, weightFor(dt, PictureFollowMs))) {
        // Lights, exposure, night vision: no train changes the whole picture at once.
        emit notice(QStringLiteral("steady detection: the whole picture changed at once; "
                                   "watching begins anew"));
        if (episode_.active && ms - episode_.startMs < 1000) {
            episode_ = {};
            emit trainInViewChanged(false);
        }
        startWarmUp(ms);
        emit scored(ms, blocks_[0].score.value_or(-1), blocks_[1].score.value_or(-1));
        return;
    }

    QStringList outside;
    for (size_t i = 0; i < 2; ++i) {
        Block& b = blocks_[i];
        const Area& area = sample.regions[i];
        if (!b.score)
            outside << QString::number(i + 1);
        const bool above = b.score && *b.score >= BusyPercent;
        if (b.score && *b.score >= 50 && !b.risingSince)
            b.risingSince = ms;
        else if (!above && b.quietSince && ms - *b.quietSince >= 1000)
            b.risingSince.reset();
        if (above) {
            if (!b.aboveSince)
                b.aboveSince = ms;
            ++b.busyRun;
        } else {
            b.aboveSince.reset();
            b.busyRun = 0;
        }
        // One frame could be a flake or a drop; two in a row, or one of a slow camera, is not.
        b.busy = above && (b.busyRun >= 2 || dt >= 200);
        if (b.keptAt && ms - *b.keptAt > KeptMs) {
            b.watch.dropKept();
            b.keptAt.reset();
        }
        follow(b, int(i), area, light, ms, dt);
    }
    setProblem(outside.isEmpty()
                   ? QString()
                   : QStringLiteral("steady detection: block %1 lies outside the picture")
                         .arg(outside.join(QStringLiteral(" and "))));
    emit scored(ms, blocks_[0].score.value_or(-1), blocks_[1].score.value_or(-1));

    const bool anyBusy = blocks_[0].busy || blocks_[1].busy;
    if (anyBusy && !episode_.active) {
        episode_ = {};
        episode_.active = true;
        episode_.startMs = ms;
        emit trainInViewChanged(true);
    }
    if (!episode_.active)
        return;
    for (size_t i = 0; i < 2; ++i) {
        Block& b = blocks_[i];
        if (!b.busy)
            continue;
        if (!episode_.seen[i]) {
            episode_.seen[i] = true;
            const qint64 run = b.aboveSince.value_or(ms);
            episode_.firstMs[i] =
                b.risingSince && run - *b.risingSince <= 2000 ? *b.risingSince : run;
            episode_.firstScore[i] = b.score.value_or(0);
            if (i == 1)
                emit trainOnBlock2();
        }
        episode_.lastMs[i] = ms;
    }
    qint64 lastBusy = 0;
    for (size_t i = 0; i < 2; ++i)
        if (episode_.seen[i])
            lastBusy = std::max(lastBusy, episode_.lastMs[i]);
    if (!anyBusy && ms - lastBusy >= HoldMs)
        endEpisode(ms);
}

QString SteadyDetector::directionOf() const {
    const qint64 gap = episode_.firstMs[1] - episode_.firstMs[0];
    // The blocks' own order, when they saw the train in different frames.
    if (gap != 0)
        return gap > 0 ? OneToTwo : TwoToOne;
    // In the same frame (a fast train, a slow camera): the way its front moved along the line.
    const int along = picture_.direction(episode_.startMs);
    if (along != 0)
        return along > 0 ? OneToTwo : TwoToOne;
    // Both in the same frame: the one it covered more of was reached first.
    if (episode_.firstScore[0] != episode_.firstScore[1])
        return episode_.firstScore[0] > episode_.firstScore[1] ? OneToTwo : TwoToOne;
    return {};
}

void SteadyDetector::tellPending(qint64 ms) {
    if (pending_ && ms - pendingSince_ >= DepartureWaitMs) {
        const Passage p = *pending_;
        pending_.reset();
        emit passage(p);
    }
}

void SteadyDetector::endEpisode(qint64 ms) {
    const Episode ended = episode_;
    if (ended.seen[0] && ended.seen[1] && !ended.departure) {
        Passage p;
        p.direction = directionOf();
        p.firstMs = ended.firstMs;
        p.lastMs = ended.lastMs;
        p.seenMs = std::max(ended.lastMs[0], ended.lastMs[1]) -
                   std::min(ended.firstMs[0], ended.firstMs[1]);
        episode_ = {};
        emit trainInViewChanged(false);
        const auto standing = [&](const Block& b) {
            return b.watch.hasKept() && b.keptAt && *b.keptAt < ended.startMs;
        };
        if (standing(blocks_[0]) && standing(blocks_[1])) {
            // Both blocks took a standing train for their empty track before this began: the
            // train moving off, most likely, told only if the empty track doesn't come back.
            pending_ = p;
            pendingSince_ = ms;
            return;
        }
        emit passage(p);
        return;
    }
    episode_ = {};
    emit trainInViewChanged(false);
}

void SteadyDetector::noteRate(qint64 ms) {
    recent_.push_back(ms);
    while (!recent_.empty() && recent_.front() < ms - 10000)
        recent_.pop_front();
    // Judged over ten seconds of frames, after watching has gone on that long.
    if (ms - warmFrom_ < 10000)
        return;
    const int perSecond = int(recent_.size()) / 10;
    const bool few = perSecond < FewestPerSecond;
    if (few && !rateTold_) {
        rateTold_ = true;
        emit notice(QStringLiteral("steady detection: %1 frames a second from the camera; a fast "
                                   "train may slip through")
                        .arg(recent_.size() / 10.0, 0, 'g', 2));
    } else if (!few) {
        rateTold_ = false;
    }
}

void SteadyDetector::setProblem(const QString& text) {
    if (text == problem_)
        return;
    problem_ = text;
    emit problem(text);
}

} // namespace steady
