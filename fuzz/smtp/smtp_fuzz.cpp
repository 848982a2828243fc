// The SMTP client reading what a server answers: the input is everything a
// server on this machine sends on one connection (the greeting, the EHLO
// features, the replies to STARTTLS, AUTH, MAIL, RCPT and DATA, however
// they are cut into lines), after which the server closes its side. The
// first byte chooses whether a user logs in and whether the plain login
// to this machine is allowed. Whatever arrives, the session ends (sent or
// with the client's error) without a crash, a hang or a read past what
// came, and the password never reaches the log.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/lists.h"
#include "qzutils/base64.h"
#include "qzmail/smtp.h"

namespace {

constexpr char kPassword[] = "Pa55-w0rd-never-logged";

// One listening socket on the loopback address for the whole run.
int Listener(int& Port)
{
    static int port = 0;
    static const int fd = [] {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0)
            std::abort();
        socklen_t n = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        return s;
    }();
    Port = port;
    return fd;
}

// Takes one connection, sends Replies, closes its sending side and reads
// what the client says until the client closes.
void Serve(int Listening, std::string Replies)
{
    const int c = accept(Listening, nullptr, nullptr);
    if (c < 0)
        return;
    for (size_t done = 0; done < Replies.size();) {
        const ssize_t n = send(c, Replies.data() + done, Replies.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    shutdown(c, SHUT_WR);
    char buf[4096];
    while (recv(c, buf, sizeof buf, 0) > 0) {
    }
    close(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    const uint8_t mode = Data[0];
    int port = 0;
    const int listening = Listener(port);
    std::thread server(Serve, listening, std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
    plat::TStringList log;
    qz::TQzSMTPOptions options;
    options.TimeoutMs = 5000;
    options.AllowPlainLoginOnLoopback = mode & 2;
    try {
        qz::SMTPSession("127.0.0.1", mode & 1 ? "user" : "", kPassword, port, u"a@example.org",
            u"b@example.org, C <c@example.org>", "Subject: x\r\n\r\nbody\r\n.\r\n", &log, options);
    } catch (const plat::Exception&) {
    }
    server.join();
    // What the server said goes to the log as it came: only a server that
    // never said the password can show that the client did not log it.
    static const std::string encoded = qz::Base64EncodeRaw(kPassword);
    const std::string replies(reinterpret_cast<const char*>(Data), Size);
    if (replies.find(kPassword) != std::string::npos || replies.find(encoded) != std::string::npos)
        return 0;
    for (int i = 0; i < log.Count(); ++i) {
        const std::string line = plat::StringToUTF8(log[i]);
        if (line.find(kPassword) != std::string::npos || line.find(encoded) != std::string::npos)
            std::abort();
    }
    return 0;
}
