#pragma once
// What the Google Benchmark programs share: a QApplication around the runs, the usual console
// output, and the medians for bench/run's summary.
#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace bench {

// Medians of the real time in the benchmark's unit, by "name" or "name/args", and of the CPU
// time by "name:cpu"; failed runs are left out.
using Medians = std::map<std::string, double>;

// Runs the benchmarks the command line selects (Google Benchmark's options, plus
// --summary=FILE: where bench/run reads the figures) under a QApplication, offscreen unless a
// platform is set. `release` runs while the application still stands (the windows and cameras
// the benchmarks kept go there); `summarise` writes the figures, false when one is missing.
int runBenchmarks(int argc, char** argv, const std::function<void()>& release,
                  const std::function<bool(const Medians&, std::ostream&)>& summarise);

} // namespace bench
