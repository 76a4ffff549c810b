// What stitching a passing train costs: one frame's band matched and added, at a small camera's
// band and an HD camera's, and a whole passage of ten seconds at 30 frames a second, its picture
// made at the end. A train is in view for a few minutes of the day; the rest costs nothing.
#include "BenchMain.h"

#include "stitch/TrainStitcher.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int FramesPerSecond = 30, PixelsPerFrame = 30;

// A band of width w, a third of it high, with a train of random texture that has come front
// pixels in from the left over a textured track.
class MovingTrain {
public:
    explicit MovingTrain(int width)
        : width_(width), height_(width * 3 / 10), train_(size_t(width) * 40), track_(width) {
        std::mt19937 random(7);
        for (auto& v : train_)
            v = uchar(random());
        for (auto& v : track_)
            v = uchar(60 + random() % 40);
    }
    QImage band(int front) const {
        QImage image(width_, height_, QImage::Format_RGB888);
        for (int y = 0; y < height_; ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < width_; ++x) {
                const int u = front - x;
                const uchar v = u >= 0 && u < int(train_.size())
                                    ? train_[size_t(u + y / 8) % train_.size()]
                                    : track_[size_t(x)];
                line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = v;
            }
        }
        return image;
    }

private:
    int width_, height_;
    std::vector<uchar> train_, track_;
};

void BM_StitchFrame(benchmark::State& state) {
    const MovingTrain train(int(state.range(0)));
    // Frames prepared beforehand: only the stitcher's work is timed.
    std::vector<QImage> bands;
    for (int i = 0; i < 64; ++i)
        bands.push_back(train.band(int(state.range(0)) / 2 + i * PixelsPerFrame));
    stitch::TrainStitcher stitcher;
    qint64 ms = 0;
    size_t i = 0;
    for (auto _ : state) {
        stitcher.feed(bands[i % bands.size()], ms);
        ms += 1000 / FramesPerSecond;
        if (++i % bands.size() == 0) {
            state.PauseTiming();
            stitcher.clear();
            state.ResumeTiming();
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + " x " +
                   std::to_string(state.range(0) * 3 / 10));
}
BENCHMARK(BM_StitchFrame)->Arg(320)->Arg(1280)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void BM_StitchPassage(benchmark::State& state) {
    const MovingTrain train(int(state.range(0)));
    constexpr int Frames = 10 * FramesPerSecond;
    std::vector<QImage> bands;
    for (int i = 0; i < Frames; ++i)
        bands.push_back(train.band(i * PixelsPerFrame));
    for (auto _ : state) {
        stitch::TrainStitcher stitcher;
        for (int i = 0; i < Frames; ++i)
            stitcher.feed(bands[size_t(i)], qint64(i) * 1000 / FramesPerSecond);
        benchmark::DoNotOptimize(stitcher.finish());
    }
}
BENCHMARK(BM_StitchPassage)
    ->Arg(1280)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, [] {},
        [](const bench::Medians& m, std::ostream& out) {
            for (const char* name :
                 {"BM_StitchFrame/320", "BM_StitchFrame/1280", "BM_StitchPassage/1280"})
                if (!m.count(name))
                    return false;
            out << "stitch_frame_us 320 " << m.at("BM_StitchFrame/320:cpu") << " 1280 "
                << m.at("BM_StitchFrame/1280:cpu") << "\n";
            out << "stitch_passage_ms 1280 " << m.at("BM_StitchPassage/1280:cpu") << "\n";
            return true;
        });
}
