/*
 * Runs the selected benchmarks while a QApplication exists and passes their medians to the
 * caller's summary function. The reporter gathers medians as results are printed; once the runs
 * end, the caller's objects are released, and then the figures are written. Without a summary path
 * the medians are dropped and the result is 0.
 */
#include "BenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

// Shows every run as usual and keeps the medians for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred) {
                const std::string& args = run.run_name.args;
                // Arguments 640/480 of BM_Grab give the key "BM_Grab/640/480"; other parts of the
                // run name, such as repetitions, stay out.
                const std::string name =
                    run.run_name.function_name + (args.empty() ? "" : "/" + args);
                medians[name] = run.GetAdjustedRealTime();
                medians[name + ":cpu"] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    Medians medians;
};

} // namespace

int runBenchmarks(int argc, char** argv, const std::function<void()>& release,
                  const std::function<bool(const Medians&, std::ostream&)>& summarise) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string summary;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // Taken out here because ReportUnrecognizedArguments would reject it; argv[0] stays first,
        // as Initialize expects.
        if (std::strncmp(argv[i], "--summary=", 10) == 0)
            summary = argv[i] + 10;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    // QApplication keeps a reference to this count, so it must outlive app; 1 hides the benchmark
    // options from Qt.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("spoorwacht"));

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    release();

    if (summary.empty())
        return 0;
    // Collected in memory first, so a false result leaves an existing summary file untouched.
    std::ostringstream figures;
    if (!summarise(reporter.medians, figures)) {
        const char* slash = std::strrchr(argv[0], '/');
        std::fprintf(stderr, "%s: a benchmark failed or did not run\n",
                     slash ? slash + 1 : argv[0]);
        return 1;
    }
    std::ofstream(summary) << figures.str();
    return 0;
}

} // namespace bench
