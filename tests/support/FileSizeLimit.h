#pragma once
// No file may grow past a number of bytes while one of these lives, as on a full disk: a write
// beyond fails, also root's, instead of raising a signal.
#include <QtGlobal>
#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &original_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = original_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &original_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit original_{};
    void (*previous_)(int) = SIG_DFL;
};

} // namespace testsupport
#endif
