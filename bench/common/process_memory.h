#pragma once
// The resident memory of this process as Linux reports it, for benchmarks
// that give memory figures.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace benchmem {

// VmRSS or VmHWM of this process, in bytes.
inline double StatusBytes(const char* Key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(Key))
            return std::atof(line.c_str() + std::strlen(Key) + 1) * 1024.0;
    return 0;
}

// The peak (VmHWM) starts again from the current resident size.
inline void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchmem
