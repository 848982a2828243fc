#include "platform/host/host.h"

#include "platform/host/headless.h"

namespace plat {

namespace {
IWindowHost* GInstalled = nullptr;
} // namespace

IWindowHost& WindowHost()
{
    if (GInstalled)
        return *GInstalled;
    // Made on first use and kept to the end: windows of static objects may
    // still reach it while the process goes down.
    static THeadlessHost* headless = new THeadlessHost();
    return *headless;
}

IWindowHost* SetWindowHost(IWindowHost* Host)
{
    IWindowHost* old = GInstalled;
    GInstalled = Host;
    return old;
}

bool URISchemeAllowed(StringView Uri, const std::function<bool(const String& FileName)>& AllowFile)
{
    auto starts = [&](StringView prefix) {
        return Uri.size() >= prefix.size() && SameTextASCII(Uri.substr(0, prefix.size()), prefix);
    };
    if (starts(u"http://") || starts(u"https://") || starts(u"mailto:"))
        return true;
    if (starts(u"file:")) {
        StringView rest = Uri.substr(5);
        // file:///path and file://host/path: only the local form names a
        // file of this machine.
        if (rest.size() >= 3 && rest.substr(0, 3) == u"///")
            rest = rest.substr(2);
        else if (rest.size() >= 2 && rest.substr(0, 2) == u"//")
            return false;
        return AllowFile && !rest.empty() && AllowFile(String(rest));
    }
    return false;
}

} // namespace plat
