/*
 * Carries an SMTP session's bytes over a TCP socket, in the clear at first and through OpenSSL
 * after StartTLS. Connect must come first; from then on SendText and Fill choose the path by
 * whether FSSL is set. Received bytes gather in FIn, where Fill appends them and ExpectReply takes
 * them out line by line, so bytes beyond one reply wait for the next call. Time-outs, failed sends
 * and unexpected codes become exceptions, and Close releases the TLS session, its context and the
 * socket in that order.
 */
#include "qzmail/smtpconnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/lists.h"
#include "platform/text/codepage.h"

namespace qz {

using namespace plat;

namespace {

// Pieces of one TLS record's worth: sent 512 bytes at a time, a large
// attachment becomes tens of thousands of records that both ends must
// seal and open one by one, and sending took twice as long as curl's.
constexpr size_t kPiece = 16384;
// A reply longer than this is no SMTP server's; reading stops there.
constexpr size_t kMaxReply = 65536;

SSL* Ssl(void* p)
{
    return static_cast<SSL*>(p);
}

// OpenSSL writes to its socket with write(), which raises SIGPIPE when the
// server has gone; the signal is held back on this thread while OpenSSL
// writes, and one it caused is taken before the mask is restored, so the
// failure shows as a write error instead of ending the program.
class TSigPipeBlock {
public:
    TSigPipeBlock()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was pending before has another cause; it is remembered so that the
        // destructor does not swallow it.
        FWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &FOld);
    }
    ~TSigPipeBlock()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!FWasPending && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero {};
            // The zero time-out makes this take the pending signal without waiting; only an
            // interrupted call is repeated.
            while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        // The old mask comes back last: with the signal still pending, unblocking it would deliver
        // it at once.
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }

private:
    sigset_t FOld;
    bool FWasPending;
};

bool IsLoopback(const sockaddr* a)
{
    if (a->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const in6_addr& x = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&x))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&x) && x.s6_addr[12] == 127;
    }
    return false;
}

// connect() bounded by the time-out: 0, or the errno of the failure.
int ConnectWithin(int s, const sockaddr* a, socklen_t len, int TimeoutMs)
{
    // The flags are kept and put back at the end, because the later sends and receives rely on a
    // blocking socket with time-outs.
    const int flags = fcntl(s, F_GETFL);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (connect(s, a, len) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            pollfd p { s, POLLOUT, 0 };
            int n;
            while ((n = poll(&p, 1, TimeoutMs)) < 0 && errno == EINTR) {
            }
            if (n == 0)
                err = ETIMEDOUT;
            else if (n < 0)
                err = errno;
            else {
                // The socket also becomes writable when the connect has failed; SO_ERROR tells the
                // two apart and is 0 on success.
                socklen_t l = sizeof err;
                getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &l);
            }
        }
    }
    fcntl(s, F_SETFL, flags);
    return err;
}

std::string OpenSSLErrors()
{
    std::string r;
    // Each call takes one error off this thread's queue, so the loop also leaves it empty for the
    // next failure.
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!r.empty())
            r += "; ";
        r += buf;
    }
    return r.empty() ? "the connection was closed during the handshake" : r;
}

[[noreturn]] void TLSError(const std::string& What)
{
    throw Exception(u"TLS error: %s", { UTF8ToString(What) });
}

} // namespace

// A time-out of zero or less becomes 60000: poll would wait without end on a negative one, and a
// zero socket time-out means none at all.
TQzSMTPConnection::TQzSMTPConnection(TStringList* Log, int TimeoutMs)
    : FLog(Log)
    , FTimeoutMs(TimeoutMs > 0 ? TimeoutMs : 60000)
{
}

TQzSMTPConnection::~TQzSMTPConnection()
{
    Close();
}

// Each handle is reset once released, so calling this again, as the destructor may, does nothing
// more.
void TQzSMTPConnection::Close()
{
    if (FSSL) {
        // SSL_shutdown writes its close notice to the socket, which must therefore still be open
        // and needs the guard against SIGPIPE.
        TSigPipeBlock block;
        SSL_shutdown(Ssl(FSSL));
        SSL_free(Ssl(FSSL));
        FSSL = nullptr;
    }
    if (FCtx) {
        SSL_CTX_free(static_cast<SSL_CTX*>(FCtx));
        FCtx = nullptr;
    }
    if (FSocket >= 0) {
        close(FSocket);
        FSocket = -1;
    }
    FIn.clear();
}

void TQzSMTPConnection::Connect(const std::string& Host, int Port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(Port);
    if (const int rc = getaddrinfo(Host.c_str(), port.c_str(), &hints, &list); rc != 0 || !list) {
        // getaddrinfo has its own error codes; with EAI_SYSTEM the real reason is in errno.
        throw Exception(u"Cannot resolve host %s. WSA error code: %d",
            { UTF8ToString(Host), rc == EAI_SYSTEM ? errno : rc });
    }
    int err = 0;
    // The addresses are tried in the resolver's order, each with the full time-out: three that do
    // not answer take 180 seconds at 60000 ms. The error reported is that of the last one.
    for (addrinfo* a = list; a; a = a->ai_next) {
        // SOCK_CLOEXEC keeps the socket from programs this process starts.
        const int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            // Saved first, since freeaddrinfo may change errno.
            const int e = errno;
            freeaddrinfo(list);
            throw Exception(u"Cannot create socket. WSA error code: %d", { e });
        }
        err = ConnectWithin(s, a->ai_addr, a->ai_addrlen, FTimeoutMs);
        if (err == 0) {
            FSocket = s;
            FLoopback = IsLoopback(a->ai_addr);
            break;
        }
        close(s);
    }
    freeaddrinfo(list);
    if (FSocket < 0)
        throw Exception(u"Cannot connect to %s. WSA error code: %d", { UTF8ToString(Host), err });
    // 1500 ms become 1 second and 500000 microseconds. OpenSSL uses the same socket, so the bounds
    // hold for TLS as well.
    timeval tv { FTimeoutMs / 1000, (FTimeoutMs % 1000) * 1000 };
    setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(FSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void TQzSMTPConnection::SendText(const std::string& S, bool Secret)
{
    // Logged before sending, so a command that fails to go out still shows. The message after DATA
    // becomes a single entry.
    if (FLog && !Secret) {
        std::string_view shown = S;
        if (shown.ends_with("\r\n"))
            shown.remove_suffix(2);
        FLog->Add(AnsiToString(shown));
    }
    // Only bytes reported as sent are counted, so a short write goes on where it stopped. 40000
    // bytes go out as 16384, 16384 and 7232 when each piece is taken whole.
    for (size_t done = 0; done < S.size();) {
        const size_t n = std::min(kPiece, S.size() - done);
        int err = 0;
        ssize_t sent;
        if (FSSL) {
            TSigPipeBlock block;
            errno = 0;
            sent = SSL_write(Ssl(FSSL), S.data() + done, int(n));
            if (sent <= 0) {
                const int e = SSL_get_error(Ssl(FSSL), int(sent));
                // On this blocking socket a "want" result means that the socket's time-out ran
                // out. The error is worked out inside the block, before the guard's destructor
                // makes calls that may change errno. EPIPE stands in when errno is 0, so a failure
                // never looks like success.
                err = e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ? ETIMEDOUT : errno ? errno : EPIPE;
            }
        } else {
            // MSG_NOSIGNAL does for the plain socket what TSigPipeBlock does for OpenSSL.
            sent = send(FSocket, S.data() + done, n, MSG_NOSIGNAL);
            if (sent < 0)
                err = errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno;
        }
        // Nothing was counted, so the next pass offers the same bytes with the same length, as
        // SSL_write requires of a repeated call.
        if (err == EINTR)
            continue;
        if (err)
            throw Exception(u"Send error. WSA error code: %d", { err });
        done += size_t(sent);
    }
}

void TQzSMTPConnection::ReceiveError(int Err)
{
    throw Exception(u"Receive error. WSA error code: %d", { Err });
}

// Returns true after adding at least one byte to FIn and false when the server has closed the
// connection; a time-out or other error throws.
bool TQzSMTPConnection::Fill()
{
    char buf[4096];
    for (;;) {
        if (FSSL) {
            // Cleared so that a value left by an earlier call is not taken for this read's error;
            // the test for a plain close below relies on it.
            errno = 0;
            const int n = SSL_read(Ssl(FSSL), buf, sizeof buf);
            if (n > 0) {
                FIn.append(buf, size_t(n));
                return true;
            }
            const int e = SSL_get_error(Ssl(FSSL), n);
            if (e == SSL_ERROR_ZERO_RETURN)
                return false;
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
                ReceiveError(ETIMEDOUT);
            if (e == SSL_ERROR_SYSCALL && errno == EINTR)
                continue;
            if (e == SSL_ERROR_SYSCALL && errno == 0)
                return false; // closed without a TLS close_notify
            ReceiveError(errno ? errno : ECONNRESET);
        }
        const ssize_t n = recv(FSocket, buf, sizeof buf, 0);
        if (n > 0) {
            FIn.append(buf, size_t(n));
            return true;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        // EAGAIN here means that SO_RCVTIMEO ran out, and it is reported as a time-out.
        ReceiveError(errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno);
    }
}

std::string TQzSMTPConnection::ExpectReply(const std::string& Code)
{
    std::string reply;
    size_t looked = 0; // bytes of FIn known to hold no line end
    bool ended = false, overflow = false;
    while (!ended) {
        const size_t lf = FIn.find('\n', looked);
        if (lf == std::string::npos) {
            looked = FIn.size();
            // Finished lines and waiting bytes count together, so neither an endless line nor
            // endless "250-" lines without a pause can fill the memory unchecked.
            overflow = reply.size() + FIn.size() > kMaxReply;
            if (overflow || !Fill())
                break;
            continue;
        }
        std::string line = FIn.substr(0, lf);
        // What follows the line stays in FIn, for the next line or the next reply.
        FIn.erase(0, lf + 1);
        looked = 0;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "250-..." continues the reply; "250 ..." or "250" ends it.
        ended = line.size() < 4 || line[3] != '-';
        if (FLog)
            FLog->Add(AnsiToString(line));
        if (!reply.empty())
            reply += "\r\n";
        reply += line;
    }
    if (!ended && !FIn.empty()) {
        // The server closed the connection (or went past the bound) within
        // a line: that part is the end of what it said.
        std::string rest = FIn.substr(0, std::min(FIn.size(), kMaxReply));
        FIn.clear();
        if (FLog)
            FLog->Add(AnsiToString(rest));
        reply += (reply.empty() ? "" : "\r\n") + rest;
    }
    // The code is compared with the first line's. An empty reply, from a server that closed at
    // once, fails here too, and one past the bound fails even with the right code.
    if (overflow || reply.compare(0, 3, Code) != 0)
        throw Exception(u"Error: %s expected, %s received", { UTF8ToString(Code), AnsiToString(reply) });
    return reply;
}

void TQzSMTPConnection::StartTLS(const std::string& Host, const std::string& CAFile)
{
    // Bytes that came after the server's "220" were sent before TLS began
    // and could come from anyone on the way: they must not be read as if
    // the TLS session had sent them.
    if (!FIn.empty())
        TLSError("the server sent data before the TLS handshake");
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        TLSError(OpenSSLErrors());
    // Stored at once, so that Close frees it when a later step throws.
    FCtx = ctx;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Without SSL_VERIFY_PEER a client's handshake would go on with a certificate that does not
    // verify.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    const int loaded = CAFile.empty() ? SSL_CTX_set_default_verify_paths(ctx)
                                      : SSL_CTX_load_verify_locations(ctx, CAFile.c_str(), nullptr);
    if (loaded != 1)
        TLSError("cannot load the trusted certificates: " + OpenSSLErrors());
    SSL* ssl = SSL_new(ctx);
    if (!ssl)
        TLSError(OpenSSLErrors());
    FSSL = ssl;
    SSL_set_fd(ssl, FSocket);
    in6_addr ip;
    // The parsed bytes are not used; the calls only test whether Host is an address. An address is
    // compared with the certificate's IP entries and gets no server name extension, which carries
    // host names only.
    if (inet_pton(AF_INET, Host.c_str(), &ip) == 1 || inet_pton(AF_INET6, Host.c_str(), &ip) == 1)
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), Host.c_str());
    else {
        // Tells a server with several names which certificate to present.
        SSL_set_tlsext_host_name(ssl, Host.c_str());
        // "*.example.org" may still match, but "ma*.example.org" may not.
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // Verifying the chain alone would accept a valid certificate issued for some other host;
        // this ties it to the name asked for.
        SSL_set1_host(ssl, Host.c_str());
    }
    int rc;
    {
        TSigPipeBlock block;
        rc = SSL_connect(ssl);
    }
    if (rc != 1) {
        // Read before ssl is freed. A certificate problem is named in preference to the general
        // error queue.
        const long v = SSL_get_verify_result(ssl);
        const std::string why = v != X509_V_OK ? std::string("certificate verify failed: ") + X509_verify_cert_error_string(v)
                                               : OpenSSLErrors();
        // A session that never began is not shut down.
        SSL_free(ssl);
        // Close tests this pointer, so resetting it prevents both a shutdown and a second free;
        // the context stays for Close to release.
        FSSL = nullptr;
        TLSError(why);
    }
}

} // namespace qz
