// The scan tick that logs a passage, at 1920 x 1080 from an in-memory camera: grab, conversion,
// bitmap save, painting, the block-2 measure, the log line, the row in passages.csv and the
// picture, whose JPEG was encoded on a worker thread since block 2 was armed. Beside it, what
// taking the arming frame from the frame file instead of the grab would cost the arming tick.
#include "BenchMain.h"
#include "MemoryCamera.h"
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "capture/CaptureWindow.h"
#include "detect/DetectionState.h"
#include "platform/BitmapFile.h"
#include "platform/Boxes.h"
#include "platform/Paths.h"
#include "record/PassageKeeper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int Width = 1920, Height = 1080;

// A scene: grey where the blocks and the reference patches are (the frame is wider than the
// patches' column, so painting it covers them with what it shows there), the texture of a real
// picture further down, so the JPEG is as large as a camera's.
QImage scene(int trainRight) {
    QImage picture(Width, Height, QImage::Format_RGB888);
    picture.fill(QColor(110, 110, 110));
    QRandomGenerator noise(7);
    for (int y = 240; y < Height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(60 + (x + 2 * y + 40 * c) % 120 + noise.bounded(16));
    }
    if (trainRight > 0) {
        QPainter painter(&picture);
        painter.fillRect(QRect(QPoint(90, 95), QPoint(trainRight, 165)), QColor(235, 200, 40));
    }
    return picture;
}

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<bench::MemoryCamera> camera;
    QString box;
};

Setup& setup() {
    static Setup s;
    return s;
}

void tearDown() {
    setup().form.reset();
    setup().camera.reset();
}

void tick() {
    setup().form->scanTick();
    QCoreApplication::processEvents();
}

// The program watching the empty scene on a camera that shows, in turn, the train's front in
// block 1, the train in both blocks and the empty scene: a passage every three ticks.
void prepare() {
    Setup& s = setup();
    if (s.form)
        return;
    platform::setDataDir(s.dir.path());
    QFile timetable(QDir(s.dir.path()).filePath(QStringLiteral("tijden.txt")));
    if (timetable.open(QIODevice::WriteOnly))
        timetable.write("23:59 IC 3500\n");
    platform::setBoxHandler([](platform::BoxKind, const QString&, const QString& text) {
        if (setup().box.isEmpty())
            setup().box = text;
    });
    s.camera = std::make_unique<bench::MemoryCamera>(
        std::vector<QImage>{scene(125), scene(170), scene(0)});
    capture::setDriverSource(s.camera->source());
    s.form = std::make_unique<TForm1>();
    s.form->Timer1->stop();
    s.form->Timer2->stop();
    s.form->show();
    s.form->CheckBox3->click();
}

void passage_tick(benchmark::State& state) {
    prepare();
    Setup& s = setup();
    record::PassageKeeper* keeper = &s.form->wiring().keeper();
    int passages = 0;
    bool armedEachTime = true;
    for (auto _ : state) {
        state.PauseTiming();
        const int before = s.form->Memo1->blockCount();
        s.camera->deliver();
        tick(); // the front in block 1: arms block 2
        armedEachTime = armedEachTime && s.form->CheckBox2->isChecked();
        // A train takes seconds to reach block 2: its picture is encoded by then.
        keeper->waitForWorkers();
        s.camera->deliver();
        tick(); // the train in block 2
        s.camera->deliver();
        state.ResumeTiming();

        tick(); // the passage

        state.PauseTiming();
        passages += s.form->Memo1->blockCount() - before;
        state.ResumeTiming();
    }
    const QFile record(QDir(s.dir.path()).filePath(QStringLiteral("passages.csv")));
    if (!s.box.isEmpty())
        state.SkipWithError(qPrintable(QStringLiteral("a box opened: ") + s.box));
    else if (!armedEachTime || passages != int(state.iterations()))
        state.SkipWithError(qPrintable(
            QStringLiteral("%1 passages in %2 rounds").arg(passages).arg(state.iterations())));
    else if (!s.form->StatusBar1->notice(TForm1::NoticePanel).isEmpty())
        state.SkipWithError(qPrintable(s.form->StatusBar1->notice(TForm1::NoticePanel)));
    else if (record.size() == 0)
        state.SkipWithError("no rows were written");
}

// Reading the arming frame back from the frame file, the other place it could come from.
void load_frame_file(benchmark::State& state) {
    prepare();
    const QString path = platform::realPath(QStringLiteral("c:\\train.bmp"));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::loadBitmap(path));
}

constexpr int Repetitions = 9;

BENCHMARK(passage_tick)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(Repetitions);
BENCHMARK(load_frame_file)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3)
    ->Repetitions(Repetitions);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, tearDown, [](const bench::Medians& m, std::ostream& out) {
            const auto tickMs = m.find("passage_tick");
            const auto loadMs = m.find("load_frame_file");
            if (tickMs == m.end() || loadMs == m.end())
                return false;
            out << "passage_tick_ms 1920x1080 " << tickMs->second << "\n"
                << "frame_file_load_ms 1920x1080 " << loadMs->second << "\n";
            return true;
        });
}
