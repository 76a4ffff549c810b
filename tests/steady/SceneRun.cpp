/*
 * Plays a stretch of a demo world through a steady detector without any real camera, then scores
 * what came out against the world's own list of runs. The first half steps scene time, renders
 * just the pixels the detector's layout needs and feeds them in, while connected handlers gather
 * passages, picture requests and notices into the result. The second half works only from that
 * result and the runs' timings, so both must be given the same world, time range and blocks.
 */
#include "SceneRun.h"

#include "capture/BlockTap.h"

#include <QObject>

namespace steadytest {

using demo::Run;
using demo::World;

SceneRun run(const World& world, qint64 fromMs, qint64 toMs, Camera camera, QPoint block1,
             QPoint block2) {
    SceneRun result;
    steady::SteadyDetector detector;
    detector.setLayout(steady::layoutFor(block1, block2, QSize(320, 240)));
    // The handlers read this by reference while feed() is running, so it has to be set before each
    // feed for a passage or picture to carry the time of the frame that caused it.
    qint64 lastMs = 0;
    QObject::connect(&detector, &steady::SteadyDetector::passage, [&](const steady::Passage& p) {
        result.passages << Logged{lastMs, p};
    });
    QObject::connect(&detector, &steady::SteadyDetector::trainOnBlock2,
                     [&] { result.pictures << lastMs; });
    QObject::connect(&detector, &steady::SteadyDetector::notice,
                     [&](const QString& text) { result.notices << text; });
    QObject::connect(&detector, &steady::SteadyDetector::problem, [&](const QString& text) {
        if (!text.isEmpty())
            result.notices << text;
    });

    const capture::TapPlan plan(detector.layout().tap, QSize(320, 240));
    // Whole milliseconds, rounded down: 12 frames a second gives 83. The rate must lie between 1
    // and 1000, since the step has to be above zero for the loop to advance.
    const qint64 step = 1000 / camera.framesPerSecond;
    quint32 number = 0;
    for (qint64 ms = fromMs; ms < toMs; ms += step, ++number) {
        qint64 at = ms;
        // The offset depends on the frame number alone, so a run repeats exactly. With a jitter of
        // 15 the remainder is 0 to 30, which becomes -15 to 15.
        if (camera.jitterMs > 0)
            at += qint64(demo::mix(number * 7u + 3u) % quint32(2 * camera.jitterMs + 1)) -
                  camera.jitterMs;
        const World::Frame frame = world.frame(at, number);
        capture::TapSample sample;
        sample.ms = at;
        sample.number = number;
        plan.read(capture::eachRect([&frame](const QRect& rect, uint8_t* bgr) {
                      frame.renderRect(rect, bgr);
                      return true;
                  }),
                  sample);
        // A dropped frame still uses up its number and its time step, but is neither fed nor
        // counted.
        if (camera.fault && !camera.fault(sample))
            continue;
        lastMs = at;
        detector.feed(sample);
        ++result.frames;
    }
    return result;
}

namespace {

// The columns of a block, and when a run's train covers any of them.
struct Span {
    qint64 from, to;
};

// Taking the extremes over both edge columns makes this work for either direction of travel: the
// edge reached first and the edge left last swap when the train runs the other way.
Span coverOf(const Run& run, QPoint block) {
    const int left = block.x(), right = block.x() + steady::BlockSize - 1;
    const qint64 a = std::min(run.reachesMs(left), run.reachesMs(right));
    const qint64 b = std::max(run.leavesMs(left), run.leavesMs(right));
    return {a, b};
}

} // namespace

Verdict judge(const World& world, const SceneRun& result, qint64 fromMs, qint64 toMs, QPoint block1,
              QPoint block2) {
    Verdict v;
    v.logged = int(result.passages.size());
    QVector<bool> used(result.passages.size(), false);
    for (const Run& run : world.runs()) {
        const Span one = coverOf(run, block1), two = coverOf(run, block2);
        const qint64 first = std::min(one.from, two.from);
        const qint64 last = std::max(one.to, two.to);
        // Trains wholly inside the time run, with room for the detector to start and finish.
        if (first < fromMs + 5000 || last + steady::SteadyDetector::HoldMs + 3000 > toMs)
            continue;
        ++v.trains;
        QVector<int> hits;
        for (int i = 0; i < result.passages.size(); ++i)
            if (result.passages[i].ms >= first &&
                result.passages[i].ms <= last + steady::SteadyDetector::HoldMs + 3000)
                hits << i;
        // With several hits, all are marked as used, so the duplicates are reported once here and
        // not again as passages without a train.
        if (hits.size() != 1) {
            v.problems << QStringLiteral("train entering at %1 s logged %2 times")
                              .arg(run.enterMs / 1000.0)
                              .arg(hits.size());
            for (int i : hits)
                used[i] = true;
            continue;
        }
        used[hits[0]] = true;
        ++v.matched;
        const steady::Passage& p = result.passages[hits[0]].passage;
        // A train over the blocks from 10000 to 14000 ms and seen for 4200 gives 200.
        v.seenOffMs << p.seenMs - (last - first);
        // With block 2 to the right, a left-to-right train goes from one to two; if either the
        // blocks or the travel is reversed the answer flips, and if both are it stays.
        const steady::Direction expected = run.leftToRight == (block2.x() > block1.x())
                                               ? steady::Direction::OneToTwo
                                               : steady::Direction::TwoToOne;
        if (p.direction == expected)
            ++v.rightWay;
        else
            v.problems << QStringLiteral("train entering at %1 s went %2, logged \"%3\"")
                              .arg(run.enterMs / 1000.0)
                              .arg(directionName(expected), directionName(p.direction));
        bool pictured = false;
        for (qint64 at : result.pictures)
            if (at >= two.from && at <= two.to)
                pictured = true;
        if (pictured)
            ++v.pictures;
        else
            v.problems << QStringLiteral("train entering at %1 s: no picture while on block 2")
                              .arg(run.enterMs / 1000.0);
    }
    // Only trains judged above mark passages as used, so one logged for a train skipped near
    // either end of the stretch is listed here too.
    for (int i = 0; i < result.passages.size(); ++i)
        if (!used[i])
            v.problems << QStringLiteral("passage logged at %1 s with no train")
                              .arg(result.passages[i].ms / 1000.0);
    return v;
}

} // namespace steadytest
