// What steady detection costs a frame at 1280 x 720: the tap's few pixels read from a YUY2
// frame (converted only there) or a JPEG frame (decoded only down to the lowest row read), the
// sample queued and taken, and the detector's look at it; against converting or decoding the
// whole frame, which is what watching every frame would cost otherwise. bench/run turns the
// medians into a share of one core at the rate the tap takes frames: 30 a second raw, 10 JPEG.
#include "BenchMain.h"

#include "capture/BlockTap.h"
#include "capture/JpegRows.h"
#include "capture/JpegToBgr.h"
#include "capture/RawToBgr.h"
#include "steady/SteadyDetector.h"

#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <gst/video/video.h>
#include <random>
#include <vector>

namespace {

constexpr int Width = 1280, Height = 720;

// A scene with some texture and noise, as a camera's frame has, in YUY2.
struct YuyFrame {
    GstVideoInfo info;
    std::vector<uint8_t> bytes;
    GstBuffer* buffer = nullptr;
    GstVideoFrame mapped;

    YuyFrame() {
        gst_init(nullptr, nullptr);
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_YUY2, Width, Height);
        bytes.resize(GST_VIDEO_INFO_SIZE(&info));
        std::mt19937 random(3);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(100 + 40 * std::sin(double(i % 2560) / 37.0) + random() % 7);
        buffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), bytes.data(), bytes.size(), 0,
                                             bytes.size(), nullptr, nullptr);
        gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ);
    }
    ~YuyFrame() {
        gst_video_frame_unmap(&mapped);
        gst_buffer_unref(buffer);
    }
};

YuyFrame& yuy() {
    static YuyFrame frame;
    return frame;
}

// The same scene as a webcam's JPEG at quality 80.
const QByteArray& jpeg() {
    static const QByteArray bytes = [] {
        QImage image(Width, Height, QImage::Format_RGB888);
        std::mt19937 random(5);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                image.setPixel(x, y,
                               qRgb(int(110 + 50 * std::sin(x / 23.0) + random() % 9),
                                    int(120 + 40 * std::sin(y / 17.0) + random() % 9),
                                    int(90 + 30 * std::sin((x + y) / 41.0) + random() % 9)));
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        return out;
    }();
    return bytes;
}

// The detector at its default blocks, watching: a few quiet frames first.
struct Watcher {
    steady::SteadyDetector detector;
    capture::BlockTap tap;
    capture::TapLayout layout;
    qint64 ms = 0;
    Watcher() {
        detector.setLayout(steady::layoutFor({100, 125}, {140, 110}, QSize(Width, Height)));
        layout = detector.layout().tap;
        tap.setLayout(layout);
    }
    void look(capture::TapSample sample) {
        ms += 33;
        sample.ms = ms;
        tap.offer(std::move(sample));
        for (const capture::TapSample& s : tap.take())
            detector.feed(s);
    }
};

void BM_SteadyFrameYuy2(benchmark::State& state) {
    YuyFrame& f = yuy();
    const auto conversion = capture::RawToBgr::forStream(f.info);
    Watcher watcher;
    const capture::TapPlan plan(watcher.layout, QSize(Width, Height));
    for (auto _ : state) {
        capture::TapSample sample;
        plan.read(
            [&](const std::vector<QRect>& rects, const std::vector<uint8_t*>& bgr) {
                conversion->convertRects(f.mapped, rects, bgr);
                return true;
            },
            sample);
        watcher.look(std::move(sample));
    }
}
BENCHMARK(BM_SteadyFrameYuy2)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void BM_WholeFrameYuy2(benchmark::State& state) {
    YuyFrame& f = yuy();
    const auto conversion = capture::RawToBgr::forStream(f.info);
    QImage picture(Width, Height, QImage::Format_BGR888);
    for (auto _ : state) {
        conversion->convert(f.mapped, picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_WholeFrameYuy2)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void BM_SteadyFrameMjpeg(benchmark::State& state) {
    const QByteArray& bytes = jpeg();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    Watcher watcher;
    capture::JpegRows rows;
    const capture::TapPlan plan(watcher.layout, QSize(Width, Height));
    for (auto _ : state) {
        capture::TapSample sample;
        rows.open(data, size_t(bytes.size()));
        if (!rows.decode({}, plan.rects())) {
            state.SkipWithError("the JPEG did not decode");
            break;
        }
        plan.read(capture::eachRect([&](const QRect& rect, uint8_t* bgr) {
                      const size_t skip = size_t(rect.left() - rows.left());
                      for (int y = 0; y < rect.height(); ++y)
                          std::copy_n(rows.row(rect.top() + y) + 3 * skip, 3 * rect.width(),
                                      bgr + 3 * size_t(y) * rect.width());
                      return true;
                  }),
                  sample);
        watcher.look(std::move(sample));
    }
}
BENCHMARK(BM_SteadyFrameMjpeg)->Unit(benchmark::kMicrosecond)->Repetitions(9);

void BM_WholeFrameMjpeg(benchmark::State& state) {
    const QByteArray& bytes = jpeg();
    capture::JpegToBgr decoder;
    QImage picture;
    for (auto _ : state) {
        decoder.decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                       picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_WholeFrameMjpeg)->Unit(benchmark::kMicrosecond)->Repetitions(9);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, [] {},
        [](const bench::Medians& m, std::ostream& out) {
            const char* names[] = {"BM_SteadyFrameYuy2", "BM_WholeFrameYuy2", "BM_SteadyFrameMjpeg",
                                   "BM_WholeFrameMjpeg"};
            for (const char* name : names)
                if (!m.count(name))
                    return false;
            // Microseconds a frame (the benchmarks' unit): the CPU time the process spent on it
            // (what it costs the machine) and the real time; a core's share at the tap's rates.
            const auto cpu = [&](const char* name) { return m.at(std::string(name) + ":cpu"); };
            const double yuy2 = cpu("BM_SteadyFrameYuy2"), yuy2Whole = cpu("BM_WholeFrameYuy2");
            const double mjpeg = cpu("BM_SteadyFrameMjpeg"), mjpegWhole = cpu("BM_WholeFrameMjpeg");
            out << "steady_frame_us yuy2 " << yuy2 << " whole " << yuy2Whole << " real "
                << m.at("BM_SteadyFrameYuy2") << "\n";
            out << "steady_frame_us mjpeg " << mjpeg << " whole " << mjpegWhole << " real "
                << m.at("BM_SteadyFrameMjpeg") << "\n";
            out << "steady_cpu_percent yuy2 " << yuy2 * capture::BlockTap::MostPerSecond / 1e4
                << " ratio " << yuy2 / yuy2Whole << "\n";
            out << "steady_cpu_percent mjpeg " << mjpeg * capture::BlockTap::MostJpegPerSecond / 1e4
                << " ratio " << mjpeg / mjpegWhole << "\n";
            return true;
        });
}
