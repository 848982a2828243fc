/*
 * Sends HTTP and HTTPS requests through one libcurl handle, kept between requests so that its open
 * connection can be used again. The public calls go to SendRequest, which lets OpenRequest keep or
 * replace the handle, states all options and runs the transfer. Meanwhile OnHeader checks
 * redirects and OnData gathers the body in FBody, which ReadText or GetBytes then takes out. The
 * callbacks report a refusal through flags that SendRequest turns into exceptions. Body, flags and
 * handle belong to the object, so a client can run only one request at a time.
 */
#include "qzinet/inetclient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <memory>

#include "platform/text/codepage.h"
#include "qzutils/base64.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

constexpr char16_t VerbGet[] = u"GET";
constexpr char16_t VerbPost[] = u"POST";
constexpr char16_t VerbDelete[] = u"DELETE";
constexpr size_t MaxBytesURLLength = 4096;

[[noreturn]] void RaiseCurlError(CURLcode code, const char* detail)
{
    // An empty detail counts as none: curl may leave the error buffer untouched, and the general
    // text for the code is used then.
    const char* text = (detail && *detail) ? detail : curl_easy_strerror(code);
    throw plat::EOSError(int(code), plat::UTF8ToString(text));
}

// The URL parser has codes of its own; callers see the transport's code for
// a malformed URL, with the parser's reason.
[[noreturn]] void RaiseUrlError(CURLUcode code)
{
    RaiseCurlError(CURLE_URL_MALFORMAT, curl_url_strerror(code));
}

// The process-wide transport state, set up by the first client and released
// when the process ends. It is first reached from a client's constructor, so
// it outlives every client.
void OpenRoot()
{
    struct Root {
        Root()
        {
            CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
            if (rc != CURLE_OK)
                RaiseCurlError(rc, nullptr);
        }
        ~Root() { curl_global_cleanup(); }
    };
    // A function-local static is built once even when several threads arrive together. If its
    // constructor throws, it counts as not built and the next client tries again.
    static Root root;
}

struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Set while a transfer runs on this thread: the flag the TLS layer raises
// when the server asks for a client certificate and none has been loaded.
thread_local bool* CertRequested = nullptr;

// curl calls this with the OpenSSL context before the handshake. The inner callback runs when the
// server asks for a certificate; it has no captures, being a plain function pointer, so it reaches
// the client's flag through CertRequested.
CURLcode OnSslContext(CURL*, void* sslCtx, void*)
{
    SSL_CTX_set_client_cert_cb(static_cast<SSL_CTX*>(sslCtx), [](SSL*, X509**, EVP_PKEY**) -> int {
        if (CertRequested)
            *CertRequested = true;
        // Zero means no certificate is sent and the handshake goes on; a server that merely offers
        // the choice still answers.
        return 0;
    });
    return CURLE_OK;
}

// Raises instead of dropping characters. A zero is refused too, since the header line goes to curl
// as a zero-terminated string and would be cut there.
void CheckHeaderValue(const String& v)
{
    // A line break would end the header and start another one of the
    // caller's text.
    for (char16_t c : v)
        if (c == u'\r' || c == u'\n' || c == 0)
            throw EQzInetException(u"Invalid character in header value");
}

// The charset in lower case, or empty when none is named: "text/html; charset=UTF-8; a=b" gives
// "utf-8". The 8 skipped below is the length of "charset=".
String CharsetOf(const String& contentType)
{
    String lower = plat::LowerCaseASCII(contentType);
    size_t p = lower.find(u"charset=");
    if (p == String::npos)
        return String();
    p += 8;
    size_t e = lower.find(u';', p);
    return plat::Trim(StringView(lower).substr(p, e == String::npos ? String::npos : e - p));
}

// The Base64 text breaks its lines for mail; a header value is one line.
std::string BasicCredentials(const String& user, const String& password)
{
    std::string b64;
    for (char16_t c : StringToBase64(user + u":" + password))
        if (c != u'\r' && c != u'\n')
            b64 += char(c);
    return b64;
}

// curl_easy_setopt is variadic and converts nothing, so the value must arrive in the exact type
// the option expects; hence the 1L, long(...) and curl_off_t at the calls.
void SetOpt(CURL* h, CURLoption opt, auto value)
{
    CURLcode rc = curl_easy_setopt(h, opt, value);
    if (rc != CURLE_OK)
        RaiseCurlError(rc, nullptr);
}

} // namespace

TQzInetClient::TQzInetClient()
{
    OpenRoot();
}

TQzInetClient::~TQzInetClient()
{
    CloseConnection();
}

// May be called repeatedly. The FLast fields keep their values, which is harmless because
// OpenRequest looks at FConnect before it compares them.
void TQzInetClient::CloseConnection()
{
    if (FConnect)
        curl_easy_cleanup(static_cast<CURL*>(FConnect));
    FConnect = nullptr;
    FRequest = false;
}

// Splits the URL and decides whether the present handle still fits. Nothing is sent here: curl
// connects only when SendRequest performs the transfer.
void TQzInetClient::OpenRequest(const String& verb, const String& url)
{
    if (FConnect && FRequest && url == FLastURL && verb == FLastVerb)
        return;

    std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
    if (!u)
        plat::OutOfMemoryError();
    // c_str() below would end at a zero character, and a shorter URL than the caller gave would be
    // parsed.
    if (url.find(u'\0') != String::npos)
        RaiseUrlError(CURLUE_MALFORMED_INPUT);
    std::string url8 = plat::StringToUTF8(url);
    if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url8.c_str(), 0))
        RaiseUrlError(rc);
    auto part = [&](CURLUPart what, unsigned flags) {
        char* s = nullptr;
        CURLUcode rc = curl_url_get(u.get(), what, &s, flags);
        // Owned at once, so the string is freed on the error path as well.
        std::unique_ptr<char, CurlStringDeleter> owned(s);
        if (rc == CURLUE_OK)
            return plat::UTF8ToString(s);
        // A URL may lack a query or a fragment; for other parts, absence is an error.
        if (rc == CURLUE_NO_QUERY || rc == CURLUE_NO_FRAGMENT)
            return String();
        RaiseUrlError(rc);
    };
    String scheme = part(CURLUPART_SCHEME, 0);
    if (scheme != u"http" && scheme != u"https")
        RaiseCurlError(CURLE_UNSUPPORTED_PROTOCOL, nullptr);
    bool secure = scheme == u"https";
    String host = part(CURLUPART_HOST, 0);
    // With the default filled in, an https URL without a port and one naming 443 both give "443"
    // and share a connection.
    String port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    String objectName = part(CURLUPART_PATH, 0);
    if (String q = part(CURLUPART_QUERY, 0); !q.empty())
        objectName += u"?" + q;
    if (String f = part(CURLUPART_FRAGMENT, 0); !f.empty())
        objectName += u"#" + f;

    // Another port on the same host is another server: its connection is
    // not the open one.
    if (!FConnect || host != FLastHost || port != FLastPort || secure != FSecure) {
        CloseConnection();
        FConnect = curl_easy_init();
        if (!FConnect)
            RaiseCurlError(CURLE_FAILED_INIT, nullptr);
        // Recorded only once the new handle exists. After a failed init FConnect is null, so the
        // next call starts afresh.
        FLastHost = host;
        FLastPort = port;
        FSecure = secure;
        FLastPath.clear();
    }
    if (!(FRequest && objectName == FLastPath && verb == FLastVerb)) {
        FRequest = true;
        FLastPath = objectName;
        FLastVerb = verb;
    }
    // Set last: a URL refused above leaves the former one here, so the early return cannot take
    // the refused URL for an open request.
    FLastURL = url;
}

// Called once for each piece that arrives, size * count bytes long. With a limit of 1000 and 900
// bytes held, a piece of 200 is refused; reaching exactly 1000 is allowed. The flag lets
// SendRequest tell this stop from other write errors.
size_t TQzInetClient::OnData(char* data, size_t size, size_t count, void* client)
{
    auto* self = static_cast<TQzInetClient*>(client);
    size_t n = size * count;
    if (int64_t(self->FBody.size() + n) > self->FMaxResponseSize) {
        self->FBodyTooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // At the first piece the announced length only sizes the buffer. It is -1 when unknown, and
    // the limit test above still counts the bytes that really come.
    if (self->FBody.empty()) {
        curl_off_t announced = -1;
        curl_easy_getinfo(static_cast<CURL*>(self->FConnect), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && announced <= self->FMaxResponseSize)
            self->FBody.reserve(size_t(announced));
    }
    self->FBody.append(data, n);
    return n;
}

size_t TQzInetClient::OnHeader(char* data, size_t size, size_t count, void* client)
{
    // Redirects are followed by the transport; one that leaves https for
    // http, at any step, ends the transfer before it is followed.
    auto* self = static_cast<TQzInetClient*>(client);
    size_t n = size * count;
    std::string_view line(data, n);
    constexpr std::string_view location = "location:";
    // Header names ignore case. Other header lines are passed on by returning their full length,
    // which curl takes as success.
    if (line.size() < location.size()
        || !plat::SameTextASCII(plat::UTF8ToString(line.substr(0, location.size())), u"location:"))
        return n;
    String target = plat::LowerCaseASCII(plat::Trim(plat::UTF8ToString(line.substr(location.size()))));
    long status = 0;
    char* current = nullptr;
    CURL* h = static_cast<CURL*>(self->FConnect);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The address of the step that is answering now, not of the first request, so a chain that
    // went from http to https is held to https from there on.
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &current);
    // A relative target such as "/next" keeps the scheme and passes, and so does "https:", whose
    // fifth letter differs from "http:".
    if (status >= 300 && status < 400 && current
        && plat::LowerCaseASCII(plat::UTF8ToString(current)).starts_with(u"https:") && target.starts_with(u"http:")) {
        self->FRedirectRefused = true;
        // A count other than n makes curl end the transfer.
        return 0;
    }
    return n;
}

// A null body means the request has none, as with GET. On return FBody holds the whole response;
// on failure it is empty and an exception is thrown. The header values are checked first, so a bad
// one leaves the open connection as it was.
void TQzInetClient::SendRequest(const String& verb, const String& url, const plat::RawString* body)
{
    CheckHeaderValue(FReferer);
    CheckHeaderValue(FContentType);
    OpenRequest(verb, url);
    // Read only after OpenRequest, which may have replaced the handle.
    CURL* h = static_cast<CURL*>(FConnect);
    // Every request states all of its options; the open connections stay.
    curl_easy_reset(h);

    std::string url8 = plat::StringToUTF8(url);
    static_assert(sizeof FErrorText >= CURL_ERROR_SIZE);
    // Emptied so that a failure without a text of its own does not show the message of an earlier
    // request.
    FErrorText[0] = 0;
    SetOpt(h, CURLOPT_ERRORBUFFER, FErrorText);
    // Keeps curl from using signals for its timeouts, which would disturb a process with several
    // threads.
    SetOpt(h, CURLOPT_NOSIGNAL, 1L);
    SetOpt(h, CURLOPT_URL, url8.c_str());
    SetOpt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOpt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    SetOpt(h, CURLOPT_FOLLOWLOCATION, 1L);
    SetOpt(h, CURLOPT_MAXREDIRS, 10L);
    // FSecure describes the first URL only. A request that starts with http may go to either
    // scheme, and OnHeader then refuses a later step back from https.
    SetOpt(h, CURLOPT_REDIR_PROTOCOLS_STR, FSecure ? "https" : "http,https");

    // This sets the lowest version accepted; newer ones may still be agreed on.
    SetOpt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    SetOpt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOpt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string caFile = plat::StringToUTF8(FCAFile);
    if (!caFile.empty())
        SetOpt(h, CURLOPT_CAINFO, caFile.c_str());
    std::string certFile = plat::StringToUTF8(FClientCertFile);
    std::string keyFile = plat::StringToUTF8(FClientKeyFile);
    std::string keyPassword = plat::StringToUTF8(FClientKeyPassword);
    if (!certFile.empty()) {
        SetOpt(h, CURLOPT_SSLCERT, certFile.c_str());
        SetOpt(h, CURLOPT_SSLCERTTYPE, "PEM");
        if (!keyFile.empty())
            SetOpt(h, CURLOPT_SSLKEY, keyFile.c_str());
        if (!keyPassword.empty())
            SetOpt(h, CURLOPT_KEYPASSWD, keyPassword.c_str());
    } else {
        // Only without a certificate of our own is it worth noting that the server asked for one.
        SetOpt(h, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
    }

    // Zero leaves curl's own limits in force; a negative value sets just the connect limit.
    if (FTimeOut != 0) {
        // Resolving and connecting get 5 s each.
        SetOpt(h, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
        if (FTimeOut > 0) {
            // Sending and receiving fail when nothing moves for that long.
            SetOpt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
            // Milliseconds rounded up to whole seconds: 1500 gives 2 and 1 gives 1. Rounding down
            // could give 0, which switches the check off.
            SetOpt(h, CURLOPT_LOW_SPEED_TIME, long((FTimeOut + 999) / 1000));
        }
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&](const std::string& line) {
        curl_slist* l = curl_slist_append(headers.get(), line.c_str());
        if (!l)
            plat::OutOfMemoryError();
        (void)headers.release();
        // The append returns the head of the list, normally the same pointer as before. The old
        // ownership is therefore released without freeing; a plain reset would free the list just
        // extended. On a failed append the old list is still owned and freed.
        headers.reset(l);
    };
    if (!FPassword.empty())
        addHeader("Authorization: Basic " + BasicCredentials(FUser, FPassword));
    if (!FReferer.empty())
        addHeader("Referer: " + plat::StringToUTF8(FReferer));
    if (!FContentType.empty())
        addHeader("Content-Type: " + plat::StringToUTF8(FContentType));
    if (body)
        addHeader("Content-Length: " + std::to_string(body->size()));
    addHeader("User-Agent: Mozilla/5.0");
    addHeader("Connection: keep-alive");
    // The transport's own defaults that the request does not carry.
    addHeader("Accept:");
    // In curl a name with nothing after the colon removes that header.
    addHeader("Expect:");
    SetOpt(h, CURLOPT_HTTPHEADER, headers.get());

    if (verb == VerbGet) {
        SetOpt(h, CURLOPT_HTTPGET, 1L);
    } else {
        // DELETE also takes the POST path, since it may carry a body; CURLOPT_CUSTOMREQUEST then
        // changes only the verb that is sent.
        SetOpt(h, CURLOPT_POST, 1L);
        if (verb != VerbPost)
            SetOpt(h, CURLOPT_CUSTOMREQUEST, plat::StringToUTF8(verb).c_str());
        // The explicit size lets the body hold zero bytes; without it curl would measure the data
        // as a string.
        SetOpt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? body->size() : 0));
        // curl does not copy these bytes, so body must stay alive and unchanged until the transfer
        // ends.
        SetOpt(h, CURLOPT_POSTFIELDS, body ? body->data() : "");
    }

    FBody.clear();
    FBodyTooLarge = false;
    FCertRequested = false;
    FRedirectRefused = false;
    SetOpt(h, CURLOPT_WRITEFUNCTION, &OnData);
    SetOpt(h, CURLOPT_WRITEDATA, this);
    SetOpt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    SetOpt(h, CURLOPT_HEADERDATA, this);

    // Points at this client's flag only while the transfer runs, as the TLS callback is called on
    // this same thread.
    CertRequested = &FCertRequested;
    CURLcode rc = curl_easy_perform(h);
    CertRequested = nullptr;
    // The handle keeps no pointer to the header list, which goes now.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    if (rc == CURLE_OK)
        return;
    // Drops what arrived before the failure, so no partial body is left for a reader.
    FBody.clear();
    // The flags come before the general code, which for a stop by a callback would only speak of a
    // write error. The certificate flag matters only here, after a failure.
    if (FBodyTooLarge)
        throw EQzInetException(u"Response body larger than %s bytes", { plat::IntToStr(FMaxResponseSize) });
    if (FCertRequested)
        throw EQzInetException(u"No SSL certificates found");
    if (FRedirectRefused)
        throw EQzInetException(u"Redirect from https to http refused");
    RaiseCurlError(rc, FErrorText);
}

// Needs a SendRequest that has just succeeded: the type and status are asked from the handle and
// the text from FBody, which is emptied.
String TQzInetClient::ReadText()
{
    CURL* h = static_cast<CURL*>(FConnect);
    String charset;
    char* ct = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) {
        FResponseContentType = plat::UTF8ToString(ct);
        charset = CharsetOf(FResponseContentType);
    }
    // Only a charset of exactly "utf-8" is decoded as such; any other, or none, is read in the
    // ANSI code page.
    String result = charset == u"utf-8" ? plat::UTF8ToString(FBody) : plat::AnsiToString(FBody);
    FBody.clear();
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    FResponseCode = int(status);
    // Of the HTTP error statuses only 401 raises, with the body as its message. Others come back
    // as text, and FResponseCode tells them apart.
    if (FResponseCode == 401)
        throw EQzInetException(u"401: " + result);
    return result;
}

String TQzInetClient::Get(const String& AURL)
{
    // Cleared first because ReadText writes it only when the response names a type.
    FResponseContentType.clear();
    SendRequest(VerbGet, AURL, nullptr);
    return ReadText();
}

std::vector<uint8_t> TQzInetClient::GetBytes(const String& AURL)
{
    // A URL over the limit, counted in UTF-16 units, gives an empty result without any request.
    if (AURL.size() > MaxBytesURLLength)
        return {};
    SendRequest(VerbGet, AURL, nullptr);
    // The bytes go out as received, with no charset step.
    std::vector<uint8_t> result(FBody.begin(), FBody.end());
    FBody.clear();
    return result;
}

String TQzInetClient::Post(const String& AURL, const plat::RawString& query, const String& AContentType)
{
    // SendRequest takes the type from this field, checks it and sends it as the header; an empty
    // argument means HTML in UTF-8.
    FContentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : AContentType;
    SendRequest(VerbPost, AURL, &query);
    return ReadText();
}

String TQzInetClient::Delete(const String& AURL, const plat::RawString& query, const String& AContentType)
{
    FContentType = AContentType.empty() ? String(u"text/html; charset=utf-8") : AContentType;
    SendRequest(VerbDelete, AURL, &query);
    return ReadText();
}

} // namespace qz
