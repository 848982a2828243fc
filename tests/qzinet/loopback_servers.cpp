#include "loopback_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace qztest {

bool LoopbackServers::Start()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qzinet-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        FError = "cannot make a temporary folder";
        return false;
    }
    FFolder = tmpl;

    const std::string line = FServer.Start({ QZINET_PYTHON, QZINET_TEST_SERVER, FFolder, QZINET_OPENSSL });
    std::istringstream words(line);
    std::string tag;
    words >> tag >> FPorts[0] >> FPorts[1] >> FPorts[2] >> FPorts[3];
    if (tag != "PORTS" || !words) {
        FError = "the test server did not start: \"" + line + "\"";
        return false;
    }
    return true;
}

void LoopbackServers::Stop()
{
    FServer.Stop();
    if (!FFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
    FFolder.clear();
}

plat::String LoopbackServers::File(const std::string& name) const
{
    return plat::UTF8ToString(FFolder + "/" + name);
}

plat::String LoopbackServers::Url(const char* scheme, int port, const std::string& path, const char* host)
{
    return plat::UTF8ToString(std::string(scheme) + "://" + host + ":" + std::to_string(port) + path);
}

int LoopbackServers::RefusingPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s); // bound but never listening: nothing accepts there now
    return ntohs(a.sin_port);
}

std::vector<std::string> EchoedRequest::HeaderNames() const
{
    std::vector<std::string> names;
    for (auto& h : Headers)
        names.push_back(h.first);
    return names;
}

std::string EchoedRequest::Header(const std::string& name) const
{
    for (auto& h : Headers)
        if (h.first == name)
            return h.second;
    return "<none>";
}

EchoedRequest ParseEcho(const plat::String& text)
{
    std::string s = plat::StringToUTF8(text);
    EchoedRequest r;
    size_t bodyAt = s.find("\nbody=");
    if (bodyAt == std::string::npos)
        return r;
    r.Body = s.substr(bodyAt + 6);
    std::istringstream lines(s.substr(0, bodyAt));
    std::getline(lines, r.RequestLine);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("port="))
            r.ClientPort = std::atoi(line.c_str() + 5);
        else if (line.starts_with("server="))
            r.ServerPort = std::atoi(line.c_str() + 7);
        else if (size_t colon = line.find(": "); colon != std::string::npos)
            r.Headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return r;
}

} // namespace qztest
