#pragma once
// One SMTP connection: a TCP socket that can be turned into TLS (STARTTLS),
// with the line-level sending and reply reading of the dialogue. Failures
// raise plat::Exception with the sender's fixed texts; "WSA error code" is
// the system's errno (110, ETIMEDOUT, for a time-out).
//
// The server's certificate is verified against the trusted certificates
// (the system's, or the PEM file the options name) and must name the host
// that was asked for (its DNS name or its IP address); only TLS 1.2 or
// later is spoken.

#include <memory>
#include <string>
#include <vector>

#include "platform/text/ustring.h"

namespace plat {
class TStringList;
}

namespace qz {

class TQzSMTPConnection {
public:
    // Log may be null; Timeout in milliseconds bounds the connect and each
    // wait for the server to take or give bytes.
    TQzSMTPConnection(plat::TStringList* Log, int TimeoutMs);
    ~TQzSMTPConnection();
    TQzSMTPConnection(const TQzSMTPConnection&) = delete;
    TQzSMTPConnection& operator=(const TQzSMTPConnection&) = delete;

    // Resolves Host and connects to the first of its addresses that
    // answers: "Cannot resolve host %s. WSA error code: %d", "Cannot create
    // socket. WSA error code: %d", "Cannot connect to %s. WSA error code: %d".
    void Connect(const std::string& Host, int Port);
    // The address connected to is in 127.0.0.0/8 or is ::1.
    bool PeerIsLoopback() const { return FLoopback; }

    // Sends S in pieces of at most 16 KiB, adding it to the log (without
    // its line end) unless Secret: "Send error. WSA error code: %d".
    void SendText(const std::string& S, bool Secret = false);
    // Reads one whole reply, of one line or many ("250-..." lines up to a
    // "250 ..." line), however the bytes arrive; each line goes to the log.
    // A reply whose first three characters are not Code raises
    // "Error: %s expected, %s received" with the reply's text; a failed or
    // timed-out read "Receive error. WSA error code: %d". Returns the reply,
    // lines joined by CR LF, without its last line end.
    std::string ExpectReply(const std::string& Code);

    // TLS over the open connection, verified for Host; CAFile empty trusts
    // the system's certificates. "TLS error: %s" when the handshake or the
    // verification fails.
    void StartTLS(const std::string& Host, const std::string& CAFile);
    bool Secure() const { return FSSL != nullptr; }

    void Close();

private:
    // One read of at most 4096 bytes into FIn; false at the end of the
    // stream.
    bool Fill();
    [[noreturn]] void ReceiveError(int Err);

    plat::TStringList* FLog;
    int FTimeoutMs;
    int FSocket = -1;
    bool FLoopback = false;
    void* FCtx = nullptr; // SSL_CTX
    void* FSSL = nullptr; // SSL
    std::string FIn; // bytes read and not yet taken
};

} // namespace qz
