#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "mail_servers.h"
#include "platform/core/exceptions.h"
#include "platform/core/lists.h"
#include "qzmail/qzmail.h"
#include "qzutils/base64.h"

using namespace qz;
using plat::RawString;
using plat::String;
using qztest::ScriptedServer;

namespace {

const RawString kUser = "mailer", kPassword = "Secr3t pass";

std::string Message(const plat::Exception& e)
{
    return plat::StringToUTF8(e.Message());
}

// The message of what the call raised, or "" when it returned.
template <class F> std::string Failure(F f)
{
    try {
        f();
    } catch (const plat::Exception& e) {
        return Message(e);
    }
    return "";
}

class Smtp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Servers = new qztest::MailServers;
        if (!Servers->Start())
            StartError = Servers->Error();
    }
    static void TearDownTestSuite()
    {
        Servers->Stop();
        delete Servers;
        Servers = nullptr;
    }
    void SetUp() override { ASSERT_EQ(StartError, ""); }

    static TQzSMTPOptions Trusting()
    {
        TQzSMTPOptions o;
        o.CAFile = Servers->CAFile();
        o.TimeoutMs = 10000;
        return o;
    }

    static inline qztest::MailServers* Servers = nullptr;
    static inline std::string StartError;
};

// The whole road over TLS: the message arrives byte for byte (dot-stuffing
// undone by the server), from the bare address, to both recipients, with
// the host's name in EHLO, after a login under TLS; the log shows the
// dialogue but neither credential.
TEST_F(Smtp, SendsOverStartTlsWithLoginToTwoRecipients)
{
    const RawString msg = "Subject: dots\r\n\r\n.leading dot\r\n.\r\n..two\r\nlast\r\n";
    plat::TStringList log;
    const int before = Servers->Received();
    for (const char* host : { "127.0.0.1", "localhost" })
        SMTPSession(host, kUser, kPassword, Servers->Tls(), u"J\u00f6rg <joerg@example.com>",
            u"anna@example.org, \"Ben B.\" <ben@example.net>,", msg, &log, Trusting());
    ASSERT_EQ(Servers->Received(), before + 2);
    EXPECT_EQ(Servers->Message(before + 1), msg);
    const std::string env = Servers->Envelope(before + 1);
    EXPECT_EQ(env,
        "{\"mail_from\": \"joerg@example.com\", \"rcpt_tos\": [\"anna@example.org\", \"ben@example.net\"], \"ehlo\": \""
            + GetEHLOName() + "\", \"authenticated\": true, \"tls\": true}");
    in_addr bare;
    EXPECT_NE(inet_pton(AF_INET, GetEHLOName().c_str(), &bare), 1) << "EHLO names the host, not a bare address";

    const String text = log.Text();
    EXPECT_NE(text.find(u"STARTTLS"), String::npos);
    EXPECT_NE(text.find(u"AUTH LOGIN"), String::npos);
    EXPECT_NE(text.find(u"235 "), String::npos);
    EXPECT_EQ(text.find(plat::UTF8ToString(kPassword)), String::npos);
    EXPECT_EQ(text.find(plat::UTF8ToString(Base64EncodeRaw(kPassword))), String::npos);
    EXPECT_EQ(text.find(plat::UTF8ToString(Base64EncodeRaw(kUser))), String::npos);
}

TEST_F(Smtp, SendMailBuildsAndSendsTheMessage)
{
    const int before = Servers->Received();
    SendMailSMTP("localhost", kUser, kPassword, Servers->Tls(), u"a@example.com", u"b@example.com", u"Gr\u00fc\u00dfe",
        u"Body", u"", false, nullptr, nullptr, Trusting());
    ASSERT_EQ(Servers->Received(), before + 1);
    const std::string got = Servers->Message(before + 1);
    EXPECT_NE(got.find("Subject: =?utf-8?B?R3LDvMOfZQ==?=\r\n"), std::string::npos) << got;
    EXPECT_NE(got.find("\r\nQm9keQ==\r\n"), std::string::npos);
}

// The certificate must chain to a trusted root and name the host asked for.
TEST_F(Smtp, CertificateAndHostNameAreVerified)
{
    const std::string wrong = Failure([] {
        SMTPSession("localhost", kUser, kPassword, Servers->WrongName(), u"a@x.test", u"b@y.test", "x\r\n", nullptr,
            Trusting());
    });
    EXPECT_TRUE(wrong.starts_with("TLS error: certificate verify failed: ")) << wrong;
    TQzSMTPOptions system;
    system.TimeoutMs = 10000;
    const std::string untrusted = Failure([&] {
        SMTPSession("localhost", "", "", Servers->Tls(), u"a@x.test", u"b@y.test", "x\r\n", nullptr, system);
    });
    EXPECT_TRUE(untrusted.starts_with("TLS error: certificate verify failed: ")) << untrusted;
    EXPECT_EQ(Failure([] {
        SMTPSession("127.0.0.1", kUser, "wrong", Servers->Tls(), u"a@x.test", u"b@y.test", "x\r\n", nullptr, Trusting());
    }),
        "Error: 235 expected, 535 5.7.8 Authentication credentials invalid received");
}

// Without TLS the password is not sent, unless the server is on this
// machine and the caller allowed it; without a user nothing needs TLS.
TEST_F(Smtp, LoginWithoutTlsOnlyOnLoopbackWhenAllowed)
{
    const int before = Servers->Received();
    EXPECT_EQ(Failure([] {
        SMTPSession("127.0.0.1", kUser, kPassword, Servers->Plain(), u"a@x.test", u"b@y.test", "x\r\n", nullptr,
            Trusting());
    }),
        "The server 127.0.0.1 does not offer STARTTLS: the password is not sent unencrypted");
    EXPECT_EQ(Servers->Received(), before);
    TQzSMTPOptions allowed = Trusting();
    allowed.AllowPlainLoginOnLoopback = true;
    SMTPSession("127.0.0.1", kUser, kPassword, Servers->Plain(), u"a@x.test", u"b@y.test", "x\r\n", nullptr, allowed);
    SMTPSession("127.0.0.1", "", "", Servers->Plain(), u"a@x.test", u"b@y.test", "y\r\n", nullptr, Trusting());
    ASSERT_EQ(Servers->Received(), before + 2);
    EXPECT_NE(Servers->Envelope(before + 1).find("\"authenticated\": true, \"tls\": false"), std::string::npos);
}

// SMTP over TLS from the first byte: the greeting comes through TLS, the
// login follows without STARTTLS, the certificate is verified as ever; a
// server that speaks plain text fails the handshake at once instead of
// leaving the client waiting for a greeting.
TEST_F(Smtp, ImplicitTlsFromTheFirstByte)
{
    const int before = Servers->Received();
    plat::TStringList log;
    TQzSMTPOptions implicit = Trusting();
    implicit.ImplicitTLS = true;
    SMTPSession("localhost", kUser, kPassword, Servers->Implicit(), u"a@x.test", u"b@y.test", "x\r\n", &log, implicit);
    ASSERT_EQ(Servers->Received(), before + 1);
    EXPECT_NE(Servers->Envelope(before + 1).find("\"authenticated\": true, \"tls\": true"), std::string::npos)
        << Servers->Envelope(before + 1);
    EXPECT_EQ(log.Text().find(u"STARTTLS"), String::npos);

    TQzSMTPOptions untrusted = implicit;
    untrusted.CAFile.clear();
    EXPECT_TRUE(Failure([&] {
        SMTPSession("localhost", kUser, kPassword, Servers->Implicit(), u"a@x.test", u"b@y.test", "x\r\n", nullptr,
            untrusted);
    }).starts_with("TLS error: certificate verify failed: "));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Failure([&] {
        SMTPSession("127.0.0.1", kUser, kPassword, Servers->Plain(), u"a@x.test", u"b@y.test", "x\r\n", nullptr,
            implicit);
    }).starts_with("TLS error: "));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Servers->Received(), before + 1);
}

// Injection through the envelope is refused before any connection.
TEST(SmtpScripted, LineBreaksInAddressesAreRefusedBeforeConnecting)
{
    ScriptedServer s({ "220 hi\r\n" });
    for (const auto& [from, to] : { std::pair { u"a@x.test>\r\nRCPT TO:<evil@x.test", u"b@y.test" },
             std::pair { u"a@x.test", u"b@y.test\nDATA" } })
        EXPECT_THROW(SMTPSession("127.0.0.1", "", "", s.Port(), from, to, "x\r\n", nullptr), EQzMailHeaderError);
    ScriptedServer t({ "220 hi\r\n" });
    EXPECT_THROW(SendMailSMTP("127.0.0.1", "", "", t.Port(), u"a@x.test", u"b@y.test", u"s\r\nBcc: z@z.test", u"", u"",
                     false, nullptr, nullptr),
        EQzMailHeaderError);
    EXPECT_THROW(SendMailSMTP("127.0.0.1", "", "", t.Port(), u"a@x.test", u"b@y.test", u"s", u"", u"no-such-file.pdf",
                     false, nullptr, nullptr),
        plat::EFOpenError);
    // Close the listeners without a client: nobody connected.
    for (ScriptedServer* x : { &s, &t }) {
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(x->Port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        close(c);
        EXPECT_TRUE(x->Commands().empty());
    }
}

// Each reply of the dialogue that is not the one expected fails the send
// with the expected code and the reply, and ends it without QUIT.
TEST(SmtpScripted, EveryUnexpectedReplyEndsTheDialogue)
{
    const std::vector<std::string> good = { "220 mail.test ready\r\n", "250-mail.test\r\n250 AUTH LOGIN\r\n",
        "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n", "250 sender ok\r\n", "250 rcpt ok\r\n",
        "354 go on\r\n", "250 queued\r\n" };
    const char* const codes[] = { "220", "250", "334", "334", "235", "250", "250", "354", "250" };
    for (size_t step = 0; step < good.size(); ++step) {
        std::vector<std::string> script(good.begin(), good.begin() + long(step));
        script.push_back("554 no thanks\r\n");
        ScriptedServer s(script);
        TQzSMTPOptions o;
        o.AllowPlainLoginOnLoopback = true;
        o.TimeoutMs = 5000;
        EXPECT_EQ(Failure([&] { SMTPSession("127.0.0.1", "u", "p", s.Port(), u"a@x.test", u"b@y.test", "m\r\n", nullptr, o); }),
            std::string("Error: ") + codes[step] + " expected, 554 no thanks received")
            << "step " << step;
        for (const std::string& c : s.Commands())
            EXPECT_NE(c, "QUIT") << "step " << step;
    }
    // A server that forwards (251) is not taken for one that accepts.
    ScriptedServer fwd({ "220 hi\r\n", "250 hi\r\n", "250 ok\r\n", "251 User not local; will forward\r\n" });
    EXPECT_EQ(Failure([&] { SMTPSession("127.0.0.1", "", "", fwd.Port(), u"a@x.test", u"b@y.test", "m\r\n", nullptr); }),
        "Error: 250 expected, 251 User not local; will forward received");
}

// The commands as the server reads them, the message dot-stuffed, a
// multi-line reply that arrives in pieces read whole, a trailing comma
// adding no recipient, and QUIT at the end.
TEST(SmtpScripted, DialogueAndSplitMultiLineReply)
{
    ScriptedServer s({ "220 mail.test|\r\n", "250-mail.test greets|\r\n250-SIZE 10|00\r\n250 8BITMIME\r\n", "250 ok\r\n",
        "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n" });
    try {
        SMTPSession("127.0.0.1", "", "", s.Port(), u"\"Ann A.\" <ann@x.test>", u" b@y.test , Cee <c@z.test>, ",
            ".a\r\nb\r\n.\r\n", nullptr);
    } catch (const plat::Exception& e) {
        ADD_FAILURE() << Message(e);
    }
    const std::vector<std::string> want = { "EHLO " + GetEHLOName(), "MAIL FROM: <ann@x.test>", "RCPT TO: <b@y.test>",
        "RCPT TO: <c@z.test>", "DATA", "QUIT" };
    EXPECT_EQ(s.Commands(), want) << ::testing::PrintToString(s.Commands());
    EXPECT_EQ(s.Data(), "..a\r\nb\r\n..\r\n");
}

TEST(SmtpScripted, ConnectionFailuresAndTimeouts)
{
    TQzSMTPOptions quick;
    quick.TimeoutMs = 300;
    const int refusing = qztest::RefusingPort();
    EXPECT_EQ(Failure([&] { SMTPSession("127.0.0.1", "", "", refusing, u"a@x.test", u"b@y.test", "m\r\n", nullptr); }),
        "Cannot connect to 127.0.0.1. WSA error code: 111");
    EXPECT_TRUE(Failure([&] { SMTPSession("", "", "", 25, u"a@x.test", u"b@y.test", "m\r\n", nullptr); })
                    .starts_with("Cannot resolve host . WSA error code: "));

    // A server that says nothing: the read times out.
    ScriptedServer silent({ "<silent>" });
    EXPECT_EQ(Failure([&] { SMTPSession("127.0.0.1", "", "", silent.Port(), u"a@x.test", u"b@y.test", "m\r\n", nullptr, quick); }),
        "Receive error. WSA error code: 110");

    // A listener whose queue is full takes no more connections: the
    // connect times out.
    const int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(l, 0);
    getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    EXPECT_EQ(Failure([&] { SMTPSession("127.0.0.1", "", "", ntohs(a.sin_port), u"a@x.test", u"b@y.test", "m\r\n", nullptr, quick); }),
        "Cannot connect to 127.0.0.1. WSA error code: 110");
    for (int f : fillers)
        close(f);
    close(l);

    // A server that goes away while the message is sent.
    ScriptedServer gone({ "220 hi\r\n", "250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n<close>" });
    const std::string big(8 << 20, 'x');
    const std::string e = Failure([&] { SMTPSession("127.0.0.1", "", "", gone.Port(), u"a@x.test", u"b@y.test", big + "\r\n", nullptr); });
    EXPECT_TRUE(e == "Send error. WSA error code: 32" || e == "Send error. WSA error code: 104") << e;
}

} // namespace
