/*
 * Builds a complete MIME mail as one byte string: headers, a text body, an optional attachment
 * read from disk and optional parts taken from the children of an XML node. BuildMIMEMessage first
 * checks the header texts and reads the attachment, then assembles the lines in a local buffer and
 * hands it over at the end, so an exception leaves the caller's Msg as it was. Date, Message-ID
 * and boundary all come from one TQzMailStamp, which makes them repeatable when the caller
 * supplies the stamp; the shorter overload takes it from the clock.
 */
#include "qzmail/mailmime.h"

#include <sys/time.h>
#include <time.h>

#include <cmath>
#include <cstdio>

#include "platform/core/streams.h"
#include "platform/text/codepage.h"
#include "qzutils/base64.h"
#include "qzutils/strutils.h"
#include "qzxml/xmlnode.h"

namespace qz {

using namespace plat;

namespace {

// Fixed English names, as mail dates need whatever the system's language is. Index 0 is Sunday,
// and January below, so callers subtract 1 from one-based values.
const char* const kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// Encoded words hold whole characters, at most 45 UTF-8 bytes each: 60
// base64 characters, 72 with "=?utf-8?B?" and "?=", within the 75 that
// RFC 2047 allows a word.
constexpr size_t kWordBytes = 45;

void Line(RawString& Msg, std::string_view Text)
{
    Msg += Text;
    Msg += "\r\n";
}

// A quoted parameter value: quotes and backslashes inside are escaped so
// that the value ends where it should.
RawString QuotedParam(std::string_view Prefix, StringView Name)
{
    // Prefix brings the opening quote and only the closing one is added here: the prefix '
    // filename="' with the name a"b.pdf gives ' filename="a\"b.pdf"'.
    RawString r(Prefix);
    for (char c : EncodeHeaderText(Name)) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    r += '"';
    return r;
}

// An address list for a header: as typed when it is ASCII; otherwise each
// entry's name becomes encoded words, as the From line's does, since bare
// 8-bit text in a header names no charset and is garbled on the way.
RawString AddressHeader(const String& List)
{
    if (IsASCIIText(List))
        return StringToAnsi(List);
    RawString r;
    String rest = Trim(List);
    while (!rest.empty()) {
        String name, address;
        String next = Trim(CutMailAddress(rest, name, address));
        // Guarantees that the loop ends: a remainder that did not get shorter is dropped.
        if (next.size() >= rest.size())
            next.clear();
        rest = std::move(next);
        // An entry with neither name nor address is skipped before the separator is written, so no
        // stray comma appears.
        if (address.empty() && name.empty())
            continue;
        if (!r.empty())
            r += ", ";
        if (name.empty())
            r += StringToAnsi(address);
        else
            r += EncodeHeaderText(name) + " <" + StringToAnsi(address) + ">";
    }
    return r;
}

// Accepts both separators, so C:\docs\a.pdf and /tmp/a.pdf both give a.pdf. A path that ends in a
// separator gives an empty name.
String FileNameOnly(const String& Path)
{
    const size_t slash = Path.find_last_of(u"/\\");
    return slash == String::npos ? Path : Path.substr(slash + 1);
}

} // namespace

// Empty text counts as ASCII, and so do control characters such as CR and LF; CheckHeaderText is
// what rejects those.
bool IsASCIIText(StringView S)
{
    for (char16_t c : S)
        if (c > 0x7F)
            return false;
    return true;
}

// ASCII passes unchanged, while a single other character gets the whole text encoded: Jörg becomes
// =?utf-8?B?SsO2cmc=?=. Longer texts become several words joined by a line break and a space,
// which folds the header; readers drop the white space between adjacent words, so the pieces join
// without a gap.
RawString EncodeHeaderText(StringView S)
{
    if (IsASCIIText(S))
        return StringToUTF8(S);
    const std::string utf8 = StringToUTF8(S);
    RawString r;
    size_t start = 0;
    while (start < utf8.size()) {
        // With 44 ASCII bytes followed by a two-byte é, the first cut at 45 falls inside the é and
        // moves back to 44, so the é starts the next word. Stopping at start + 1 keeps each word
        // from being empty, so the loop advances.
        size_t end = std::min(start + kWordBytes, utf8.size());
        // Back up to the first byte of a character (continuation bytes are
        // 10xxxxxx).
        while (end < utf8.size() && end > start + 1 && (uint8_t(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (start)
            r += "\r\n ";
        r += "=?utf-8?B?";
        r += Base64EncodeRaw(std::string_view(utf8).substr(start, end - start));
        r += "?=";
        start = end;
    }
    return r;
}

String RFC822Date(TDateTime Local, int UTCOffsetMinutes)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(Local, y, mo, d);
    DecodeTime(Local, h, mi, s, ms);
    // The sign is printed separately, so the division works on the absolute value: -210 minutes
    // gives -0330.
    const int off = std::abs(UTCOffsetMinutes);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[DayOfWeek(Local) - 1], d,
        kMonths[mo - 1], y, h, mi, s, UTCOffsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return UTF8ToString(buf);
}

TQzMailStamp MailStampNow()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm t;
    localtime_r(&tv.tv_sec, &t);
    TQzMailStamp st;
    // tm counts years from 1900 and months from 0. Its seconds can reach 60 in a leap second,
    // hence the cap at 59.
    st.Local = EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday)
        + EncodeTime(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59), int(tv.tv_usec / 1000));
    // Seconds east of UTC turned into minutes, 7200 to 120. It comes from the same localtime_r
    // result as the time, so both agree even around a clock change.
    st.UTCOffsetMinutes = int(t.tm_gmtoff / 60);
    st.Boundary = CreateGUID();
    return st;
}

String RFC822Date()
{
    const TQzMailStamp st = MailStampNow();
    return RFC822Date(st.Local, st.UTCOffsetMinutes);
}

void CheckHeaderText(StringView Text, StringView What)
{
    // A line break would end the header early and turn the rest of the text into header lines of
    // its own. ASCII text is not encoded later, so the check has to be made here.
    for (char16_t c : Text)
        if (c == u'\r' || c == u'\n' || c == 0)
            throw EQzMailHeaderError(u"The %s holds a line break or a NUL character: nothing was sent", { String(What) });
}

void BuildMIMEMessage(RawString& Msg, const String& From, const String& AddressTo, const String& Subject,
    const String& Body, const String& AttachmentFile, bool ConfirmReceipt, const TQzXMLNode* Parts,
    const TQzMailStamp& Stamp)
{
    // The body needs no such check because it travels as base64.
    CheckHeaderText(From, u"sender");
    CheckHeaderText(AddressTo, u"recipient list");
    CheckHeaderText(Subject, u"subject");
    CheckHeaderText(FileNameOnly(AttachmentFile), u"attachment's file name");
    std::vector<const TQzXMLNode*> parts;
    if (Parts)
        for (int i = 0; i < Parts->Count(); ++i) {
            const TQzXMLNode* p = Parts->GetNode(i);
            if (p->Tag().empty())
                continue; // text between the part elements
            CheckHeaderText(p->GetAttribute(u"name"), u"part's name");
            CheckHeaderText(p->GetAttribute(u"content-type"), u"part's content type");
            CheckHeaderText(p->GetAttribute(u"content-id"), u"part's content identifier");
            // The pointers are borrowed, so the Parts tree must stay alive and unchanged until the
            // message is built.
            parts.push_back(p);
        }
    // Read before anything is built, so a missing file fails the send
    // before any connection is made.
    const std::string attachment = AttachmentFile.empty() ? std::string() : ReadFileBytes(AttachmentFile);

    // The braces around a GUID's text are not allowed in a MIME boundary, so underscores replace
    // them.
    String guid = GUIDToString(Stamp.Boundary);
    guid.front() = u'_';
    guid.back() = u'_';
    const RawString boundary = "_mimepart_" + StringToUTF8(guid);

    const RawString from = StringToAnsi(From);
    RawString id = from;
    if (const size_t at = id.find('@'); at != RawString::npos)
        id.erase(0, at);
    if (const size_t gt = id.find('>'); gt != RawString::npos)
        id.erase(gt);
    {
        int y, mo, d, h, mi, s, ms;
        DecodeDate(Stamp.Local, y, mo, d);
        DecodeTime(Stamp.Local, h, mi, s, ms);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d.%03d", y % 100, mo, d, h, mi, s, ms);
        id.insert(0, buf);
    }

    RawString m;
    // Only an estimate, with base64 turning three bytes into four characters; a low one merely
    // costs a reallocation.
    m.reserve(attachment.size() * 4 / 3 + attachment.size() / 38 + Body.size() * 2 + 4096);
    Line(m, "Date: " + StringToUTF8(RFC822Date(Stamp.Local, Stamp.UTCOffsetMinutes)));
    String name, address;
    // Splits the sender because only the name may become encoded words; the address in angle
    // brackets has to stay plain.
    CutMailAddress(From, name, address);
    if (!name.empty())
        Line(m, "From: " + EncodeHeaderText(name) + " <" + StringToAnsi(address) + ">");
    else
        Line(m, "From: " + from);
    const RawString replyTo = AddressHeader(From);
    Line(m, "Reply-To: " + replyTo);
    Line(m, "X-Priority: 3 (Normal)");
    Line(m, "Message-ID: <" + id + ">");
    Line(m, "To: " + AddressHeader(AddressTo));
    Line(m, "Subject: " + EncodeHeaderText(Subject));
    if (ConfirmReceipt) {
        Line(m, "X-Confirm-Reading-To: " + replyTo);
        Line(m, "Return-Receipt-To: " + replyTo);
    }
    Line(m, "MIME-Version: 1.0");
    Line(m, "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
    Line(m, "Content-Transfer-Encoding: 7bit");
    // The leading line break produces the blank line that ends the message's headers before the
    // first delimiter.
    Line(m, "\r\n--" + boundary);

    const RawString delimiter = "--" + boundary, closing = "--" + boundary + "--";
    Line(m, "Content-Type: text/plain; charset=utf-8");
    Line(m, "Content-Transfer-Encoding: base64");
    Line(m, "Content-Disposition: inline");
    Line(m, "");
    Line(m, Base64EncodeRaw(StringToUTF8(Body)));
    // Each section writes the delimiter that follows it, so it must know whether more comes. With
    // an attachment and two parts, the body, the attachment and the first part end in the
    // delimiter and the second part in the closing one.
    Line(m, !AttachmentFile.empty() || !parts.empty() ? delimiter : closing);

    if (!AttachmentFile.empty()) {
        Line(m, "Content-Type: application/octet-stream;");
        Line(m, "Content-Transfer-Encoding: base64");
        Line(m, "Content-Disposition: attachment;");
        // The space at the start of the prefix makes this line a continuation of the disposition
        // header above.
        Line(m, QuotedParam(" filename=\"", FileNameOnly(AttachmentFile)));
        Line(m, "");
        Line(m, Base64EncodeRaw(attachment));
        Line(m, !parts.empty() ? delimiter : closing);
    }

    for (size_t i = 0; i < parts.size(); ++i) {
        const TQzXMLNode* p = parts[i];
        const String type = p->GetAttribute(u"content-type");
        const String name = p->GetAttribute(u"name");
        const String cid = p->GetAttribute(u"content-id");
        bool html = false;
        if (!type.empty()) {
            RawString t = StringToAnsi(type) + ";";
            // The semicolon is already appended, so a plain text/html matches. A type with
            // parameters of its own, such as text/html; charset=x, does not and is written as an
            // attachment.
            html = SameTextASCII(UTF8ToString(t), u"text/html;");
            // The charset ends with ";" too, or the name on the next line
            // would run into it and be lost.
            if (html)
                t += " charset=utf-8;";
            Line(m, "Content-Type: " + t);
        } else
            Line(m, "Content-Type: application/octet-stream;");
        Line(m, QuotedParam(" name=\"", name));
        Line(m, "Content-Transfer-Encoding: base64");
        if (!html) {
            Line(m, "Content-Disposition: attachment;");
            Line(m, QuotedParam(" filename=\"", name));
        }
        // Written just as the attribute holds it, so the angle brackets that a Content-ID needs
        // must come from there.
        if (!cid.empty())
            Line(m, "Content-ID: " + StringToAnsi(cid));
        Line(m, "");
        const String value = p->Value();
        // HTML has to be UTF-8 to match the charset declared above; other parts go through
        // StringToAnsi and get no charset added.
        Line(m, Base64EncodeRaw(html ? StringToUTF8(value) : StringToAnsi(value)));
        Line(m, i + 1 == parts.size() ? closing : delimiter);
    }
    Msg = std::move(m);
}

void BuildMIMEMessage(RawString& Msg, const String& From, const String& AddressTo, const String& Subject,
    const String& Body, const String& AttachmentFile, bool ConfirmReceipt, const TQzXMLNode* Parts)
{
    // Takes a fresh stamp on each call, so two builds from the same input differ in their
    // boundary.
    BuildMIMEMessage(Msg, From, AddressTo, Subject, Body, AttachmentFile, ConfirmReceipt, Parts, MailStampNow());
}

} // namespace qz
