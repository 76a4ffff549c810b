// One whole scan tick (grab, conversion, bitmap save, load, painting, block-1 measure and its
// decisions, the window's repaint) at two frame sizes, and the floor it is held against:
// copying the saved frame's bytes four times with memcpy. Run with repetitions and random
// interleaving, so both figures of a ratio come from the same stretch of time.
#include "BenchMain.h"
#include "MemoryCamera.h"
#include "app/Unit1.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/Boxes.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::map<std::pair<int, int>, std::unique_ptr<bench::MemoryCamera>> cameras;
    bench::MemoryCamera* current = nullptr;
    QString box; // the first box any handler opened; a working tick opens none
};

Setup& setup() {
    static Setup s;
    return s;
}

// What a tick of the real timer does, the window's repaint included.
void tick() {
    setup().form->scanTick();
    QCoreApplication::processEvents();
}

// Connects the program to a memory camera of this size and brings it to "watching": scan
// ticked, block 2 not armed, the reference patch holding the previous frame.
bench::MemoryCamera& watching(int width, int height) {
    Setup& s = setup();
    auto& camera = s.cameras[{width, height}];
    if (camera && s.current == camera.get())
        return *camera;
    if (!camera)
        camera = std::make_unique<bench::MemoryCamera>(width, height);
    // Another size is another camera: unplug the one in use before choosing it.
    if (s.form)
        s.form->disconnect();
    capture::setDriverSource(camera->source());
    if (!s.form) {
        platform::setDataDir(s.dir.path());
        QFile timetable(QDir(s.dir.path()).filePath(QStringLiteral("tijden.txt")));
        if (timetable.open(QIODevice::WriteOnly))
            timetable.write("07:45\n12:15\n18:30\n");
        platform::setBoxHandler([](platform::BoxKind, const QString&, const QString& text) {
            if (setup().box.isEmpty())
                setup().box = text;
        });
        s.form = std::make_unique<TForm1>();
        // Only the benchmark ticks.
        s.form->Timer1->stop();
        s.form->Timer2->stop();
        s.form->show();
        s.form->CheckBox3->click();
    } else {
        s.form->connect();
    }
    s.current = camera.get();
    for (int i = 0; i < 3; ++i) {
        camera->deliver();
        tick();
    }
    // The first frames may have armed block 2 against an empty patch; scan off and on again.
    s.form->CheckBox3->click();
    s.form->CheckBox3->click();
    for (int i = 0; i < 2; ++i) {
        camera->deliver();
        tick();
    }
    return *camera;
}

void scan_cycle(benchmark::State& state) {
    bench::MemoryCamera& camera = watching(int(state.range(0)), int(state.range(1)));
    const int connectsBefore = bench::connects();
    // A camera's newest frame is waiting when the timer ticks: each frame is delivered before
    // the tick, outside the time measured.
    bool delivered = camera.deliver();
    for (auto _ : state) {
        tick();
        state.PauseTiming();
        delivered = delivered && camera.deliver();
        state.ResumeTiming();
    }

    // Make sure the ticks did what a quiet scene makes them do.
    const Setup& s = setup();
    if (!delivered)
        state.SkipWithError("the memory camera did not take a frame");
    else if (!s.box.isEmpty())
        state.SkipWithError(qPrintable(QStringLiteral("a box opened: ") + s.box));
    else if (bench::connects() != connectsBefore)
        state.SkipWithError("the camera was reconnected: the block-1 score fell to 0");
    else if (s.form->CheckBox2->isChecked() || settings.score < 1 ||
             settings.score > settings.trainby)
        state.SkipWithError(qPrintable(
            QStringLiteral("the block-1 measure left the watching state: score %1 armed %2")
                .arg(settings.score)
                .arg(s.form->CheckBox2->isChecked())));
    else if (detect::redValue(s.form->canvas().pixel(0, 0)) > 100) // the frame is dark there
        state.SkipWithError("the frame was not painted");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(camera.bitmapBytes()));
}

void memcpy_floor(benchmark::State& state) {
    const size_t bytes = size_t((state.range(0) * 3 + 3) / 4 * 4) * size_t(state.range(1));
    static std::map<size_t, std::vector<std::vector<char>>> kept;
    auto& buffers = kept[bytes];
    if (buffers.empty())
        for (int i = 0; i < 5; ++i)
            buffers.emplace_back(bytes, char(i + 1));
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i)
            std::memcpy(buffers[size_t(i + 1)].data(), buffers[size_t(i)].data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

constexpr int Repetitions = 9;

BENCHMARK(scan_cycle)
    ->Args({320, 240})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3)
    ->Repetitions(Repetitions);
BENCHMARK(memcpy_floor)
    ->Args({320, 240})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3)
    ->Repetitions(Repetitions);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, [] { setup().form.reset(); },
        [](const bench::Medians& m, std::ostream& out) {
            const auto small = m.find("scan_cycle/320/240");
            const auto large = m.find("scan_cycle/1920/1080");
            const auto floor = m.find("memcpy_floor/1920/1080");
            if (small == m.end() || large == m.end() || floor == m.end())
                return false;
            out << "scan_cycle_ms 320x240 " << small->second << "\n"
                << "scan_cycle_ms 1920x1080 " << large->second << "\n"
                << "scan_cycle_vs_floor 1920x1080 " << large->second / floor->second << "\n";
            return true;
        });
}
