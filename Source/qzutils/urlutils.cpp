/*
 * Encodes and decodes URL text, resolves links and sorts URLs by scheme. Encoding converts to
 * UTF-8 first and then escapes byte by byte; decoding gathers bytes and converts them only at the
 * end, since one character may be spread over several escapes. URLEncodeUTF8 and URLDecodeUTF8
 * exchange a space for "+", while FileURL and PercentDecodePath give "+" no such meaning.
 * IsInertURL judges by URLScheme, which skips blanks and control characters; CombineURL uses
 * HasScheme, which takes the text as it stands.
 */
#include "qzutils/urlutils.h"

#include <string>

#include "qzutils/strutils.h"

namespace qz {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool KeptInURL(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '\\':
    case '_':
    case '~': return true;
    default: return false;
    }
}

bool StartsWithASCII(plat::StringView s, plat::StringView prefix)
{
    return s.size() >= prefix.size() && plat::SameTextASCII(s.substr(0, prefix.size()), prefix);
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":".
bool HasScheme(plat::StringView s)
{
    if (s.empty() || !((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z')))
        return false;
    for (size_t i = 1; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u':')
            return true;
        bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
            || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return false;
}

// Length of "http://" or "https://" at the start of `s`, else 0.
size_t WebSchemeLength(plat::StringView s)
{
    if (StartsWithASCII(s, u"http://"))
        return 7;
    if (StartsWithASCII(s, u"https://"))
        return 8;
    return 0;
}

} // namespace

plat::String URLEncodeUTF8(plat::StringView s)
{
    std::string bytes = plat::StringToUTF8(s);
    plat::String r;
    r.reserve(bytes.size() * 3);
    for (char b : bytes) {
        auto c = static_cast<unsigned char>(b);
        if (KeptInURL(c)) {
            r.push_back(char16_t(c));
        } else if (c == ' ') {
            r.push_back(u'+');
        } else {
            // U+00E9 has the UTF-8 bytes C3 A9 and so becomes "%c3%a9".
            r.push_back(u'%');
            r.push_back(char16_t(kHex[c >> 4]));
            r.push_back(char16_t(kHex[c & 15]));
        }
    }
    return r;
}

plat::String URLDecodeUTF8(plat::StringView s)
{
    size_t end = s.find(u'\0');
    if (end != plat::StringView::npos)
        s = s.substr(0, end);
    std::string bytes;
    bytes.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'+') {
            bytes.push_back(' ');
        } else if (c == u'%') {
            // hi is 0 or more only when both following characters exist, so reading s[i + 2] for
            // lo stays in range. "%4a" gives 4 * 16 + 10 = 74, the letter "J".
            int hi = i + 2 < s.size() ? HexDigitValue(s[i + 1]) : -1;
            int lo = hi >= 0 ? HexDigitValue(s[i + 2]) : -1;
            if (i + 1 < s.size() && s[i + 1] == u'%') {
                bytes.push_back('%');
                ++i;
            } else if (lo >= 0) {
                bytes.push_back(char(hi * 16 + lo));
                i += 2;
            } else {
                bytes.push_back('%');
            }
        } else if (c < 0x80) {
            bytes.push_back(char(c));
        } else {
            // Raw text in a link (an IRI): its own UTF-8 bytes, so that the
            // decoding below gives it back.
            size_t k = i;
            // The whole run is converted in one call; unit by unit, a surrogate pair would be torn
            // into two lone halves.
            while (k < s.size() && s[k] >= 0x80)
                ++k;
            bytes += plat::StringToUTF8(s.substr(i, k - i));
            // The loop's own ++i then moves on to k, the first character after the run.
            i = k - 1;
        }
    }
    return plat::UTF8ToString(bytes);
}

plat::String CombineURL(plat::StringView base, plat::StringView ref)
{
    if (HasScheme(ref))
        return plat::String(ref);
    if (ref.empty() || ref[0] != u'/') {
        size_t slash = base.rfind(u'/');
        plat::String r(slash == plat::StringView::npos ? base : base.substr(0, slash + 1));
        r.append(ref);
        return r;
    }
    if (ref.size() >= 2 && ref[1] == u'/') {
        plat::StringView rest = ref.substr(2);
        if (StartsWithASCII(rest, u"http"))
            return plat::String(rest);
        size_t scheme = WebSchemeLength(base);
        plat::String r = scheme ? plat::String(base.substr(0, scheme)) : plat::String(u"http://");
        r.append(rest);
        return r;
    }
    size_t from = WebSchemeLength(base);
    size_t slash = base.find(u'/', from);
    plat::String r(slash == plat::StringView::npos ? base : base.substr(0, slash));
    r.append(ref);
    return r;
}

plat::String URLScheme(plat::StringView Url)
{
    plat::String s;
    for (char16_t c : Url) {
        if (c <= u' ' || c == 0x7F)
            continue;
        if (c == u':')
            return s;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool more = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        // Digits and "+", "-", "." count only after a first letter. Any other character, such as
        // "/" or "?", means that a later ":" belongs to a path or query and not to a scheme.
        if (!letter && !(more && !s.empty()))
            return plat::String();
        s += plat::LowerCharASCII(c);
    }
    return plat::String();
}

bool IsInertURL(plat::StringView Url)
{
    const plat::String scheme = URLScheme(Url);
    if (scheme == u"javascript" || scheme == u"vbscript" || scheme == u"livescript")
        return false;
    if (scheme != u"data")
        return true;
    plat::String rest;
    // The find cannot fail: URLScheme returns a non-empty scheme only when it has met the first
    // ":".
    for (char16_t c : Url.substr(Url.find(u':') + 1)) {
        if (c == u';' || c == u',')
            break;
        if (c > u' ' && c != 0x7F)
            rest += plat::LowerCharASCII(c);
    }
    // Only these exact types pass; an empty type, as in "data:,x", or any other gives False.
    for (const char16_t* type : { u"image/png", u"image/jpeg", u"image/jpg", u"image/gif", u"image/webp", u"image/bmp" })
        if (rest == type)
            return true;
    return false;
}

bool PercentDecodePath(plat::StringView s, plat::String& Path)
{
    std::string bytes;
    bytes.reserve(s.size());
    size_t run = 0;
    // run marks the start of plain text not yet copied, and the extra pass at i == s.size() copies
    // the last piece. In "a%20b" the "%" at 1 flushes "a", the escape adds byte 32 and sets run to
    // 4, and the final pass adds "b".
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != u'%' && s[i] != 0)
            continue;
        bytes += plat::StringToUTF8(s.substr(run, i - run));
        if (i == s.size())
            break;
        if (s[i] == 0)
            return false;
        const int h = i + 2 < s.size() ? HexDigitValue(s[i + 1]) : -1;
        const int l = h >= 0 ? HexDigitValue(s[i + 2]) : -1;
        if (l < 0) {
            bytes += '%';
            run = i + 1;
            continue;
        }
        // Path is assigned only after the loop, so a False result leaves the caller's string
        // unchanged.
        if (h == 0 && l == 0)
            return false;
        bytes += char(h * 16 + l);
        i += 2;
        run = i + 1;
    }
    Path = plat::UTF8ToString(bytes);
    return true;
}

plat::String FileURL(plat::StringView Path)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    plat::String r = u"file://";
    for (unsigned char b : plat::StringToUTF8(Path)) {
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_'
            || b == '~' || b == '/')
            r += char16_t(b);
        else {
            r += u'%';
            r += char16_t(hexDigits[b >> 4]);
            r += char16_t(hexDigits[b & 15]);
        }
    }
    return r;
}

} // namespace qz
