// How fast --replay reads an H.264 recording with steady detection: the demo scene at 30 frames
// a second, made with x264enc at 300 x 300 and at 1280 x 720, each replayed whole through the
// hidden window (decoding, the block tap, the detector, the scan ticks, the record and its
// pictures). Prints the median of the rounds:
//   replay_frames_per_second SIZE FRAMES_A_SECOND realtime TIMES_REAL_TIME
//   bench_replay [ROUNDS]
#include "replay/Replay.h"
#include "replay/DemoRecording.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int Seconds = 60, Rate = 30;

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    // At an IP camera's bit rates for those sizes (x264enc's default of 2 Mbit/s would be far
    // more than a camera spends on 300 x 300, and the decoder's time grows with the bits).
    for (const auto& [size, kbits] :
         {std::pair{QSize(300, 300), 600}, std::pair{QSize(1280, 720), 3000}}) {
        const QString video =
            QDir(dir.path())
                .filePath(QStringLiteral("demo-%1x%2.mp4").arg(size.width()).arg(size.height()));
        if (!replaytest::writeDemoVideo(video, Seconds, Rate, size, kbits)) {
            std::fprintf(stderr, "bench_replay: could not make %s\n", qPrintable(video));
            return 1;
        }
        // The demo's blocks, where the scaled scene has them.
        const auto at = [&](int x, int y) {
            return QPoint(x * size.width() / 320, y * size.height() / 240);
        };
        std::vector<double> perSecond;
        for (int round = 0; round < rounds; ++round) {
            replay::ReplayOptions options;
            options.recording = video;
            options.steady = true;
            options.blocks = std::array<QPoint, 2>{at(100, 125), at(140, 110)};
            options.dataDir = QDir(dir.path()).filePath(QStringLiteral("data-%1").arg(round));
            QElapsedTimer timer;
            timer.start();
            const replay::ReplayResult result = replay::run(options);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (!result.error.isEmpty() || result.rows.isEmpty()) {
                std::fprintf(stderr, "bench_replay: %s gave %lld rows %s\n", qPrintable(video),
                             qlonglong(result.rows.size()), qPrintable(result.error));
                return 1;
            }
            perSecond.push_back(double(result.frames) / seconds);
            std::fprintf(stderr, "%dx%d round %d: %lld frames, %lld rows, %.1f frames a second\n",
                         size.width(), size.height(), round + 1, qlonglong(result.frames),
                         qlonglong(result.rows.size()), perSecond.back());
        }
        std::sort(perSecond.begin(), perSecond.end());
        const double median = perSecond[perSecond.size() / 2];
        std::printf("replay_frames_per_second %dx%d %.1f realtime %.1f\n", size.width(),
                    size.height(), median, median / Rate);
    }
    return 0;
}
