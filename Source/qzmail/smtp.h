#pragma once
// Sending a message by SMTP: on port 465 (or wherever the options ask for
// it) TLS from the first byte; otherwise EHLO, STARTTLS when the server
// offers it (and then EHLO again); AUTH LOGIN when a user is given, MAIL FROM, one RCPT TO
// per recipient, DATA with the message (dot-stuffed) and QUIT. The call
// blocks until the server has answered the last command. Failures raise
// plat::Exception with the texts of smtpconnection.h, or:
//   "The server %s does not offer STARTTLS: the password is not sent
//    unencrypted" - a user is given, TLS was not offered, and the plain
//    login was not allowed (loopback servers only, see TQzSMTPOptions);
//   EQzMailHeaderError - CR, LF or NUL in the sender, the recipients, the
//    subject or a part's name (mailmime.h), before any connection.
// The password never goes to the log or into a message.

#include "platform/text/ustring.h"

namespace plat {
class TStringList;
}

namespace qz {

class TQzXMLNode;

struct TQzSMTPOptions {
    // Bounds the connect and each wait for the server, in milliseconds.
    int TimeoutMs = 60000;
    // PEM file of the certificates trusted for the server; empty trusts the
    // system's.
    plat::String CAFile;
    // Logging in without TLS, to a server on this machine only (a test
    // server, a local relay that offers no TLS).
    bool AllowPlainLoginOnLoopback = false;
    // TLS from the connection's first byte ("SMTPS", implicit TLS) on any
    // port; on port 465 it is always so.
    bool ImplicitTLS = false;
};

// The dotted IPv4 address of the host's name; empty when it does not
// resolve.
plat::RawString GetLocalIP();
// The name this host gives in EHLO: its fully qualified name, else its
// plain name, else its address as a literal ("[192.0.2.1]").
plat::RawString GetEHLOName();

// Host, User and Password are in the system code page; Msg is the whole
// message, its lines ending with CR LF. Log, when given, gets each line
// sent and received except the two lines of the credentials.
void SMTPSession(const plat::RawString& Host, const plat::RawString& User, const plat::RawString& Password, int Port,
    const plat::String& From, const plat::String& AddressTo, const plat::RawString& Msg, plat::TStringList* Log,
    const TQzSMTPOptions& Options = {});

// BuildMIMEMessage (mailmime.h) and SMTPSession.
void SendMailSMTP(const plat::RawString& Host, const plat::RawString& User, const plat::RawString& Password, int Port,
    const plat::String& From, const plat::String& AddressTo, const plat::String& Subject, const plat::String& Body,
    const plat::String& AttachmentFile, bool ConfirmReceipt, const TQzXMLNode* Parts, plat::TStringList* Log,
    const TQzSMTPOptions& Options = {});

} // namespace qz
