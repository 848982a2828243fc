#pragma once
// Expected multi-line results of the token and item tests: each line ends
// with a line feed.

#include <initializer_list>
#include <string>

inline std::string Lines(std::initializer_list<const char*> lines)
{
    std::string out;
    for (const char* l : lines)
        out += std::string(l) + '\n';
    return out;
}
