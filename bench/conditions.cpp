// Both detectors against every condition of the demo at every pace: how many trains crossed both
// blocks, how many each detector logged, how many it logged exactly once (and, for steady
// detection, the right way round), and how many of its pictures show the train on block 2.
// The detector of the scan ticks runs in the real window once a second, as the program runs it;
// steady detection as tests/steady runs it, on 25 frames a second unless told otherwise.
//   bench_conditions [SECONDS [FRAMES_A_SECOND [steady]]]
// SECONDS is the stretch of each scene (default: up to its third train); "steady" leaves the scan
// ticks' detector out (its columns read 0), for long stretches. With
// SPOORWACHT_BENCH_VERBOSE set, what steady detection got wrong goes to stderr, one line each.
#include "app/Unit1.h"
#include "capture/CaptureWindow.h"
#include "demo/DemoConditions.h"
#include "detect/DetectionState.h"
#include "platform/Boxes.h"
#include "platform/Paths.h"
#include "steady/SceneRun.h"
#include "support/TestClock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <memory>

namespace {

using demo::Conditions;
using demo::Run;
using demo::World;

struct Counts {
    int logged = 0;   // lines or passages logged
    int once = 0;     // trains logged exactly once
    int rightWay = 0; // of those, the right way round
    int pictures = 0; // of those, with a picture of the train on block 2
    int extra = 0;    // logged with no train
};

// When a run's train covers any column of a block.
bool covers(const Run& run, int left, qint64 ms) {
    const qint64 from = std::min(run.reachesMs(left), run.reachesMs(left + 10));
    const qint64 to = std::max(run.leavesMs(left), run.leavesMs(left + 10));
    return ms >= from && ms <= to;
}

// The trains wholly inside the stretch.
QVector<const Run*> trainsIn(const World& world, qint64 toMs) {
    QVector<const Run*> trains;
    for (const Run& run : world.runs())
        if (run.reachesMs(100) >= 5000 && run.leavesMs(150) + 8000 <= toMs)
            trains << &run;
    return trains;
}

qint64 stretchOf(const World& world, qint64 seconds) {
    if (seconds > 0)
        return seconds * 1000;
    if (world.runs().isEmpty())
        return 600000;
    return world.runs()[std::min<int>(2, int(world.runs().size()) - 1)].clearMs + 15000;
}

// The scan ticks' detector, in the window: every log line and the moment of each picture.
Counts scanTicks(const World& world, const Conditions& conditions, qint64 toMs) {
    QTemporaryDir dir;
    platform::setDataDir(dir.path());
    const platform::BoxHandler boxes =
        platform::setBoxHandler([](platform::BoxKind, const QString&, const QString&) {});
    testsupport::TestClock clock(QDateTime(QDate(2026, 6, 15), QTime(6, 0, 0)));
    capture::setDriverSource(demo::sourceFor(conditions));
    detect::resetState();
    auto form = std::make_unique<TForm1>();
    form->Timer1->stop();
    form->Timer2->stop();
    const QDateTime origin = clock.now();
    QVector<qint64> lines;
    qint64 pictureAt = -1;
    QVector<qint64> pictures;
    QObject::connect(form.get(), &TForm1::armed, [&] { pictureAt = origin.msecsTo(clock.now()); });
    QObject::connect(form.get(), &TForm1::trainInBlock2,
                     [&] { pictureAt = origin.msecsTo(clock.now()); });
    QObject::connect(form.get(), &TForm1::passage, [&] {
        lines << origin.msecsTo(clock.now());
        pictures << pictureAt;
        pictureAt = -1;
    });
    form->CheckBox3->setChecked(true);
    while (origin.msecsTo(clock.now()) < toMs) {
        clock.advance(1);
        form->clockTick();
        form->scanTick();
        QCoreApplication::processEvents();
    }
    form.reset();
    platform::setBoxHandler(boxes);
    platform::setDataDir(QString());

    Counts c;
    c.logged = int(lines.size());
    QVector<bool> used(lines.size(), false);
    for (const Run* run : trainsIn(world, toMs)) {
        QVector<int> hits;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i] >= run->reachesMs(100) && lines[i] <= run->leavesMs(150) + 8000)
                hits << i;
        for (int i : hits)
            used[i] = true;
        if (hits.size() != 1)
            continue;
        ++c.once;
        c.pictures += pictures[hits[0]] >= 0 && covers(*run, blok2x, pictures[hits[0]]) ? 1 : 0;
    }
    c.extra = int(std::count(used.begin(), used.end(), false));
    return c;
}

int framesPerSecond = 25;

Counts steadyDetection(const World& world, qint64 toMs) {
    steadytest::Camera camera;
    camera.framesPerSecond = framesPerSecond;
    const steadytest::SceneRun result = steadytest::run(world, 0, toMs, camera);
    const steadytest::Verdict v = steadytest::judge(world, result, 0, toMs);
    Counts c;
    c.logged = v.logged;
    c.once = v.matched;
    c.rightWay = v.rightWay;
    c.pictures = v.pictures;
    for (const QString& problem : v.problems) {
        if (qEnvironmentVariableIsSet("SPOORWACHT_BENCH_VERBOSE"))
            std::fprintf(stderr, "%s\n", qPrintable(problem));
        c.extra += problem.contains(QLatin1String("no train")) ? 1 : 0;
    }
    return c;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const qint64 seconds = argc > 1 ? QByteArray(argv[1]).toLongLong() : 0;
    if (argc > 2)
        framesPerSecond = QByteArray(argv[2]).toInt();
    const bool steadyOnly = argc > 3 && QByteArray(argv[3]) == "steady";
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("spoorwacht"));
    std::printf("| condition | pace | trains | scan ticks: logged | once | pictures | extra "
                "| steady: logged | once | right way | pictures | extra |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (demo::Condition condition : demo::allConditions())
        for (demo::Pace pace : demo::allPaces()) {
            if (condition == demo::Condition::Lights && pace != demo::Pace::Real)
                continue;
            const Conditions c{condition, pace};
            const World world(c);
            const qint64 toMs = stretchOf(world, seconds);
            const int trains = int(trainsIn(world, toMs).size());
            const Counts ticks = steadyOnly ? Counts{} : scanTicks(world, c, toMs);
            const Counts steady = steadyDetection(world, toMs);
            std::printf("| %s | %s | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d |\n",
                        qPrintable(demo::conditionName(condition)),
                        qPrintable(demo::paceName(pace)), trains, ticks.logged, ticks.once,
                        ticks.pictures, ticks.extra, steady.logged, steady.once, steady.rightWay,
                        steady.pictures, steady.extra);
            std::fflush(stdout);
        }
    return 0;
}
