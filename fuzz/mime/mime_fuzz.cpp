// The mail message builder on outside text: the sender, the recipients
// (whose names and addresses it takes apart), the subject, the body and
// the parts, given as XML, come from the input. A text with a line break
// or a NUL in a header is refused with the header error and nothing else
// raises; every message line ends with CR LF and no bare CR or LF is
// left, so that no text can add header lines or SMTP commands; the header
// words of a text that is not ASCII decode back to that text.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/text/codepage.h"
#include "qzmail/mailmime.h"
#include "qzutils/base64.h"
#include "qzxml/xmlnode.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool HasBreak(const plat::String& S)
{
    return S.find_first_of(plat::String(u"\r\n\0", 3)) != plat::String::npos;
}

void LinesEndWithCRLF(const std::string& Msg)
{
    for (size_t i = 0; i < Msg.size(); ++i) {
        if (Msg[i] == '\r')
            Check(i + 1 < Msg.size() && Msg[i + 1] == '\n');
        if (Msg[i] == '\n')
            Check(i > 0 && Msg[i - 1] == '\r');
    }
}

// Each header line is a field ("Name: ...") or the fold of one (a blank
// first).
void HeaderLines(const std::string& Msg)
{
    const size_t end = Msg.find("\r\n\r\n");
    Check(end != std::string::npos);
    for (size_t at = 0; at <= end;) {
        const size_t eol = Msg.find("\r\n", at);
        const std::string line = Msg.substr(at, eol - at);
        Check(!line.empty());
        if (line[0] != ' ' && line[0] != '\t') {
            const size_t colon = line.find(':');
            Check(colon != std::string::npos && colon > 0);
            for (size_t i = 0; i < colon; ++i)
                Check(line[i] > ' ' && line[i] < 127);
        }
        at = eol + 2;
    }
}

// The encoded words back to the text they carry.
void HeaderTextRoundTrip(const plat::String& S)
{
    const std::string e = qz::EncodeHeaderText(S);
    if (qz::IsASCIIText(S)) {
        Check(e == plat::StringToAnsi(S));
        return;
    }
    std::string bytes;
    size_t at = 0;
    while (at < e.size()) {
        size_t end = e.find("\r\n ", at);
        if (end == std::string::npos)
            end = e.size();
        const std::string word = e.substr(at, end - at);
        Check(word.size() <= 75 && word.rfind("=?utf-8?B?", 0) == 0 && word.size() >= 12
            && word.compare(word.size() - 2, 2, "?=") == 0);
        const std::vector<uint8_t> b = qz::Base64ToBytes(plat::UTF8ToString(word.substr(10, word.size() - 12)));
        bytes.append(b.begin(), b.end());
        at = end == e.size() ? end : end + 3;
    }
    Check(plat::UTF8ToString(bytes) == S);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzedDataProvider in(Data, Size);
    const plat::String from = plat::UTF8ToString(in.ConsumeRandomLengthString(200));
    const plat::String to = plat::UTF8ToString(in.ConsumeRandomLengthString(400));
    const plat::String subject = plat::UTF8ToString(in.ConsumeRandomLengthString(300));
    const plat::String body = plat::UTF8ToString(in.ConsumeRandomLengthString(2000));
    const bool confirm = in.ConsumeBool();
    const plat::String partsXML = plat::UTF8ToString(in.ConsumeRemainingBytesAsString());

    HeaderTextRoundTrip(subject);
    HeaderTextRoundTrip(from);

    std::unique_ptr<qz::TQzXMLNode> parts;
    if (!partsXML.empty()) {
        try {
            parts = std::make_unique<qz::TQzXMLNode>(partsXML);
        } catch (const plat::Exception&) {
            parts.reset();
        }
    }
    qz::TQzMailStamp stamp;
    stamp.Local = 46000.5;
    stamp.UTCOffsetMinutes = 60;
    std::string msg;
    try {
        qz::BuildMIMEMessage(msg, from, to, subject, body, u"", confirm, parts.get(), stamp);
    } catch (const qz::EQzMailHeaderError&) {
        // Refused: the header texts (or a part's name) hold a break.
        if (!HasBreak(from) && !HasBreak(to) && !HasBreak(subject))
            Check(parts != nullptr);
        return 0;
    }
    Check(!HasBreak(from) && !HasBreak(to) && !HasBreak(subject));
    LinesEndWithCRLF(msg);
    HeaderLines(msg);
    return 0;
}
