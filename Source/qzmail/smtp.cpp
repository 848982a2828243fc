/*
 * Holds one SMTP conversation over a TQzSMTPConnection, from the connect to QUIT; SendMailSMTP
 * builds the message first and then runs it. SMTPSession goes in lock step: it sends a command and
 * ExpectReply throws unless the wanted code comes back, so a refusal leaves the function and the
 * connection's destructor closes the socket. The login follows the TLS steps because it depends on
 * whether the link is encrypted by then. The helpers choose the EHLO name, search the server's
 * features and prepare credentials and message text.
 */
#include "qzmail/smtp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/settings/secrets.h"
#include "platform/text/codepage.h"
#include "qzmail/mailmime.h"
#include "qzmail/smtpconnection.h"
#include "qzutils/base64.h"
#include "qzutils/strutils.h"

namespace qz {

using namespace plat;

namespace {

std::string HostName()
{
    char name[256] = {};
    // The last byte is never handed out and stays zero, so the name is terminated even if it was
    // cut short.
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

// The name goes into the EHLO command as it stands, so a single character outside letters, digits,
// "-" and "." rejects it. With "my_host" GetEHLOName moves on to its next choice.
bool IsDomainName(const std::string& s)
{
    if (s.empty() || s.size() > 253 || s.front() == '.' || s.front() == '-')
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

// A line of the message that starts with "." gets another one, which the
// server takes away again, so that no line of the message can end DATA.
std::string DotStuffed(const std::string& Msg)
{
    // For example "a\r\n.b" becomes "a\r\n..b\r\n": the second line gets its extra dot and the
    // missing line end is added.
    std::string r;
    r.reserve(Msg.size() + 64);
    size_t line = 0;
    while (line < Msg.size()) {
        if (Msg[line] == '.')
            r += '.';
        const size_t lf = Msg.find('\n', line);
        const size_t end = lf == std::string::npos ? Msg.size() : lf + 1;
        r.append(Msg, line, end - line);
        line = end;
    }
    // The caller appends ".\r\n", which ends DATA only when it stands on a line of its own. An
    // empty message becomes one empty line.
    if (!r.ends_with("\r\n"))
        r += "\r\n";
    return r;
}

// The port of SMTP over TLS (RFC 8314).
constexpr int kImplicitTLSPort = 465;

// The EHLO reply offers the extension: one of its lines after the first
// reads "250-<Name>" or "250 <Name>", perhaps followed by parameters.
bool Offers(const std::string& Reply, std::string_view Name)
{
    size_t line = 0;
    while (line < Reply.size()) {
        size_t end = Reply.find("\r\n", line);
        // ExpectReply joins the lines without a CR LF after the last, which therefore ends with
        // the text; end + 2 then lies past the size and the loop stops.
        if (end == std::string::npos)
            end = Reply.size();
        // Four characters are skipped for the code and its separator. In "250-STARTTLS" the name
        // fills the line to its end and matches; "250-STARTTLSX" is refused because an "X" follows
        // instead of a blank.
        if (end - line >= 4 + Name.size()) {
            const std::string_view word = std::string_view(Reply).substr(line + 4, Name.size());
            const size_t after = line + 4 + Name.size();
            if (SameTextASCII(UTF8ToString(word), UTF8ToString(Name)) && (after == end || Reply[after] == ' '))
                return true;
        }
        line = end + 2;
    }
    return false;
}

// The base64 of a credential on one line, wiped when it goes.
struct TSecretLine {
    std::string Text;
    explicit TSecretLine(const std::string& S)
        : Text(Base64EncodeRaw(S) + "\r\n")
    {
    }
    ~TSecretLine() { WipeSecret(Text); }
};

} // namespace

RawString GetLocalIP()
{
    const std::string name = HostName();
    if (name.empty())
        return RawString();
    addrinfo hints {};
    // The cast to sockaddr_in below relies on IPv4 results alone being asked for.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list)
        return RawString();
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr, buf, sizeof buf);
    freeaddrinfo(list);
    return buf;
}

RawString GetEHLOName()
{
    const std::string name = HostName();
    if (!name.empty()) {
        addrinfo hints {};
        hints.ai_flags = AI_CANONNAME;
        addrinfo* list = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0 && list) {
            // The canonical name belongs to the list, so it is copied before the list is freed.
            const std::string canon = list->ai_canonname ? list->ai_canonname : "";
            freeaddrinfo(list);
            // Without a dot the canonical name is not fully qualified and the plain host name is
            // tried instead.
            if (IsDomainName(canon) && canon.find('.') != std::string::npos)
                return canon;
        }
        if (IsDomainName(name))
            return name;
    }
    const RawString ip = GetLocalIP();
    return "[" + (ip.empty() ? RawString("127.0.0.1") : ip) + "]";
}

void SMTPSession(const RawString& Host, const RawString& User, const RawString& Password, int Port,
    const String& From, const String& AddressTo, const RawString& Msg, TStringList* Log, const TQzSMTPOptions& Options)
{
    // The addresses become commands: a line break in them would add
    // commands of the caller's text.
    CheckHeaderText(From, u"sender");
    CheckHeaderText(AddressTo, u"recipient list");
    TQzSMTPConnection c(Log, Options.TimeoutMs);
    c.Connect(Host, Port);
    // A server of implicit TLS waits for the handshake before it greets.
    if (Options.ImplicitTLS || Port == kImplicitTLSPort)
        c.StartTLS(Host, StringToUTF8(Options.CAFile));
    c.ExpectReply("220");
    const std::string ehlo = "EHLO " + GetEHLOName() + "\r\n";
    c.SendText(ehlo);
    std::string features = c.ExpectReply("250");
    if (!c.Secure() && Offers(features, "STARTTLS")) {
        c.SendText("STARTTLS\r\n");
        c.ExpectReply("220");
        c.StartTLS(Host, StringToUTF8(Options.CAFile));
        // What the server said before TLS may have been changed on the way.
        c.SendText(ehlo);
        features = c.ExpectReply("250");
    }
    if (!User.empty()) {
        if (!c.Secure() && !(Options.AllowPlainLoginOnLoopback && c.PeerIsLoopback())) {
            // Neither the user nor the password has been sent at this point; the server gets a
            // QUIT before the error is raised.
            c.SendText("QUIT\r\n");
            throw Exception(u"The server %s does not offer STARTTLS: the password is not sent unencrypted",
                { AnsiToString(Host) });
        }
        c.SendText("AUTH LOGIN\r\n");
        c.ExpectReply("334");
        // The temporary lives until the end of the statement, so the encoded text is wiped as soon
        // as SendText returns or throws. The flag keeps the line out of the log.
        c.SendText(TSecretLine(User).Text, true);
        c.ExpectReply("334");
        c.SendText(TSecretLine(Password).Text, true);
        c.ExpectReply("235");
    }
    String name, address;
    CutMailAddress(From, name, address);
    c.SendText("MAIL FROM: <" + StringToAnsi(name.empty() ? From : address) + ">\r\n");
    c.ExpectReply("250");
    String rest = Trim(AddressTo);
    while (!rest.empty()) {
        String next = Trim(CutMailAddress(rest, name, address));
        // Each pass must shorten the rest, or the loop would never end. If 40 characters go in and
        // 40 come back, the rest is dropped after this pass's address was used.
        if (next.size() >= rest.size())
            next.clear(); // nothing was read: nothing more can be
        rest = std::move(next);
        // An entry without an address gets no command.
        if (!address.empty()) {
            c.SendText("RCPT TO: <" + StringToAnsi(address) + ">\r\n");
            // One refused recipient throws here, before DATA, so the message then goes to none of
            // them.
            c.ExpectReply("250");
        }
    }
    c.SendText("DATA\r\n");
    c.ExpectReply("354");
    c.SendText(DotStuffed(Msg) + ".\r\n");
    c.ExpectReply("250");
    // The 250 above already means that the server took the message, so the reply to QUIT is not
    // read.
    c.SendText("QUIT\r\n");
}

void SendMailSMTP(const RawString& Host, const RawString& User, const RawString& Password, int Port,
    const String& From, const String& AddressTo, const String& Subject, const String& Body,
    const String& AttachmentFile, bool ConfirmReceipt, const TQzXMLNode* Parts, TStringList* Log,
    const TQzSMTPOptions& Options)
{
    RawString msg;
    // Built before the connection is opened: an attachment that cannot be read fails without the
    // server being contacted.
    BuildMIMEMessage(msg, From, AddressTo, Subject, Body, AttachmentFile, ConfirmReceipt, Parts);
    SMTPSession(Host, User, Password, Port, From, AddressTo, msg, Log, Options);
}

} // namespace qz
