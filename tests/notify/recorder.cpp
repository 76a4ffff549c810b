// A program for the on-passage tests to run. What it does is chosen by RECORDER_MODE, in the
// folder RECORDER_DIR:
//   record  writes its arguments and every SPOORWACHT_ variable to env-<pid>, and ends well
//   fail    says so on its standard error and ends with exit code 3
//   hang    starts a child that writes child-<its pid> and waits for ever, as a script's
//           command that hangs; then writes hang-<pid> and waits for ever itself
//   gate    writes start-<pid>, waits until the file "release" is there, then writes
//           end-<pid> (each with the monotonic time in nanoseconds) and ends well
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string dir() {
    const char* d = std::getenv("RECORDER_DIR");
    return d ? d : ".";
}

std::string file(const char* name) {
    return dir() + "/" + name + "-" + std::to_string(::getpid());
}

// Where a file is written before it takes its name: out of sight of the names above.
std::string part() {
    return dir() + "/.part-" + std::to_string(::getpid());
}

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Written beside and renamed, so a test never reads half of it.
void writeWhole(const std::string& path, const std::string& text) {
    {
        std::ofstream out(part(), std::ios::binary);
        out << text;
    }
    std::rename(part().c_str(), path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const char* m = std::getenv("RECORDER_MODE");
    const std::string mode = m ? m : "record";
    if (mode == "record") {
        // NUL-separated, as a value may hold any other byte.
        std::string text = "argc=" + std::to_string(argc) + '\0';
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "SPOORWACHT_", 11) == 0)
                text += std::string(*e) + '\0';
        writeWhole(file("env"), text);
        return 0;
    }
    if (mode == "fail") {
        std::fputs("the broker is not answering\n", stderr);
        return 3;
    }
    if (mode == "hang") {
        if (::fork() == 0) {
            writeWhole(file("child"), "");
            for (;;)
                ::pause();
        }
        writeWhole(file("hang"), "");
        for (;;)
            ::pause();
    }
    if (mode == "gate") {
        writeWhole(file("start"), std::to_string(nowNs()));
        while (::access((dir() + "/release").c_str(), F_OK) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        writeWhole(file("end"), std::to_string(nowNs()));
        return 0;
    }
    (void)argv;
    return 2;
}
