// Measures a command from outside, as the operating system sees it:
//   bench_measure cpu WARMUP SECONDS -- COMMAND...
//       CPU time of the process (all its threads) over SECONDS, after WARMUP seconds, in
//       percent of one core; then stops it. The main thread's share goes to stderr.
//   bench_measure startup RUNS -- COMMAND...
//       median milliseconds from starting the process until it prints "painted <ns>"
//       (CLOCK_MONOTONIC), over RUNS runs.
//   bench_measure rss -- COMMAND...
//       peak resident memory of a run to its end, in MB.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_measure: %s\n", why.c_str());
    std::exit(1);
}

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void sleepUntil(double seconds) {
    timespec t{};
    t.tv_sec = time_t(seconds);
    t.tv_nsec = long((seconds - double(t.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

pid_t spawn(char** command, int stdoutFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, command[0], &actions, nullptr, command, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        fail(std::string("cannot start ") + command[0] + ": " + std::strerror(error));
    return pid;
}

int waitFor(pid_t pid, rusage* usage = nullptr) {
    int status = 0;
    while (wait4(pid, &status, 0, usage) < 0 && errno == EINTR) {
    }
    return status;
}

// utime + stime of the whole process, in seconds: /proc sums every thread, ended ones too.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        fail("process " + std::to_string(pid) + " has ended early");
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields from the state (the 3rd) on; utime and stime are the 14th and 15th.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Time the process's first thread has run, in seconds, as the scheduler counts it (to the
// nanosecond); negative when the system doesn't say.
double mainThreadSeconds(pid_t pid) {
    const std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/schedstat");
    unsigned long long ns = 0;
    return in >> ns ? double(ns) * 1e-9 : -1.0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int cpu(double warmup, double seconds, char** command) {
    const double start = monotonicSeconds();
    const pid_t pid = spawn(command);
    sleepUntil(start + warmup);
    const double before = cpuSeconds(pid), mainBefore = mainThreadSeconds(pid);
    const double from = monotonicSeconds();
    sleepUntil(from + seconds);
    const double after = cpuSeconds(pid), mainAfter = mainThreadSeconds(pid);
    const double to = monotonicSeconds();
    kill(pid, SIGTERM);
    waitFor(pid);
    // The main thread alone, for the record: a program's own work without its source's.
    if (mainBefore >= 0 && mainAfter >= 0)
        std::fprintf(stderr, "%s main thread %.3f %%\n", command[0],
                     (mainAfter - mainBefore) / (to - from) * 100.0);
    std::printf("%.3f\n", (after - before) / (to - from) * 100.0);
    return 0;
}

int startup(int runs, char** command) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        int out[2];
        if (pipe(out) != 0)
            fail("no pipe");
        const double started = monotonicSeconds();
        const pid_t pid = spawn(command, out[1]);
        close(out[1]);
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                text.append(buffer, size_t(n));
        close(out[0]);
        const int status = waitFor(pid);
        const size_t at = text.find("painted ");
        if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail("the program did not report its first paint");
        const double painted = std::stod(text.substr(at + 8)) * 1e-9;
        times.push_back((painted - started) * 1000.0);
    }
    std::printf("%.1f\n", median(times));
    return 0;
}

int rss(char** command) {
    rusage usage{};
    const int status = waitFor(spawn(command), &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the run did not end well");
    std::printf("%.1f\n", double(usage.ru_maxrss) / 1024.0); // ru_maxrss is in KiB
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int dashes = 1;
    while (dashes < argc && std::strcmp(argv[dashes], "--") != 0)
        ++dashes;
    if (argc < 2 || dashes + 1 >= argc)
        fail("usage: bench_measure cpu WARMUP SECONDS | startup RUNS | rss -- COMMAND...");
    char** command = argv + dashes + 1;
    const std::string mode = argv[1];
    if (mode == "cpu" && dashes == 4)
        return cpu(std::atof(argv[2]), std::atof(argv[3]), command);
    if (mode == "startup" && dashes == 3)
        return startup(std::atoi(argv[2]), command);
    if (mode == "rss" && dashes == 2)
        return rss(command);
    fail("unknown mode or wrong arguments");
}
