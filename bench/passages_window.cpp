// view → passages on a year of the record: 365 days of 100 trains (36 500 rows of every
// column), the newest day's pictures on disk as the camera saves them. Opening is building the
// window, the record's reader reading the file on its thread and answering with the newest
// day, and painting the window once that day's visible thumbnails came from the pictures'
// thread. Beside it, the memory the open window holds; and a day of a million rows: what one
// paint of the window costs then, and what a row added to that day costs. And the history of the
// year: the window, open on the newest day, asked for all (the period picker's "all") until
// its figures, plots and rows are shown and painted; and the memory that adds.
#include "BenchMain.h"
#include "passages/HistoryModels.h"
#include "passages/HistoryPanel.h"
#include "passages/PassagesModel.h"
#include "passages/PassagesWindow.h"
#include "platform/CsvAppender.h"
#include "record/PassageRow.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int Days = 365;
constexpr int TrainsPerDay = 100;

// A figure of /proc/self/status in kB: VmRSS (resident now) or VmHWM (the peak).
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

struct Year {
    QTemporaryDir dir;
    QTemporaryDir empty;
    bool made = false;
    double memoryMb = -1, peakMb = -1, stallMs = -1;
    double historyMb = -1, historyPeakMb = -1, historyStallMs = -1, historyRowMs = -1;
};

Year& year() {
    static Year y;
    return y;
}

QByteArray cameraPicture() {
    QImage picture(1920, 1080, QImage::Format_RGB888);
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(60 + (x + 2 * y + 40 * c) % 120 + noise.bounded(16));
    }
    QPainter(&picture).fillRect(300, 400, 1200, 300, QColor(235, 200, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 85);
    return jpeg;
}

void makeYear() {
    Year& y = year();
    if (y.made)
        return;
    y.made = true;
    QRandomGenerator random(365);
    const QDate last(2026, 6, 15);
    const QByteArray jpeg = cameraPicture();
    QByteArray csv = "\xEF\xBB\xBF" + platform::csvRecord(record::columnNames()) + "\r\n";
    for (int d = Days - 1; d >= 0; --d) {
        const QDate date = last.addDays(-d);
        for (int i = 0; i < TrainsPerDay; ++i) {
            record::PassageRow row;
            row.date = date;
            row.planned = QTime(5, 0).addSecs(i * 11 * 60);
            row.train = QStringLiteral("Trein van %1 IC %2 Utrecht")
                            .arg(row.planned.toString(u"HH:mm"))
                            .arg(3500 + i);
            const int kind = int(random.bounded(20));
            if (kind == 0) {
                row.kind = record::RowKind::NotSeen;
            } else {
                row.kind = kind == 1 ? record::RowKind::Extra : record::RowKind::Matched;
                row.delayMin = int(random.bounded(11)) - 2;
                row.time = row.planned.addSecs(*row.delayMin * 60 + int(random.bounded(60)));
                row.picture =
                    QStringLiteral("passages/%1/%2.jpg")
                        .arg(date.toString(u"yyyy-MM-dd"), row.time.toString(u"HH-mm-ss"));
                row.direction = i % 2 ? record::Direction::OneToTwo : record::Direction::TwoToOne;
                row.seenS = 5 + random.bounded(10);
                row.speedKmh = 60 + random.bounded(80);
                row.lengthM = 80 + random.bounded(160);
                if (row.kind == record::RowKind::Extra) {
                    row.planned = QTime();
                    row.delayMin.reset();
                }
                if (d == 0) {
                    const QString path = QDir(y.dir.path()).filePath(row.picture);
                    QDir().mkpath(QFileInfo(path).path());
                    QFile file(path);
                    if (file.open(QIODevice::WriteOnly))
                        file.write(jpeg);
                }
            }
            csv += platform::csvRecord(record::rowFields(row)) + "\r\n";
        }
    }
    QFile file(QDir(y.dir.path()).filePath(QStringLiteral("passages.csv")));
    if (file.open(QIODevice::WriteOnly))
        file.write(csv);
}

// Runs the event loop until `done`, a bounded time.
template <typename Done> void waitFor(Done done, int ms = 120000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The longest the window's thread went without getting to its events (where the detectors'
// frames come in) since start(): a timer that should fire every millisecond notes its gaps.
class StallWatch {
public:
    void start() {
        longest_ = 0;
        last_.start();
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, double(last_.nsecsElapsed()) / 1e6);
            last_.restart();
        });
        timer_.start();
    }
    double stop() {
        timer_.stop();
        timer_.disconnect();
        return std::max(longest_, double(last_.nsecsElapsed()) / 1e6);
    }

private:
    QTimer timer_;
    QElapsedTimer last_;
    double longest_ = 0;
};

std::unique_ptr<passages::PassagesWindow> open(const QString& dir, bool thumbnails = true) {
    // Built from a turn of the event loop, as the menu builds it.
    auto window = std::make_unique<passages::PassagesWindow>(dir);
    window->show();
    // Painted as on a screen: once the window is exposed and the day is read, at once; again
    // once the thumbnails it asked for came.
    waitFor([&] { return window->windowHandle()->isExposed() && !window->reading(); });
    window->repaint();
    if (thumbnails) {
        waitFor([&] { return window->model()->thumbnailsRead() > 0; });
        window->repaint();
    }
    return window;
}

bool holdsAYear(const passages::PassagesWindow& window) {
    return window.dayPicker()->count() == Days && window.model()->rowCount() == TrainsPerDay &&
           window.model()->thumbnailsRead() > 0;
}

// First, in a process that has built one empty window already (Qt's own first costs): what
// the window of a year adds to the resident memory, and to the peak.
void passages_window_memory(benchmark::State& state) {
    makeYear();
    Year& y = year();
    open(y.empty.path()).reset();
    for (auto _ : state) {
        const long rss = statusKb("VmRSS"), peak = statusKb("VmHWM");
        StallWatch stall;
        stall.start();
        const auto window = open(y.dir.path());
        y.stallMs = stall.stop();
        y.memoryMb = double(statusKb("VmRSS") - rss) / 1024.0;
        y.peakMb = double(statusKb("VmHWM") - peak) / 1024.0;
        if (!holdsAYear(*window))
            state.SkipWithError("the window does not hold the year");
    }
    state.counters["rss_mb"] = y.memoryMb;
    state.counters["peak_mb"] = y.peakMb;
}

// The window shows all of the year, from the newest day: the record read again on the history
// reader's thread, its figures worked out there, the rows taken, the window painted.
void showAll(passages::PassagesWindow& window) {
    window.showSpan(passages::PassagesWindow::Span::All);
    waitFor([&] { return !window.reading(); });
    window.repaint();
}

bool historyOfAYear(const passages::PassagesWindow& window) {
    return window.history()->rowsModel()->rowCount() == Days * TrainsPerDay &&
           window.history()->figures().days() == Days;
}

// What the history of the year adds to an open window, and to the peak.
void passages_history_memory(benchmark::State& state) {
    makeYear();
    Year& y = year();
    for (auto _ : state) {
        const auto window = open(y.dir.path(), false);
        const long rss = statusKb("VmRSS"), peak = statusKb("VmHWM");
        StallWatch stall;
        stall.start();
        showAll(*window);
        y.historyStallMs = stall.stop();
        y.historyMb = double(statusKb("VmRSS") - rss) / 1024.0;
        y.historyPeakMb = double(statusKb("VmHWM") - peak) / 1024.0;
        if (!historyOfAYear(*window))
            state.SkipWithError("the window does not hold the year's history");
        // What a passage costs the window's thread while the year is shown.
        QElapsedTimer timer;
        timer.start();
        constexpr int Rows = 20;
        for (int i = 0; i < Rows; ++i)
            window->rowAppended({"2026-06-15", "23:59:59", "Trein van 23:59", "23:59", "0", "", "",
                                 "", "", "matched", "", ""});
        y.historyRowMs = double(timer.nsecsElapsed()) / 1e6 / Rows;
    }
    state.counters["rss_mb"] = y.historyMb;
    state.counters["peak_mb"] = y.historyPeakMb;
}

void passages_history_open(benchmark::State& state) {
    makeYear();
    const auto window = open(year().dir.path(), false);
    bool whole = true;
    for (auto _ : state) {
        showAll(*window);
        state.PauseTiming();
        whole = whole && historyOfAYear(*window);
        window->showSpan(passages::PassagesWindow::Span::Day);
        state.ResumeTiming();
    }
    if (!whole)
        state.SkipWithError("the window does not hold the year's history");
}

void passages_window_open(benchmark::State& state) {
    makeYear();
    bool whole = true;
    for (auto _ : state) {
        auto window = open(year().dir.path());
        state.PauseTiming();
        whole = whole && holdsAYear(*window);
        window.reset();
        state.ResumeTiming();
    }
    if (!whole)
        state.SkipWithError("the window does not hold the year");
}

// One day of a million rows (a file filled by a hand or a program gone wrong), each with a
// picture that is not there.
struct MillionDay {
    QTemporaryDir dir;
    bool made = false;
    double appendMs = -1, stallMs = -1;
};

constexpr int MillionRows = 1000000;

MillionDay& millionDay() {
    static MillionDay m;
    if (m.made)
        return m;
    m.made = true;
    QByteArray csv = "\xEF\xBB\xBF" + platform::csvRecord(record::columnNames()) + "\r\n";
    csv.reserve(qsizetype(MillionRows) * 110);
    record::PassageRow row;
    row.date = QDate(2026, 6, 15);
    row.kind = record::RowKind::Matched;
    for (int i = 0; i < MillionRows; ++i) {
        row.time = QTime(0, 0).addMSecs(int(qint64(i) * 86399000 / MillionRows));
        row.planned = QTime(row.time.hour(), row.time.minute());
        row.delayMin = i % 7 - 2;
        row.train = QStringLiteral("Trein van %1").arg(row.planned.toString(u"HH:mm"));
        row.picture = QStringLiteral("passages/2026-06-15/%1.jpg").arg(i);
        csv += platform::csvRecord(record::rowFields(row)) + "\r\n";
    }
    QFile file(QDir(m.dir.path()).filePath(QStringLiteral("passages.csv")));
    if (file.open(QIODevice::WriteOnly))
        file.write(csv);
    return m;
}

// A paint of the whole window (table, plot, texts) showing the day of a million rows, at the
// top of the table and scrolled to its end in turn.
void passages_window_paint_million(benchmark::State& state) {
    MillionDay& m = millionDay();
    StallWatch stall;
    stall.start();
    const auto window = open(m.dir.path(), false);
    m.stallMs = stall.stop();
    if (window->model()->rowCount() != MillionRows) {
        state.SkipWithError("the window does not hold the day");
        return;
    }
    bool end = false;
    for (auto _ : state) {
        state.PauseTiming();
        end = !end;
        if (end)
            window->table()->scrollToBottom();
        else
            window->table()->scrollToTop();
        state.ResumeTiming();
        window->repaint();
    }
    // What the window's thread spends on a passage of that day.
    QElapsedTimer timer;
    timer.start();
    constexpr int Rows = 20;
    for (int i = 0; i < Rows; ++i)
        window->rowAppended({"2026-06-15", "23:59:59", "Trein van 23:59", "23:59", "0", "", "", "",
                             "", "matched", "", ""});
    m.appendMs = double(timer.nsecsElapsed()) / 1e6 / Rows;
}

BENCHMARK(passages_window_memory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(passages_history_memory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(passages_history_open)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(9);
BENCHMARK(passages_window_open)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(9);
BENCHMARK(passages_window_paint_million)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, [] {},
        [](const bench::Medians& m, std::ostream& out) {
            const auto openMs = m.find("passages_window_open");
            const auto paintMs = m.find("passages_window_paint_million");
            const auto historyMs = m.find("passages_history_open");
            if (openMs == m.end() || paintMs == m.end() || historyMs == m.end() ||
                year().memoryMb < 0 || year().historyMb < 0)
                return false;
            out << "passages_window_open_ms 365_days " << openMs->second << "\n"
                << "passages_window_memory_mb 365_days " << year().memoryMb << " peak "
                << year().peakMb << " longest_stall_ms " << year().stallMs << "\n"
                << "passages_window_paint_ms 1000000_rows_one_day " << paintMs->second
                << " row_added_ms " << millionDay().appendMs << " longest_stall_ms "
                << millionDay().stallMs << "\n"
                << "passages_history_open_ms 365_days " << historyMs->second << "\n"
                << "passages_history_memory_mb 365_days " << year().historyMb << " peak "
                << year().historyPeakMb << " longest_stall_ms " << year().historyStallMs
                << " row_added_ms " << year().historyRowMs << "\n";
            return true;
        });
}
