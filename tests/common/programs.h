#pragma once
// Finding the command-line programs that some tests compare against.

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qztest {

// The full name of an executable `name` found on PATH; empty when there is
// none.
inline std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace qztest
