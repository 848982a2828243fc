#pragma once
// The loopback HTTP and HTTPS servers of test_server.py, started once for a
// test program and stopped at its end, with the parsed form of their /echo
// answer.

#include <string>
#include <utility>
#include <vector>

#include "platform/text/ustring.h"
#include "script_server.h"

namespace qztest {

class LoopbackServers {
public:
    // Makes the certificates in a new temporary folder and starts the
    // servers; false (with the reason in Error()) when that fails.
    bool Start();
    void Stop();

    int Plain() const { return FPorts[0]; }
    int Other() const { return FPorts[1]; }
    int Tls() const { return FPorts[2]; }
    int MutualTls() const { return FPorts[3]; }
    const std::string& Error() const { return FError; }
    // A file the server script made: "ca.pem", "client-with-key.pem" ...
    plat::String File(const std::string& name) const;

    static plat::String Url(const char* scheme, int port, const std::string& path, const char* host = "127.0.0.1");
    // A port of 127.0.0.1 on which nothing listens.
    static int RefusingPort();

private:
    ScriptServer FServer;
    int FPorts[4] = {};
    std::string FFolder;
    std::string FError;
};

struct EchoedRequest {
    std::string RequestLine;
    std::vector<std::pair<std::string, std::string>> Headers;
    int ClientPort = 0;
    int ServerPort = 0;
    std::string Body;

    std::vector<std::string> HeaderNames() const;
    // The value of a header, or "<none>".
    std::string Header(const std::string& name) const;
};

EchoedRequest ParseEcho(const plat::String& text);

} // namespace qztest
