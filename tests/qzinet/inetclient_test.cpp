#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "loopback_servers.h"
#include "platform/text/codepage.h"
#include "qzinet/qzinet.h"

using namespace qz;
using plat::String;
using qztest::LoopbackServers;
using qztest::ParseEcho;

namespace {

class InetClient : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The servers are on loopback: no proxy of the environment applies.
        for (const char* v : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
            unsetenv(v);
        setenv("no_proxy", "*", 1);
        Servers = new LoopbackServers;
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

    static String Plain(const std::string& path) { return LoopbackServers::Url("http", Servers->Plain(), path); }
    static String Tls(const std::string& path) { return LoopbackServers::Url("https", Servers->Tls(), path); }

    static inline LoopbackServers* Servers = nullptr;
    static inline std::string StartError;
};

// The message of the EQzInetException that `call` raises.
template <class F> String InetError(F call)
{
    try {
        call();
    } catch (const EQzInetException& e) {
        return e.Message();
    } catch (const plat::Exception& e) {
        return u"other exception: " + e.Message();
    }
    return u"<no exception>";
}

// The code and message of the EOSError that `call` raises.
template <class F> std::pair<int, String> OSError(F call)
{
    try {
        call();
    } catch (const plat::EOSError& e) {
        return { e.ErrorCode(), e.Message() };
    } catch (const plat::Exception& e) {
        return { -1, u"other exception: " + e.Message() };
    }
    return { -1, u"<no exception>" };
}

} // namespace

TEST_F(InetClient, VerbsBodiesAndHeaderOrder)
{
    TQzInetClient c;
    auto get = ParseEcho(c.Get(Plain("/echo/a?x=1")));
    EXPECT_EQ(get.RequestLine, "GET /echo/a?x=1 HTTP/1.1");
    EXPECT_EQ(get.HeaderNames(), (std::vector<std::string> { "Host", "User-Agent", "Connection" }));
    EXPECT_EQ(get.Header("User-Agent"), "Mozilla/5.0");
    EXPECT_EQ(get.Header("Connection"), "keep-alive");
    EXPECT_EQ(c.ResponseCode(), 200);
    EXPECT_EQ(c.ResponseContentType(), u"text/plain; charset=utf-8");

    c.SetUser(u"User");
    c.SetPassword(u"P\u00E4ssword");
    c.SetReferer(u"http://example.test/page");
    auto post = ParseEcho(c.Post(Plain("/echo"), "a=1&b=\xC3\xA9", u""));
    EXPECT_EQ(post.RequestLine, "POST /echo HTTP/1.1");
    EXPECT_EQ(post.HeaderNames(),
        (std::vector<std::string> {
            "Host", "Authorization", "Referer", "Content-Type", "Content-Length", "User-Agent", "Connection" }));
    EXPECT_EQ(post.Header("Authorization"), "Basic VXNlcjpQw6Rzc3dvcmQ=");
    EXPECT_EQ(post.Header("Referer"), "http://example.test/page");
    EXPECT_EQ(post.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(post.Header("Content-Length"), "8");
    EXPECT_EQ(post.Body, "a=1&b=\xC3\xA9");

    auto del = ParseEcho(c.Delete(Plain("/echo/item"), "", u"application/json"));
    EXPECT_EQ(del.RequestLine, "DELETE /echo/item HTTP/1.1");
    EXPECT_EQ(del.Header("Content-Type"), "application/json");
    EXPECT_EQ(del.Header("Content-Length"), "0");
    EXPECT_EQ(del.Body, "");

    // The content type of the last Post or Delete goes with later requests.
    auto after = ParseEcho(c.Get(Plain("/echo")));
    EXPECT_EQ(after.Header("Content-Type"), "application/json");
    EXPECT_EQ(after.Header("Content-Length"), "<none>");
}

TEST_F(InetClient, AuthorizationOnlyWithPassword)
{
    TQzInetClient c;
    c.SetUser(u"User");
    EXPECT_EQ(ParseEcho(c.Get(Plain("/echo"))).Header("Authorization"), "<none>");

    // Long credentials still make one header line.
    c.SetUser(String(40, u'u'));
    c.SetPassword(String(40, u'p'));
    auto r = ParseEcho(c.Get(Plain("/echo")));
    EXPECT_EQ(r.Header("Authorization"),
        "Basic "
        "dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dTpwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBw");
    EXPECT_EQ(r.HeaderNames().size(), 4u);
}

TEST_F(InetClient, HeaderValuesCannotCarryLineBreaks)
{
    TQzInetClient c;
    c.SetReferer(u"http://a.test/\r\nX-Injected: 1");
    EXPECT_EQ(InetError([&] { c.Get(Plain("/echo")); }), u"Invalid character in header value");
    c.SetReferer(u"");
    EXPECT_EQ(InetError([&] { c.Post(Plain("/echo"), "", u"text/plain\nX-Injected: 1"); }),
        u"Invalid character in header value");
}

TEST_F(InetClient, StatusCodes)
{
    TQzInetClient c;
    EXPECT_EQ(c.Get(Plain("/status?code=404&body=not+here")), u"not here");
    EXPECT_EQ(c.ResponseCode(), 404);
    EXPECT_EQ(InetError([&] { c.Get(Plain("/status?code=401&body=who+are+you")); }), u"401: who are you");
    EXPECT_EQ(c.ResponseCode(), 401);
    EXPECT_EQ(c.Post(Plain("/status?code=500&body=broken"), "x", u""), u"broken");
    EXPECT_EQ(c.ResponseCode(), 500);

    // GetBytes returns any body and leaves ResponseCode alone.
    auto bytes = c.GetBytes(Plain("/status?code=401&body=abc"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_EQ(c.ResponseCode(), 500);
}

TEST_F(InetClient, TransportFailuresAreOSErrors)
{
    int refusing = LoopbackServers::RefusingPort();
    struct Case {
        String url;
        int code;
    } cases[] = {
        { LoopbackServers::Url("http", refusing, "/"), 7 }, // cannot connect
        { u"ftp://127.0.0.1/file", 1 }, // unsupported protocol
        { u"file:///etc/hostname", 1 },
        { u"http://exa mple.test/", 3 }, // malformed URL
        { u"not a url", 3 },
    };
    for (auto& k : cases) {
        TQzInetClient c;
        auto [code, msg] = OSError([&] { c.Get(k.url); });
        EXPECT_EQ(code, k.code) << plat::StringToUTF8(k.url) << ": " << plat::StringToUTF8(msg);
        EXPECT_TRUE(msg.starts_with(u"System Error.  Code: ")) << plat::StringToUTF8(msg);
    }
}

TEST_F(InetClient, TimeOutEndsAStalledResponse)
{
    TQzInetClient c;
    c.SetTimeOut(1000);
    EXPECT_EQ(OSError([&] { c.Get(Plain("/slow?s=5")); }).first, 28);
    EXPECT_EQ(c.Get(Plain("/slow?s=0")), u"late");
}

TEST_F(InetClient, CharsetChoosesTheDecoding)
{
    int saved = plat::SystemCodePage();
    plat::SetSystemCodePage(1252);
    const String utf8 = u"caf\u00E9", ansi = u"caf\u00C3\u00A9";
    std::string longType = "application/vnd.example.document+xml; version=2; charset=utf-8";
    struct Case {
        std::string query; // what /bytes sends as Content-Type, URL-encoded
        String contentType;
        String text;
    } cases[] = {
        { "?ct=text%2Fhtml%3B+charset%3Dutf-8", u"text/html; charset=utf-8", utf8 },
        { "?ct=text%2Fhtml%3B+Charset%3DUTF-8", u"text/html; Charset=UTF-8", utf8 },
        { "?ct=text%2Fplain%3Bcharset%3D+utf-8+%3Bformat%3Dflowed", u"text/plain;charset= utf-8 ;format=flowed", utf8 },
        { "?ct=text%2Fhtml%3B+charset%3Diso-8859-1", u"text/html; charset=iso-8859-1", ansi },
        { "?ct=text%2Fhtml%3B+charset%3Dutf8", u"text/html; charset=utf8", ansi },
        { "?ct=text%2Fhtml", u"text/html", ansi },
        { "", u"", ansi },
        { "?ct=application%2Fvnd.example.document%2Bxml%3B+version%3D2%3B+charset%3Dutf-8",
            plat::UTF8ToString(longType), utf8 },
    };
    TQzInetClient c;
    for (auto& k : cases) {
        EXPECT_EQ(c.Get(Plain("/bytes" + k.query)), k.text) << k.query;
        EXPECT_EQ(c.ResponseContentType(), k.contentType) << k.query;
    }
    plat::SetSystemCodePage(saved);
}

TEST_F(InetClient, ConnectionsAreReused)
{
    TQzInetClient c;
    String url = Plain("/echo/one?q=1");
    int port = ParseEcho(c.Get(url)).ClientPort;
    EXPECT_EQ(c.LastURL(), url);
    EXPECT_EQ(c.LastPath(), u"/echo/one?q=1");
    EXPECT_EQ(ParseEcho(c.Get(url)).ClientPort, port);

    auto post = ParseEcho(c.Post(url, "data", u""));
    EXPECT_EQ(post.RequestLine, "POST /echo/one?q=1 HTTP/1.1");
    EXPECT_EQ(post.ClientPort, port);
    EXPECT_EQ(c.LastPath(), u"/echo/one?q=1");

    EXPECT_EQ(ParseEcho(c.Get(Plain("/echo/two"))).ClientPort, port);
    EXPECT_EQ(c.LastPath(), u"/echo/two");
    EXPECT_EQ(c.LastHost(), u"127.0.0.1");

    // Another port of the same host is another server.
    EXPECT_EQ(
        ParseEcho(c.Get(LoopbackServers::Url("http", Servers->Other(), "/echo/two"))).ServerPort, Servers->Other());
    EXPECT_EQ(c.LastHost(), u"127.0.0.1");
    EXPECT_EQ(c.LastPath(), u"/echo/two");
    EXPECT_EQ(ParseEcho(c.Get(Plain("/echo/two"))).ServerPort, Servers->Plain());
}

TEST_F(InetClient, GetBytes)
{
    TQzInetClient c;
    auto bytes = c.GetBytes(Plain("/bytes"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "caf\xC3\xA9");
    EXPECT_EQ(c.GetBytes(Plain("/big?n=100000&chunked=1")).size(), 100000u);

    // A URL that long is not sent at all (a request to this port would fail).
    String longUrl = LoopbackServers::Url("http", LoopbackServers::RefusingPort(), "/");
    longUrl += String(5000 - longUrl.size(), u'a');
    EXPECT_TRUE(c.GetBytes(longUrl).empty());
    EXPECT_EQ(c.LastURL(), Plain("/big?n=100000&chunked=1"));
}

TEST_F(InetClient, BodySizeLimit)
{
    TQzInetClient c;
    EXPECT_EQ(c.MaxResponseSize(), int64_t(64) << 20);
    c.SetMaxResponseSize(1000);
    for (const char* framing : { "", "&chunked=1" }) {
        EXPECT_EQ(c.Get(Plain(std::string("/big?n=1000") + framing)).size(), 1000u) << framing;
        EXPECT_EQ(InetError([&] { c.Get(Plain(std::string("/big?n=1001") + framing)); }),
            u"Response body larger than 1000 bytes")
            << framing;
        EXPECT_EQ(InetError([&] { c.GetBytes(Plain(std::string("/big?n=5000") + framing)); }),
            u"Response body larger than 1000 bytes")
            << framing;
    }
    c.SetMaxResponseSize(5000);
    EXPECT_EQ(c.GetBytes(Plain("/big?n=5000")).size(), 5000u);
}

TEST_F(InetClient, ServerCertificatesAreVerified)
{
    TQzInetClient c;
    auto [code, msg] = OSError([&] { c.Get(Tls("/echo")); });
    EXPECT_EQ(code, 60) << plat::StringToUTF8(msg); // our CA is not trusted by the system

    c.SetCAFile(Servers->File("ca.pem"));
    EXPECT_EQ(ParseEcho(c.Get(Tls("/echo"))).RequestLine, "GET /echo HTTP/1.1");
    // The certificate names 127.0.0.1 only.
    String byName = LoopbackServers::Url("https", Servers->Tls(), "/echo", "localhost");
    EXPECT_EQ(OSError([&] { c.Get(byName); }).first, 60);
}

TEST_F(InetClient, ClientCertificates)
{
    String url = LoopbackServers::Url("https", Servers->MutualTls(), "/echo");
    {
        TQzInetClient c;
        c.SetCAFile(Servers->File("ca.pem"));
        EXPECT_EQ(InetError([&] { c.Get(url); }), u"No SSL certificates found");
    }
    struct Case {
        const char* cert;
        const char* key;
        const char16_t* password;
    } good[] = {
        { "client-with-key.pem", "", u"" },
        { "client.pem", "client-encrypted.key", u"secret" },
    };
    for (auto& k : good) {
        TQzInetClient c;
        c.SetCAFile(Servers->File("ca.pem"));
        c.SetClientCertFile(Servers->File(k.cert));
        if (*k.key)
            c.SetClientKeyFile(Servers->File(k.key));
        c.SetClientKeyPassword(k.password);
        EXPECT_EQ(ParseEcho(c.Get(url)).RequestLine, "GET /echo HTTP/1.1") << k.cert;
    }
    TQzInetClient c;
    c.SetCAFile(Servers->File("ca.pem"));
    c.SetClientCertFile(Servers->File("client.pem"));
    c.SetClientKeyFile(Servers->File("client-encrypted.key"));
    c.SetClientKeyPassword(u"wrong");
    EXPECT_EQ(OSError([&] { c.Get(url); }).first, 58); // the key cannot be read
}

TEST_F(InetClient, Redirects)
{
    TQzInetClient c;
    c.SetCAFile(Servers->File("ca.pem"));
    c.SetUser(u"User");
    c.SetPassword(u"P\u00E4ssword");
    auto via = [](const String& from, const String& to) {
        std::string encoded;
        for (char ch : plat::StringToUTF8(to)) {
            if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-')
                encoded += ch;
            else
                encoded += "%" + plat::StringToUTF8(plat::IntToHex(static_cast<unsigned char>(ch), 2));
        }
        return from + plat::UTF8ToString("/redirect?to=" + encoded);
    };
    const std::string sent = "Basic VXNlcjpQw6Rzc3dvcmQ=";
    struct Case {
        String url;
        std::string authorization;
    } cases[] = {
        { via(Plain(""), Plain("/echo/same")), sent },
        { via(Tls(""), Tls("/echo/same")), sent },
        { via(Plain(""), LoopbackServers::Url("http", Servers->Plain(), "/echo", "localhost")), "<none>" },
        { via(Plain(""), LoopbackServers::Url("http", Servers->Other(), "/echo")), "<none>" },
    };
    for (auto& k : cases) {
        auto r = ParseEcho(c.Get(k.url));
        EXPECT_EQ(r.RequestLine.substr(0, 9), "GET /echo") << plat::StringToUTF8(k.url);
        EXPECT_EQ(r.Header("Authorization"), k.authorization) << plat::StringToUTF8(k.url);
        EXPECT_EQ(c.ResponseCode(), 200);
    }
    for (const String& url : { via(Tls(""), Plain("/echo")), via(Plain(""), via(Tls(""), Plain("/echo"))) })
        EXPECT_EQ(InetError([&] { c.Get(url); }), u"Redirect from https to http refused") << plat::StringToUTF8(url);
}
