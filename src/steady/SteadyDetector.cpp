#include "steady/SteadyDetector.h"

#include <algorithm>
#include <cmath>

namespace steady {

namespace {

// How fast references follow: the empty track's blocks over about 15 seconds, the points along
// the line over 8, everything over a third of a second while watching begins.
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

void SteadyDetector::setLayout(const SteadyLayout& layout) {
    const bool moved =
        layout.tap.regions != layout_.tap.regions || layout.picture != layout_.picture;
    layout_ = layout;
    scene_.setLayout(layout.along);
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
        b.aboveFrom.reset();
        b.risingSince.reset();
        b.risingFrom.reset();
        b.changedSince.reset();
        b.quietSince.reset();
        b.shiftedSince.reset();
    }
}

void SteadyDetector::feed(const capture::TapSample& sample) {
    if (sample.regions[0].size() != RegionSize * RegionSize ||
        sample.regions[1].size() != RegionSize * RegionSize ||
        sample.points.size() != layout_.tap.points.size())
        return;
    if (started_) {
        // Frames that come twice, or out of order, tell nothing new.
        if (sample.ms <= lastMs_)
            return;
        // The same pixels again: a camera with nothing new, or a still scene (a compressed
        // stream copies what did not change). Nothing is seen, but time passes, and a train
        // that has left is let go. After a gap, a stream that came back with its old picture:
        // only a new frame counts then, and the gap is an outage.
        if (samePixels(sample, last_)) {
            if (sample.ms - lastMs_ > OutageMs)
                return;
            lastMs_ = sample.ms;
            noteRate(sample.ms);
            tellPending(sample.ms);
            qint64 lastBusy = 0;
            for (size_t i = 0; i < 2; ++i)
                if (episode_.seen[i])
                    lastBusy = std::max(lastBusy, episode_.lastMs[i]);
            if (episode_.active && !blocks_[0].busy && !blocks_[1].busy &&
                sample.ms - lastBusy >= HoldMs)
                endEpisode(sample.ms);
            return;
        }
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

    // Each block is judged against its own brightness; the scene's light only steers the points
    // along the line that tell which way a change spread.
    const Light light = scene_.hasReference() ? scene_.lightOf(sample.points) : Light{};
    if (warming_)
        warmUp(sample, light, dt);
    else
        watch(sample, light, dt);
    for (size_t i = 0; i < 2; ++i)
        blocks_[i].baseline.remember(sample.regions[i]);
    last_ = sample;
    twoBackMs_ = sample.ms - dt; // for the next frame
}

void SteadyDetector::warmUp(const capture::TapSample& sample, const Light& light, qint64 dt) {
    const qint64 ms = sample.ms;
    if (!scene_.hasReference())
        scene_.adopt(sample.points, light);
    else
        scene_.look(sample.points, light, ms, weightFor(dt, WarmFollowMs));
    int unsteady = 0;
    QStringList outside;
    for (size_t i = 0; i < 2; ++i) {
        Block& b = blocks_[i];
        const Region& region = sample.regions[i];
        if (dt > 0 && dt < NoiseGapMs)
            b.baseline.noteNoise(region);
        unsteady = std::max(unsteady, b.baseline.unsteadiness(region));
        if (!b.baseline.hasReference())
            b.baseline.adopt(region, Light{});
        else
            b.baseline.follow(region, Light{}, weightFor(dt, WarmFollowMs));
        b.score = b.baseline.measure(region, Light{}, dt);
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

void SteadyDetector::follow(Block& b, int index, const Region& region, qint64 ms, qint64 dt) {
    const int score = b.score.value_or(100);
    if (score < QuietPercent) {
        if (!b.quietSince)
            b.quietSince = ms;
        b.changedSince.reset();
        // The camera's noise is learnt on the empty track alone: two quiet frames in a row, no
        // train in view (the dark body between lit windows is quiet, its steps are not noise).
        if (dt > 0 && dt < NoiseGapMs && !episode_.active && *b.quietSince < ms)
            b.baseline.noteNoise(region);
        if (ms - *b.quietSince >= 500)
            b.baseline.follow(region, Light{}, weightFor(dt, BlockFollowMs));
        // Lined up a pixel or two off for a while: the camera has moved; its view as it is now
        // is the empty track.
        if (b.baseline.shift() != QPoint()) {
            if (!b.shiftedSince)
                b.shiftedSince = ms;
            else if (ms - *b.shiftedSince >= ShiftedMs) {
                b.baseline.adopt(region, Light{});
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
    if (b.baseline.hasKept()) {
        const std::optional<int> kept = b.baseline.measureKept(region, Light{});
        if (kept && *kept < QuietPercent) {
            if (!b.keptMatchSince)
                b.keptMatchSince = ms;
            else if (ms - *b.keptMatchSince >= 1000) {
                b.baseline.restoreKept(region, Light{});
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
        b.baseline.keepAside();
        b.keptAt = ms;
        b.keptMatchSince.reset();
        b.baseline.adopt(region, Light{});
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
    for (size_t i = 0; i < 2; ++i) {
        Block& b = blocks_[i];
        b.aloneBefore = b.baseline.alone();
        b.score = b.baseline.measure(sample.regions[i], Light{}, dt);
    }
    scene_.look(sample.points, light, ms, weightFor(dt, PictureFollowMs));

    QStringList outside;
    for (size_t i = 0; i < 2; ++i) {
        Block& b = blocks_[i];
        const Region& region = sample.regions[i];
        if (!b.score)
            outside << QString::number(i + 1);
        const bool above = b.score && *b.score >= BusyPercent;
        if (b.score && *b.score >= 50 && !b.risingSince) {
            b.risingSince = ms;
            b.risingFrom = reachedAt(b, ms, dt);
        } else if (!above && b.quietSince && ms - *b.quietSince >= 1000) {
            b.risingSince.reset();
            b.risingFrom.reset();
        }
        if (above) {
            if (!b.aboveSince) {
                b.aboveSince = ms;
                b.aboveFrom = reachedAt(b, ms, dt);
            }
            ++b.busyRun;
        } else {
            b.aboveSince.reset();
            b.aboveFrom.reset();
            b.busyRun = 0;
        }
        // One frame could be a flake or a drop; two in a row, or one of a slow camera, is not.
        b.busy = above && (b.busyRun >= 2 || dt >= 200);
        if (b.keptAt && ms - *b.keptAt > KeptMs) {
            b.baseline.dropKept();
            b.keptAt.reset();
        }
        follow(b, int(i), region, ms, dt);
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
        episode_.frameMs = dt;
        emit trainInViewChanged(true);
    }
    if (!episode_.active)
        return;
    if (episode_.scores.size() < MostScored)
        episode_.scores.push_back(
            {qint8(blocks_[0].score.value_or(0)), qint8(blocks_[1].score.value_or(0))});
    for (size_t i = 0; i < 2; ++i) {
        Block& b = blocks_[i];
        if (!b.busy) {
            // The tail left between its last busy frame and this one.
            if (episode_.seen[i] && !episode_.afterMs[i])
                episode_.afterMs[i] = ms;
            continue;
        }
        if (!episode_.seen[i]) {
            episode_.seen[i] = true;
            const qint64 run = b.aboveSince.value_or(ms);
            const bool rose = b.risingSince && run - *b.risingSince <= 2000;
            episode_.firstMs[i] = rose ? *b.risingSince : run;
            episode_.reachedMs[i] = (rose ? b.risingFrom : b.aboveFrom).value_or(ms);
            episode_.firstScore[i] = b.score.value_or(0);
        }
        episode_.lastMs[i] = ms;
        episode_.afterMs[i].reset();
        // What passes a block changes it from frame to frame; a new light on an empty track
        // changes it once.
        if (ms > episode_.firstMs[i] && b.baseline.movement(sample.regions[i]) >= BusyPercent)
            ++episode_.moving;
    }
    if (stillView(ms))
        return;
    // The train's picture once it covers block 2 well, not at the glow its headlight throws
    // ahead of it: most of the block changed, or a moment after it was first covered (or its
    // cover ended sooner).
    if (episode_.seen[1] && !episode_.pictured) {
        const Block& two = blocks_[1];
        if (!two.busy || two.score.value_or(0) >= WellCovered ||
            ms - two.aboveSince.value_or(ms) >= PictureDelayMs) {
            episode_.pictured = true;
            emit trainOnBlock2();
        }
    }
    qint64 lastBusy = 0;
    for (size_t i = 0; i < 2; ++i)
        if (episode_.seen[i])
            lastBusy = std::max(lastBusy, episode_.lastMs[i]);
    if (!anyBusy && ms - lastBusy >= HoldMs)
        endEpisode(ms);
}

qint64 SteadyDetector::reachedAt(const Block& b, qint64 ms, qint64 dt) const {
    if (dt <= 0)
        return ms;
    // Halfway between the frame before, which didn't show it, and this one. A pixel counts only
    // once a second frame shows it changed too, so the frame before may be the first that did:
    // then halfway between that one and the one before it.
    const qint64 before = ms - dt;
    if (dt <= BlockBaseline::PersistMs && b.aloneBefore && *b.aloneBefore >= BusyPercent)
        return before - std::clamp<qint64>(before - twoBackMs_, 0, dt) / 2;
    return before + dt / 2;
}

int SteadyDetector::lagOrder(const Episode& e) {
    const auto& s = e.scores;
    const int n = int(s.size());
    if (n < 4)
        return 0;
    std::array<double, 2> mean{};
    for (const auto& v : s)
        for (size_t k = 0; k < 2; ++k)
            mean[k] += v[k] / double(n);
    const auto matchAt = [&](int lag) {
        double sum = 0;
        int count = 0;
        for (int t = std::max(0, -lag); t < n && t + lag < n; ++t) {
            sum += (s[size_t(t)][0] - mean[0]) * (s[size_t(t + lag)][1] - mean[1]);
            ++count;
        }
        return count > 0 ? sum / count : 0.0;
    };
    // Lags up to half the time in view: the train's way from one block to the other.
    int best = 0;
    double bestMatch = matchAt(0);
    for (int lag = 1; lag <= n / 2; ++lag)
        for (int signedLag : {lag, -lag}) {
            const double m = matchAt(signedLag);
            if (m > bestMatch) {
                bestMatch = m;
                best = signedLag;
            }
        }
    return best > 0 ? 1 : best < 0 ? -1 : 0;
}

Direction SteadyDetector::directionOf() const {
    using enum Direction;
    // What covered block 1 came to block 2 later, or the other way: the whole passage tells,
    // and a headlight's glow ahead of the train or a tail lamp's behind it can't turn it round.
    if (const int order = lagOrder(episode_))
        return order > 0 ? OneToTwo : TwoToOne;
    const qint64 gap = episode_.firstMs[1] - episode_.firstMs[0];
    // The blocks' own order, when they saw the train in different frames.
    if (gap != 0)
        return gap > 0 ? OneToTwo : TwoToOne;
    // The tail leaves the block it reached first first.
    const qint64 tail = episode_.lastMs[1] - episode_.lastMs[0];
    if (tail != 0)
        return tail > 0 ? OneToTwo : TwoToOne;
    // In the same frame (a fast train, a slow camera): the way its front moved along the line.
    const int along = scene_.direction(episode_.startMs);
    if (along != 0)
        return along > 0 ? OneToTwo : TwoToOne;
    // Both in the same frame: the one it covered more of was reached first.
    if (episode_.firstScore[0] != episode_.firstScore[1])
        return episode_.firstScore[0] > episode_.firstScore[1] ? OneToTwo : TwoToOne;
    return Unknown;
}

void SteadyDetector::tellPending(qint64 ms) {
    if (pending_ && ms - pendingSince_ >= DepartureWaitMs) {
        const Passage p = *pending_;
        pending_.reset();
        emit passage(p);
    }
}

bool SteadyDetector::moved(const Episode& e) const {
    // A light reaches both blocks in one frame, or the next; a train's front, tail or body
    // passes them one after the other, and what covers a block changes as it goes by.
    const qint64 frame = std::max<qint64>(e.frameMs, 1);
    const qint64 front = e.firstMs[1] - e.firstMs[0], tail = e.lastMs[1] - e.lastMs[0];
    const bool frontAndTail =
        std::abs(front) * 2 >= frame && std::abs(tail) * 2 >= frame && (front > 0) == (tail > 0);
    return e.moving >= MovingFrames || frontAndTail || scene_.direction(e.startMs) != 0;
}

bool SteadyDetector::stillView(qint64 ms) {
    // Both blocks changed in the same frame and have stayed as they became: light, not a train.
    const qint64 frames = 2 * std::max<qint64>(episode_.frameMs, 1);
    if (!episode_.seen[0] || !episode_.seen[1] || moved(episode_) ||
        std::abs(episode_.firstMs[1] - episode_.firstMs[0]) >= frames ||
        ms - episode_.startMs < StillViewMs || !blocks_[0].busy || !blocks_[1].busy)
        return false;
    emit notice(QStringLiteral("steady detection: the whole picture changed at once; "
                               "watching begins anew"));
    episode_ = {};
    emit trainInViewChanged(false);
    startWarmUp(ms);
    return true;
}

void SteadyDetector::endEpisode(qint64 ms) {
    const Episode ended = episode_;
    if (ended.seen[0] && ended.seen[1] && !ended.departure && moved(ended)) {
        Passage p;
        p.direction = directionOf();
        p.firstMs = ended.reachedMs;
        for (size_t i = 0; i < 2; ++i)
            p.lastMs[i] =
                ended.afterMs[i] ? (ended.lastMs[i] + *ended.afterMs[i]) / 2 : ended.lastMs[i];
        p.seenMs = std::max(p.lastMs[0], p.lastMs[1]) - std::min(p.firstMs[0], p.firstMs[1]);
        episode_ = {};
        emit trainInViewChanged(false);
        const auto standing = [&](const Block& b) {
            return b.baseline.hasKept() && b.keptAt && *b.keptAt < ended.startMs;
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
