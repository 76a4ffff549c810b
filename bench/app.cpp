// The program exactly as main() builds it, driven without a person for the benchmarks:
//   bench_app [--scan] [--quit-after-paint | --quit-after-ticks N | --quit-after-seconds S]
//             [--report] [--steady] [--camera SOURCE] [--size WxH] [--data-dir DIR]
// --scan ticks "scan" once the window is up. --report prints, at the end, how the scan ticks
// went: their block scores, how often block 2 was armed and how many pipelines were built, so
// a benchmark can tell that the program was watching, not reconnecting or logging trains.
// --quit-after-paint prints "painted <ns>", the CLOCK_MONOTONIC time at which the window had
// painted once, and closes it. A box that opens (the program's error box, "no webcam found") is
// printed and ends the run: nobody would press its button.
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/Unit1.h"
#include "capture/FrameSource.h"
#include "detect/DetectionState.h"
#include "platform/Boxes.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <ctime>
#include <vector>

namespace {

struct Options {
    bool scan = false;
    bool report = false;
    bool quitAfterPaint = false;
    int quitAfterTicks = 0;
    double quitAfterSeconds = 0;
};

// Notes the first paint of the main window; the singleShot runs once the whole repaint, the
// children's and the flush included, is over.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            seen_ = true;
            QTimer::singleShot(0, window_, [this] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("painted %lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000ll + now.tv_nsec);
                std::fflush(stdout);
                window_->close();
            });
        }
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<const char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--scan") == 0)
            options.scan = true;
        else if (std::strcmp(argv[i], "--report") == 0)
            options.report = true;
        else if (std::strcmp(argv[i], "--quit-after-paint") == 0)
            options.quitAfterPaint = true;
        else if (std::strcmp(argv[i], "--quit-after-ticks") == 0 && hasValue)
            options.quitAfterTicks = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--quit-after-seconds") == 0 && hasValue)
            options.quitAfterSeconds = std::atof(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    const CommandLine line = parseCommandLine(int(rest.size()), rest.data());
    if (!line.error.isEmpty() || line.help || line.version) {
        std::fprintf(stderr, "bench_app: %s\n", qPrintable(line.error));
        return 2;
    }

    // From here on as main() does it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (!prepareProgram(line))
        std::fprintf(stderr, "bench_app: cannot create the data directory %s\n",
                     qPrintable(platform::dataDir()));
    platform::setBoxHandler([](platform::BoxKind, const QString&, const QString& text) {
        std::fprintf(stderr, "bench_app: a box opened: %s\n", qPrintable(text));
        std::_Exit(3);
    });

    const ProgramForms forms;
    TForm1* form1 = &forms.main();
    if (line.steady)
        form1->setSteadyDetection(true);
    FirstPaint firstPaint(form1);
    if (options.quitAfterPaint)
        app.installEventFilter(&firstPaint);
    form1->show();

    if (options.scan)
        form1->CheckBox3->click();
    struct {
        int ticks = 0, lowest = INT_MAX, highest = INT_MIN, armed = 0;
        bool wasArmed = false;
    } seen;
    const quint64 builtBefore = capture::pipelinesBuilt();
    if (options.report)
        QObject::connect(form1->Timer2, &QTimer::timeout, form1, [&] {
            ++seen.ticks;
            seen.lowest = std::min(seen.lowest, int(settings.score));
            seen.highest = std::max(seen.highest, int(settings.score));
            const bool armed = form1->CheckBox2->isChecked();
            seen.armed += armed && !seen.wasArmed;
            seen.wasArmed = armed;
        });
    int ticks = 0;
    if (options.quitAfterTicks > 0)
        // Connected after the window's own handler, so it runs once each tick is over.
        QObject::connect(form1->Timer2, &QTimer::timeout, form1, [&] {
            if (++ticks == options.quitAfterTicks)
                form1->close();
        });
    if (options.quitAfterSeconds > 0)
        QTimer::singleShot(int(options.quitAfterSeconds * 1000), form1, &QWidget::close);

    const int status = QApplication::exec();
    if (options.report)
        std::fprintf(stderr, "bench_app: %d scan ticks, scores %d to %d, block 2 armed %d times, "
                             "%llu pipelines built\n",
                     seen.ticks, seen.lowest, seen.highest, seen.armed,
                     static_cast<unsigned long long>(capture::pipelinesBuilt() - builtBefore));
    return status;
}
