#pragma once
// Limits the size of files the process may write, so tests can make a write
// fail midway (the write past the limit fails with EFBIG; the signal that
// would end the process is ignored meanwhile). Restored when it goes.

#include <sys/resource.h>

#include <csignal>

namespace qztest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t Bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = FSaved;
        limit.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit FSaved {};
    void (*FOldHandler)(int) = nullptr;
};

} // namespace qztest
