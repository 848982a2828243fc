#pragma once
// A program run as a child process, for benchmarks that time another
// program or read its peak memory: the child's wall time, its maximum
// resident size (getrusage of the child) and whether it succeeded.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace benchchild {

struct TRun {
    double Seconds = 0;
    double PeakMB = 0;
    bool Ok = false;
};

// Runs Args[0] with the arguments, its output thrown away.
inline TRun RunProcess(const std::vector<std::string>& Args)
{
    TRun run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : Args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        run.PeakMB = double(usage.ru_maxrss) / 1024.0;
        run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return run;
}

} // namespace benchchild
