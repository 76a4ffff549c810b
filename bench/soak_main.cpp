// bench_soak N: N scan cycles against the demo scene in one process. Prints
//   soak cycles=<N> trains=<t> logged=<l> rss_growth_kb=<k>
// and fails when a train went unlogged or was logged twice, a box opened, or the data directory
// was left holding anything but the timetable and the frame.
#include "reliability/Soak.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const long cycles = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (cycles <= 0) {
        std::fprintf(stderr, "usage: %s CYCLES\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("spoorwacht"));

    const soak::Figures f = soak::run(cycles);
    std::printf("soak cycles=%ld trains=%d logged=%d recorded=%d rss_growth_kb=%ld\n", f.cycles,
                f.trains, f.logged, f.recorded, f.rssGrowthKb);
    std::fflush(stdout);

    bool ok = f.logged == f.trains && f.recorded == f.logged && f.boxes.isEmpty();
    for (const QString& text : f.boxes)
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    const QStringList expected{QStringLiteral("passages.csv"), QStringLiteral("tijden.txt"),
                               QStringLiteral("train.bmp")};
    if (f.files != expected) {
        std::fprintf(stderr, "data directory holds: %s\n", qPrintable(f.files.join(u' ')));
        ok = false;
    }
    return ok ? 0 : 1;
}
