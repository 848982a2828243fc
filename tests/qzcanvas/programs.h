#pragma once
// Outside programs that tests hand output to (renderers, validators),
// found on PATH; tests skip when one is not installed.

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qz::test {

// The full name of the program, or empty.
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

} // namespace qz::test
