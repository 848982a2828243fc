// What the hosts' drop targets share: which offered type a window takes
// and the file list of a text/uri-list, kept to the files of this machine.

#include <algorithm>
#include <cctype>

#include "platform/host/host.h"

namespace plat::hostdetail {

std::string ChooseDropType(const std::vector<std::string>& Accepted, const std::vector<std::string>& Offered)
{
    const std::vector<std::string> o = OfferedDropTypes(Accepted, Offered);
    return o.empty() ? std::string() : o.front();
}

std::vector<std::string> OfferedDropTypes(const std::vector<std::string>& Accepted,
    const std::vector<std::string>& Offered)
{
    std::vector<std::string> r;
    for (const std::string& a : Accepted)
        if (std::find(Offered.begin(), Offered.end(), a) != Offered.end())
            r.push_back(a);
    return r;
}

namespace {

bool StartsWithNoCase(const std::string& S, const char* Prefix)
{
    for (size_t i = 0; Prefix[i]; ++i)
        if (i >= S.size() || std::tolower(static_cast<unsigned char>(S[i])) != Prefix[i])
            return false;
    return true;
}

} // namespace

TBytes LocalFileURIs(const TBytes& UriList)
{
    TBytes out;
    size_t i = 0;
    while (i < UriList.size()) {
        size_t e = i;
        while (e < UriList.size() && UriList[e] != '\n' && UriList[e] != '\r')
            ++e;
        std::string line(UriList.begin() + std::ptrdiff_t(i), UriList.begin() + std::ptrdiff_t(e));
        i = e + 1;
        // Another machine's file (file://host/...) would be a path here that
        // names something else, and any other scheme is not a file.
        const bool local = StartsWithNoCase(line, "file:///") || StartsWithNoCase(line, "file://localhost/");
        if (line.empty() || line[0] == '#' || !local || line.find('\0') != std::string::npos)
            continue;
        out.insert(out.end(), line.begin(), line.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

bool DeliverDrop(IHostWindow& Window, int X, int Y, const std::string& Mime, const TBytes& Data)
{
    if (!Window.Events.OnDrop || Mime.empty())
        return false;
    if (Mime == "text/uri-list") {
        const TBytes files = LocalFileURIs(Data);
        if (files.empty())
            return false;
        return Window.Events.OnDrop(Window, X, Y, Mime, files);
    }
    return Window.Events.OnDrop(Window, X, Y, Mime, Data);
}

} // namespace plat::hostdetail
