#pragma once
// Files of real pages as the benchmarks read them: the whole file, and a
// local link resolved against the page's folder.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace benchlite {

inline std::string ReadAll(const std::filesystem::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A local link resolved against Folder, its query and fragment left out;
// empty for other schemes.
inline std::filesystem::path LocalLink(const std::filesystem::path& Folder, std::string Url)
{
    if (Url.rfind("file://", 0) == 0)
        Url.erase(0, 7);
    else if (const size_t colon = Url.find(':'); colon != std::string::npos && colon > 1
             && Url.find_first_of("/?#") > colon)
        return {};
    Url = Url.substr(0, Url.find_first_of("?#"));
    if (Url.empty())
        return {};
    return (Url[0] == '/' ? std::filesystem::path(Url) : Folder / Url).lexically_normal();
}

} // namespace benchlite
