/*
 * Plays the far end of the mail tests: a child process with four SMTP ports, a scripted server
 * inside the test program, and a Python reader for finished messages. The child is handed a
 * temporary folder, and the tests learn of its mail from files there, mail-N.json and mail-N.eml,
 * so the message getters are of use only between Start and Stop. The scripted server works on a
 * thread of its own and records what it reads. Its getters join that thread before they return a
 * record, which is why only the connected flag is atomic and there is no lock.
 */
#include "mail_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qztest {

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string TempFolder(const char* prefix)
{
    // mkdtemp writes the real name over the X's in place, so on success tmpl itself is the
    // folder's path. An empty string reports failure.
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

} // namespace

bool MailServers::Start()
{
    FFolder = TempFolder("qzmail");
    if (FFolder.empty()) {
        FError = "cannot make a temporary folder";
        return false;
    }
    const std::string line = FServer.Start({ QZMAIL_PYTHON, QZMAIL_SMTP_SERVER, FFolder, QZMAIL_OPENSSL },
        // The servers' own account of refused handshakes goes to a file.
        FFolder + "/server.log");
    std::istringstream words(line);
    std::string tag;
    // A line such as "PORTS 4001 4002 4003 4004" fills the four slots in the order the port
    // getters index them. A missing or non-numeric port leaves the stream failed, which the next
    // test catches along with a wrong tag.
    words >> tag >> FPorts[0] >> FPorts[1] >> FPorts[2] >> FPorts[3];
    if (tag != "PORTS" || !words) {
        FError = "the SMTP test server did not start: \"" + line + "\"";
        return false;
    }
    return true;
}

void MailServers::Stop()
{
    // The servers are stopped before the folder they were given is removed.
    FServer.Stop();
    if (!FFolder.empty()) {
        // With an error code, remove_all reports a failed removal there and does not throw for it.
        std::error_code ec;
        fs::remove_all(FFolder, ec);
    }
    FFolder.clear();
}

plat::String MailServers::CAFile() const
{
    return plat::UTF8ToString(FFolder + "/ca.pem");
}

int MailServers::Received() const
{
    int n = 0;
    // Counts upwards until a number is missing: with mail-1.json and mail-2.json there, and no
    // mail-3.json, the answer is 2. The files must therefore be numbered from 1 without gaps.
    while (fs::exists(FFolder + "/mail-" + std::to_string(n + 1) + ".json"))
        ++n;
    return n;
}

std::string MailServers::Message(int n) const
{
    return ReadFile(FFolder + "/mail-" + std::to_string(n) + ".eml");
}

std::string MailServers::Envelope(int n) const
{
    return ReadFile(FFolder + "/mail-" + std::to_string(n) + ".json");
}

std::string ParseWithPython(const std::string& Message)
{
    const std::string folder = TempFolder("qzmime");
    const std::string file = folder + "/message.eml";
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the reader opens it.
    std::ofstream(file, std::ios::binary) << Message;
    const std::string cmd = std::string("'") + QZMAIL_PYTHON + "' '" + QZMAIL_MIME_READER + "' '" + file + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // A zero from fread ends the output; pclose then waits for the reader to exit, and only
        // after that is its input file removed.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return out;
}

ScriptedServer::ScriptedServer(std::vector<std::string> Replies)
    : FReplies(std::move(Replies))
{
    // Close-on-exec keeps programs started by the tests from inheriting the listening socket.
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the zeroed address is 0, so the system picks a free one and getsockname below
    // tells which.
    bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FListen, 1);
    getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    // Started last, because Run uses the listening socket. Clients can connect even before the
    // thread polls, as the kernel queues them after listen.
    FThread = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer()
{
    // Run polls and accepts on FListen, so the thread has to end before the socket is closed.
    if (FThread.joinable())
        FThread.join();
    close(FListen);
}

const std::vector<std::string>& ScriptedServer::Commands()
{
    // Run reads until the client closes, so a test must let go of its connection first or this
    // waits on. Later calls find nothing to join and return at once.
    if (FThread.joinable())
        FThread.join();
    return FCommands;
}

const std::string& ScriptedServer::Data()
{
    Commands();
    return FData;
}

bool ScriptedServer::Connected()
{
    Commands();
    return FConnected;
}

void ScriptedServer::Run()
{
    // A client that never comes is given 20 seconds.
    pollfd p { FListen, POLLIN, 0 };
    if (poll(&p, 1, 20000) <= 0)
        return;
    const int s = accept(FListen, nullptr, nullptr);
    if (s < 0)
        return;
    FConnected = true;
    std::string in;
    // One recv may bring half a line or several, so the unread rest stays in the buffer for the
    // next call: "QUIT\r\nX" gives "QUIT" and keeps "X". False means the client closed or the read
    // failed.
    auto readUntil = [&](const std::string& end, std::string& got) {
        for (;;) {
            if (const size_t at = in.find(end); at != std::string::npos) {
                got = in.substr(0, at);
                in.erase(0, at + end.size());
                return true;
            }
            char buf[65536];
            const ssize_t n = recv(s, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            in.append(buf, size_t(n));
        }
    };
    // The reply "25|0 ok" goes out as "25" and, after the pause, "0 ok". MSG_NOSIGNAL turns a send
    // to a departed client into an error instead of a SIGPIPE that would end the test program.
    auto send = [&](const std::string& reply) {
        size_t start = 0;
        for (;;) {
            const size_t bar = reply.find('|', start);
            const std::string piece = reply.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            ::send(s, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (bar == std::string::npos)
                break;
            usleep(50000);
            start = bar + 1;
        }
    };
    bool open = true;
    for (size_t i = 0; i < FReplies.size() && open; ++i) {
        const std::string& r = FReplies[i];
        // The greeting at index 0 goes out before anything is read.
        if (i > 0) {
            std::string line;
            const bool data = FReplies[i - 1].starts_with("354");
            if (!readUntil(data ? "\r\n.\r\n" : "\r\n", line))
                break;
            // The end marker swallows the line break before the dot, so it is put back:
            // "Hi\r\n.\r\n" is stored as "Hi\r\n". Dots the client doubled stay doubled.
            if (data)
                FData = line + "\r\n";
            else
                FCommands.push_back(line);
        }
        if (r.ends_with("<close>")) {
            // Seven is the length of "<close>", which is not sent.
            send(r.substr(0, r.size() - 7));
            open = false;
        }
        else if (r == "<silent>") {
            std::string ignored;
            // This marker is not expected in mail text, so the call keeps reading until the client
            // closes.
            readUntil("\x01never", ignored);
            open = false;
        } else
            send(r);
    }
    // After the script: whatever else comes (a QUIT, say) is recorded.
    for (std::string line; open && readUntil("\r\n", line);)
        FCommands.push_back(line);
    close(s);
}

int RefusingPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The socket is bound but never listens, so the number is real yet has no server behind it.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

} // namespace qztest
