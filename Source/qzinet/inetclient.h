#pragma once
// A small synchronous HTTP(S) client: text decoded by the response's charset
// or raw bytes, posts, basic authorization, client certificates, a referrer
// and time-outs. Transport failures raise plat::EOSError with the transport's
// error code and text; the client's own failures raise EQzInetException.
//
// Server certificates are always verified (against the system's trusted
// certificates, or the file set with SetCAFile), only TLS 1.2 or later is
// spoken, a redirect from https to http is refused, and the Authorization
// header goes only to the origin of the requested URL, never to the target
// of a redirect elsewhere.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

class EQzInetException : public plat::Exception {
public:
    using Exception::Exception;
};

class TQzInetClient : public plat::TObject {
public:
    static constexpr int64_t DefaultMaxResponseSize = int64_t(64) << 20;

    TQzInetClient();
    ~TQzInetClient() override;
    TQzInetClient(const TQzInetClient&) = delete;
    TQzInetClient& operator=(const TQzInetClient&) = delete;

    plat::String Get(const plat::String& AURL);
    // Empty, without a request, for a URL longer than 4096 characters. The
    // status is not looked at and ResponseCode is left as it was.
    std::vector<uint8_t> GetBytes(const plat::String& AURL);
    // ContentType := AContentType, or "text/html; charset=utf-8" when empty.
    plat::String Post(const plat::String& AURL, const plat::RawString& query, const plat::String& AContentType);
    plat::String Delete(const plat::String& AURL, const plat::RawString& query, const plat::String& AContentType);

    // Host of the open connection, object name of the open
    // request, URL of the last request.
    const plat::String& LastHost() const { return FLastHost; }
    const plat::String& LastPath() const { return FLastPath; }
    const plat::String& LastURL() const { return FLastURL; }

    // Milliseconds for sending and receiving; 0 leaves the defaults.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v) { FTimeOut = v; }
    // Basic authorization is sent when Password is not empty.
    const plat::String& User() const { return FUser; }
    void SetUser(const plat::String& v) { FUser = v; }
    const plat::String& Password() const { return FPassword; }
    void SetPassword(const plat::String& v) { FPassword = v; }
    const plat::String& Referer() const { return FReferer; }
    void SetReferer(const plat::String& v) { FReferer = v; }
    // Sent with every request when not empty; Post and Delete set it.
    const plat::String& ContentType() const { return FContentType; }
    void SetContentType(const plat::String& v) { FContentType = v; }

    // Of the last response read as text.
    const plat::String& ResponseContentType() const { return FResponseContentType; }
    int ResponseCode() const { return FResponseCode; }

    // PEM file of the certificates trusted for servers; empty uses the
    // system's trusted certificates.
    const plat::String& CAFile() const { return FCAFile; }
    void SetCAFile(const plat::String& v) { FCAFile = v; }
    // The client certificate offered when a server asks for one: a PEM file
    // with the certificate (and its key, unless ClientKeyFile names the key's
    // own PEM file); ClientKeyPassword decrypts an encrypted key.
    const plat::String& ClientCertFile() const { return FClientCertFile; }
    void SetClientCertFile(const plat::String& v) { FClientCertFile = v; }
    const plat::String& ClientKeyFile() const { return FClientKeyFile; }
    void SetClientKeyFile(const plat::String& v) { FClientKeyFile = v; }
    const plat::String& ClientKeyPassword() const { return FClientKeyPassword; }
    void SetClientKeyPassword(const plat::String& v) { FClientKeyPassword = v; }
    // A longer body raises EQzInetException instead of being returned.
    int64_t MaxResponseSize() const { return FMaxResponseSize; }
    void SetMaxResponseSize(int64_t v) { FMaxResponseSize = v; }

private:
    void OpenRequest(const plat::String& verb, const plat::String& url);
    void SendRequest(const plat::String& verb, const plat::String& url, const plat::RawString* body);
    plat::String ReadText();
    void CloseConnection();
    static size_t OnData(char* data, size_t size, size_t count, void* client);
    static size_t OnHeader(char* data, size_t size, size_t count, void* client);

    plat::String FLastHost;
    plat::String FLastPath;
    plat::String FLastURL;
    plat::String FLastVerb;
    plat::String FLastPort;
    bool FSecure = false;
    void* FConnect = nullptr; // the transport handle; it keeps the open connections
    bool FRequest = false;
    int FTimeOut = 0;
    plat::String FUser;
    plat::String FPassword;
    plat::String FReferer;
    plat::String FContentType;
    plat::String FResponseContentType;
    int FResponseCode = 0;
    plat::String FCAFile;
    plat::String FClientCertFile;
    plat::String FClientKeyFile;
    plat::String FClientKeyPassword;
    int64_t FMaxResponseSize = DefaultMaxResponseSize;

    // The transfer in progress.
    std::string FBody;
    bool FBodyTooLarge = false;
    bool FCertRequested = false;
    bool FRedirectRefused = false;
    char FErrorText[256] = {};
};

} // namespace qz
