#include "htmlpars/parse/htmltokenizer.h"
#include "htmlpars/tree/tagsets.h"

#include <array>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "htmlpars/text/entities.h"
#include "htmlpars/text/stringrec.h"
#include "qzdictionary/stringdictionary.h"
#include "qzdictionary/stringhash.h"
#include "qzutils/charscan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

namespace {

using TT = THTMLTokenType;

enum : uint8_t { ccOther, ccName, ccBlank, ccQuote, ccTagOpen, ccTagEnd, ccSlash, ccEquals };

// Classes of the characters 0..255: the first half inside a tag, the second
// outside, where only "<" is special. Inside a tag every code up to 32 is a
// blank, as the blank run after a blank is: a control character that began
// a name where a blank did not come first would be written back after a
// blank and then read as part of it, so the attribute it named would be lost.
constexpr std::array<uint8_t, 512> kCharClasses = [] {
    std::array<uint8_t, 512> t {};
    for (int c = 0; c <= ' '; ++c)
        t[c] = ccBlank;
    for (char c : std::string_view("#%-.:@_"))
        t[uint8_t(c)] = ccName;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = ccName;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = t[c + 32] = ccName;
    t['"'] = t['\''] = ccQuote;
    t['<'] = ccTagOpen;
    t['>'] = ccTagEnd;
    t['/'] = ccSlash;
    t['='] = ccEquals;
    t[256 + '<'] = ccTagOpen;
    return t;
}();

inline uint8_t CharClass(char16_t c, bool inTag)
{
    return c < 256 ? kCharClasses[(inTag ? 0 : 256) + c] : uint8_t(ccOther);
}

// The character after "<" that makes it a tag start.
inline bool IsTagStartChar(char16_t c)
{
    return c >= 128 || c == u'-' || c == u'.' || c == u'/' || c == u':' || c == u'_' || (c >= u'A' && c <= u'Z')
        || (c >= u'a' && c <= u'z');
}

inline bool IsUpperASCII(char16_t c)
{
    return unsigned(c - u'A') <= 25;
}

// Characters below 64 that end an identifier: the blanks (every code up to
// 32), the two quotes, "<", "=" and ">" ("/" only before ">").
constexpr uint64_t kIdentStops = ((uint64_t(1) << 33) - 1) | (uint64_t(1) << '"') | (uint64_t(1) << '\'')
    | (uint64_t(1) << '<') | (uint64_t(1) << '=') | (uint64_t(1) << '>');

inline const char16_t* Find(const char16_t* p, const char16_t* end, char16_t c)
{
    return FindAny(p, end, c);
}

// The text at p (up to end) begins with `s`, A to Z of the text folded.
bool StartsWithLower(const char16_t* p, const char16_t* end, std::u16string_view s)
{
    if (size_t(end - p) < s.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (plat::LowerCharASCII(p[i]) != s[i])
            return false;
    return true;
}

// Replacing a token's text: clear and append take the plain path of the
// string (no overlap checks), and keep its storage.
inline void SetText(plat::String& s, const char16_t* b, const char16_t* e)
{
    s.clear();
    s.append(b, size_t(e - b));
}

inline void SetChar(plat::String& s, char16_t c)
{
    s.clear();
    s.push_back(c);
}

inline const char16_t* Advance(const char16_t* p, const char16_t* end, ptrdiff_t n)
{
    return end - p > n ? p + n : end;
}

// Removes the first "<!--", then the first "-->" left anywhere in the text,
// as long as a "<!--" is left. The text is kept as a linked list of its
// characters, so that no removal moves the rest; a removal can make a new
// mark only across its own seam, so each search goes on from a few
// characters before the last place it found, or looks at the other kind's
// latest seam. Linear in the length, for any number of marks.
void RemoveCommentMarks(plat::String& text)
{
    const int n = int(text.size());
    const int head = n, tail = n + 1; // sentinels
    std::vector<int> next(size_t(n) + 2), prev(size_t(n) + 2);
    std::vector<bool> dead(size_t(n) + 2);
    for (int k = 0; k < n; ++k) {
        next[size_t(k)] = k + 1;
        prev[size_t(k)] = k - 1;
    }
    if (n > 0)
        prev[0] = head;
    next[size_t(n - 1 >= 0 ? n - 1 : head)] = tail;
    next[size_t(head)] = n > 0 ? 0 : tail;
    prev[size_t(tail)] = n > 0 ? n - 1 : head;
    const auto matchAt = [&](int k, std::u16string_view mark) {
        for (char16_t c : mark) {
            if (k >= n || text[size_t(k)] != c)
                return false;
            k = next[size_t(k)];
        }
        return true;
    };
    const auto find = [&](int k, std::u16string_view mark) {
        if (k == head)
            k = next[size_t(head)];
        for (; k != tail; k = next[size_t(k)])
            if (matchAt(k, mark))
                return k;
        return tail;
    };
    // The first mark among the few nodes from `k` on, or `tail`.
    const auto findNear = [&](int k, std::u16string_view mark) {
        if (k < 0)
            return tail;
        if (k == head)
            k = next[size_t(head)];
        for (int steps = 0; k != tail && steps < 4; ++steps, k = next[size_t(k)])
            if (matchAt(k, mark))
                return k;
        return tail;
    };
    // Unlinks `count` characters from `k`; the node after them.
    const auto remove = [&](int k, int count) {
        const int before = prev[size_t(k)];
        for (; count > 0; --count, k = next[size_t(k)])
            dead[size_t(k)] = true;
        next[size_t(before)] = k;
        prev[size_t(k)] = before;
        return k;
    };
    const auto back = [&](int k, int steps) {
        for (; steps > 0 && k != head; --steps)
            k = prev[size_t(k)];
        return k;
    };
    int scanOpen = head, scanClose = head;
    int seamOpen = -1, seamClose = -1; // where the other kind's last removal may have made a mark
    for (;;) {
        int i = find(scanOpen, u"<!--");
        i = std::min(i, findNear(seamClose, u"<!--"));
        if (i == tail)
            break;
        int after = remove(i, 4);
        scanOpen = back(after, 3);
        seamOpen = back(after, 2);
        if (dead[size_t(scanClose)])
            scanClose = seamOpen;
        int j = scanClose == tail ? tail : find(scanClose, u"-->");
        j = std::min(j, findNear(seamOpen, u"-->"));
        if (j == tail) {
            scanClose = tail;
            seamClose = -1;
            continue;
        }
        after = remove(j, 3);
        scanClose = back(after, 2);
        seamClose = back(after, 3);
        if (dead[size_t(scanOpen)])
            scanOpen = seamClose;
    }
    plat::String out;
    out.reserve(text.size());
    for (int k = next[size_t(head)]; k != tail; k = next[size_t(k)])
        out.push_back(text[size_t(k)]);
    text = std::move(out);
}

} // namespace

THTMLTokenizer::THTMLTokenizer(plat::String Source, bool ACaseSensitive)
    : Parser(std::make_unique<TStringParser>(std::move(Source)))
    , CaseSensitive(ACaseSensitive)
    , FEntities(&EntityDictionary())
{
    Parser->SkipBlanks();
}

THTMLTokenizer::THTMLTokenizer(TBorrowedText Source, bool ACaseSensitive)
    : Parser(std::make_unique<TStringParser>())
    , CaseSensitive(ACaseSensitive)
    , FEntities(&EntityDictionary())
{
    Parser->InitBorrowed(Source.Text);
    Parser->SkipBlanks();
}

void THTMLTokenizer::InvalidTagName(const char16_t* p, const char16_t* end)
{
    Parser->p = p;
    const plat::String next = p + 1 < end ? plat::String(1, p[1]) : plat::String();
    throw EHtmlParserException(u"Invalid tag name %s. Line %d position %d", { next, Parser->Line(), Parser->Pos() });
}

void THTMLTokenizer::AppendCodePoint(uint32_t code)
{
    plat::String& s = Token.Name;
    if (code == 0)
        s.push_back(u'\uFFFD'); // a NUL never enters the text
    else if (code <= 0xFFFF)
        s.push_back(char16_t(code));
    else if (code <= 0x10FFFF) {
        code -= 0x10000;
        s.push_back(char16_t(0xD800 + (code >> 10)));
        s.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else
        s.append(2, u' ');
}

void THTMLTokenizer::ReadReference(const char16_t*& p, const char16_t* end)
{
    // The short forms first; only their first letters need a closer look.
    const auto is = [&](std::u16string_view s) {
        return size_t(end - p) >= s.size() && std::memcmp(p, s.data(), s.size() * sizeof(char16_t)) == 0;
    };
    char16_t shortForm = 0;
    size_t shortLength = 0;
    switch (*p) {
    case u'l':
        if (is(u"lt;"))
            shortForm = u'<', shortLength = 3;
        break;
    case u'g':
        if (is(u"gt;"))
            shortForm = u'>', shortLength = 3;
        break;
    case u'q':
        if (is(u"quot;"))
            shortForm = u'"', shortLength = 5;
        break;
    case u'a':
        if (is(u"amp;"))
            shortForm = u'&', shortLength = 4;
        break;
    case u'n':
        if (is(u"nbsp"))
            shortForm = u'\u00A0', shortLength = p[4] == u';' && end - p > 4 ? 5 : 4;
        break;
    default: break;
    }
    if (shortForm) {
        Token.Name.push_back(shortForm);
        p += shortLength;
        return;
    }
    // The text ends in U+0000, so this scan stops at the end at the latest.
    int n = 0;
    while (n < 25 && p[n] != 0 && p[n] != u';' && p[n] != u' ')
        ++n;
    const bool semicolon = p[n] == u';' && p + n < end;
    if (n > 0 && p[0] == u'#') {
        const char16_t* q = p + 1;
        uint32_t code = 0;
        if (*q == u'x') {
            for (++q;; ++q) {
                const char16_t c = *q;
                unsigned d;
                if (c >= u'0' && c <= u'9')
                    d = c - u'0';
                else if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
                    d = (c | 0x20) - u'a' + 10;
                else
                    break;
                if (code <= 0x10FFFF)
                    code = code * 16 + d;
            }
        } else {
            // The scanner's integer reader, as for any decimal in the text.
            Parser->p = q;
            const int32_t v = Parser->ReadInt();
            q = Parser->p;
            code = v < 0 ? 0 : uint32_t(v);
        }
        AppendCodePoint(code);
        p = semicolon ? p + n + 1 : q;
        return;
    }
    if (semicolon && n > 0) {
        if (const uint32_t code = FEntities->FindEntity(p, n)) {
            AppendCodePoint(code);
            p += n + 1;
            return;
        }
    }
    Token.Name.push_back(u'&');
}

void THTMLTokenizer::ReadText(const char16_t*& p, const char16_t* end, char16_t stop)
{
    const char16_t* b = p;
    for (;;) {
        p = FindAny(p, end, stop, u'&', 0);
        if (p >= end || *p == stop)
            break;
        Token.Name.append(b, size_t(p - b));
        // A NUL reads as "&#0;" does, so that the text never holds one and
        // what is written for it reads back the same.
        if (*p++ == 0)
            Token.Name.push_back(u'\uFFFD');
        else
            ReadReference(p, end);
        b = p;
    }
    Token.Name.append(b, size_t(p - b));
}

void THTMLTokenizer::ReadIdent(const char16_t*& p, const char16_t* end)
{
    const char16_t* b = p++;
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c >= u'a' && c <= u'z')
            continue;
        if (c < 64) {
            if ((kIdentStops >> c) & 1)
                break;
            if (c == u'/' && p[1] == u'>')
                break;
        }
    }
    Token.CType = TT::htIdent;
    SetText(Token.Name, b, p);
}

inline const TQzStringRec* THTMLTokenizer::InternTagName(const char16_t* key, size_t n)
{
    const TQzStringRec* recent = FRecent[RecentSlot(key, n)];
    if (!recent || FRecentOf != TagNames || recent->Value.size() != n)
        return LookUpTagName(key, n);
    // Names are short: compared in place rather than by a call.
    const char16_t* name = recent->Value.data();
    for (size_t i = 0; i < n; ++i)
        if (name[i] != key[i])
            return LookUpTagName(key, n);
    return recent;
}

const TQzStringRec* THTMLTokenizer::LookUpTagName(const char16_t* key, size_t n)
{
    if (FRecentOf != TagNames) {
        FRecent.fill(nullptr);
        FRecentOf = TagNames;
    }
    const TQzStringRec*& recent = FRecent[RecentSlot(key, n)];
    const int32_t hash = RSHash(key, int(n));
    const int slot = TagNames->FindKeyP(hash, key, int(n));
    if (slot >= 0)
        recent = static_cast<const TQzStringRec*>(TagNames->Value(slot));
    else {
        auto* added = new TQzStringRec(plat::String(key, n));
        TagNames->AddHashed(hash, added->Value, added);
        recent = added;
    }
    return recent;
}

void THTMLTokenizer::ReadTagName(const char16_t*& p, const char16_t* end)
{
    const char16_t* b = p++;
    bool upper = IsUpperASCII(*b);
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c >= u'A') {
            upper |= c <= u'Z';
            continue;
        }
        if (kCharClasses[c] == ccName || (c == u'/' && p[1] != u'>'))
            continue;
        break;
    }
    Token.CType = TT::htIdent;
    const size_t n = size_t(p - b);
    if (!TagNames) {
        TagRecord = nullptr;
        SetText(Token.Name, b, p);
        if (upper && !CaseSensitive)
            for (char16_t& c : Token.Name)
                c = plat::LowerCharASCII(c);
        if (!XMLMode)
            CurrentTag = Token.Name;
        TagHash = detail::TagHashOf(Token.Name);
        return;
    }
    // Looked up straight from the source, or from a lower-cased copy.
    const char16_t* key = b;
    char16_t small[32];
    std::unique_ptr<char16_t[]> large;
    if (upper && !CaseSensitive) {
        char16_t* folded = small;
        if (n > std::size(small)) {
            large = std::make_unique<char16_t[]>(n);
            folded = large.get();
        }
        for (size_t i = 0; i < n; ++i)
            folded[i] = plat::LowerCharASCII(b[i]);
        key = folded;
    }
    const TQzStringRec* rec = InternTagName(key, n);
    TagRecord = rec;
    Token.Name = rec->Value;
    if (!XMLMode)
        CurrentTag = rec->Value;
    // A name kept with its capitals hashes as if lower-cased.
    TagHash = upper && CaseSensitive ? detail::TagHashOf(rec->Value) : rec->Hash;
}


void THTMLTokenizer::ReadRawBody(const char16_t*& p, const char16_t* end, bool script)
{
    const std::u16string_view closing = script ? u"</script>" : u"</style>";
    const char16_t* b = p;
    for (;;) {
        p = Find(p, end, u'<');
        if (p >= end || StartsWithLower(p, end, closing))
            break;
        ++p;
    }
    plat::String& s = Token.Name;
    if (script) {
        const char16_t* e = p;
        while (b < e && *b <= u' ')
            ++b;
        while (e > b && e[-1] <= u' ')
            --e;
        // The old hiding of a script from browsers without scripting: only a
        // complete wrapper is taken off, so that no character of a body that
        // merely starts with "<!--" is lost.
        if (e - b >= 7 && std::memcmp(b, u"<!--", 8) == 0 && std::memcmp(e - 3, u"-->", 6) == 0) {
            b += 4;
            e -= 3;
            // Trimmed again: blanks at the ends of a body never survive being
            // written and read once more.
            while (b < e && *b <= u' ')
                ++b;
            while (e > b && e[-1] <= u' ')
                --e;
        }
        SetText(s, b, e);
        Token.CType = TT::htScript;
        return;
    }
    SetText(s, b, p);
    if (s.find(u"<!--") != plat::String::npos)
        RemoveCommentMarks(s);
    Token.CType = TT::htStyle;
}

void THTMLTokenizer::ReadClosedBy(
    const char16_t*& p, const char16_t* end, int Opening, char16_t Close, bool IntoOpening, THTMLTokenType Kind)
{
    const char16_t* b = Advance(p, end, Opening);
    const auto closes = [&](const char16_t* c) { return c < b ? IntoOpening : *c == Close; };
    const char16_t* q = b;
    for (;;) {
        q = Find(q, end, u'>');
        if (q >= end || (closes(q - 1) && closes(q - 2)))
            break;
        ++q;
    }
    Token.CType = Kind;
    SetText(Token.Name, b, q - b > 2 ? q - 2 : b);
    p = q < end ? q + 1 : end;
}

void THTMLTokenizer::ReadInstruction(const char16_t*& p, const char16_t* end)
{
    const char16_t* b = p + 2;
    const char16_t* q = b;
    while (q < end && *q != 0 && *q != u'>' && !(*q == u'?' && q[1] == u'>'))
        ++q;
    Token.CType = TT::htDirective;
    SetText(Token.Name, b, q);
    p = q >= end ? end : (*q == u'?' ? q + 2 : (*q == u'>' ? q + 1 : q));
}

bool THTMLTokenizer::ReadTagOpen(const char16_t*& p, const char16_t* end)
{
    const char16_t n1 = p + 1 < end ? p[1] : 0;
    if (n1 == u'!') {
        const char16_t n2 = p + 2 < end ? p[2] : 0;
        // The four characters of a comment count as "<!--" whatever the
        // fourth is, also where the closing "--" reaches back into them, so
        // that the text of a comment reads back the same once it is written
        // after a real "<!--".
        if (n2 == u'-')
            ReadClosedBy(p, end, 4, u'-', true, TT::htComment);
        else if (end - p >= 6 && std::memcmp(p + 2, u"[CDA", 8) == 0)
            ReadClosedBy(p, end, 9, u']', false, TT::htCData);
        else {
            // A declaration such as <!DOCTYPE html>.
            const char16_t* b = p + 2;
            const char16_t* q = Find(b, end, u'>');
            p = q < end ? q + 1 : end;
            if (q == b)
                return false;
            Token.CType = TT::htCustom;
            SetText(Token.Name, b, q);
        }
    } else if (n1 == u'?')
        ReadInstruction(p, end);
    else if (IsTagStartChar(n1)) {
        ++p;
        Token.CType = TT::htTagStart;
        SetChar(Token.Name, u'<');
        InTag = true;
    } else if (XMLMode)
        InvalidTagName(p, end);
    else {
        ++p;
        Token.CType = TT::htString;
        SetChar(Token.Name, u'<');
        ReadText(p, end, u'<');
    }
    return true;
}

namespace {

// The end of a name inside a tag at p (p < end), read as ReadIdent reads one
// from a character that starts one; nil when none starts at p.
const char16_t* PlainNameEnd(const char16_t* p, const char16_t* end)
{
    const uint8_t first = CharClass(*p, true);
    if (first != ccName && first != ccOther)
        return nullptr;
    for (++p; p < end; ++p) {
        const char16_t c = *p;
        if (c < 64 && (((kIdentStops >> c) & 1) || (c == u'/' && p + 1 < end && p[1] == u'>')))
            break;
    }
    return p;
}

// Past the blanks at p: every code up to U+0020, as inside a tag.
const char16_t* SkipBlanks(const char16_t* p, const char16_t* end)
{
    while (p < end && *p <= u' ')
        ++p;
    return p;
}

} // namespace

bool THTMLTokenizer::OpensRawBody() const
{
    return (CurrentTag.size() == 6 && plat::SameTextASCIILower(CurrentTag, u"script"))
        || (CurrentTag.size() == 5 && plat::SameTextASCIILower(CurrentTag, u"style"));
}

bool THTMLTokenizer::ReadPlainAttribute(plat::StringView& Name, plat::StringView& Value)
{
    TStringParser& sp = *Parser;
    const char16_t* const end = sp.pend;
    const char16_t* p = sp.p;
    // The tokens would read a name after a value without a blank between
    // them too; the plain form asks for the blank.
    if (p >= end || *p > u' ')
        return false;
    p = SkipBlanks(p, end);
    if (p >= end)
        return false;
    const char16_t* name = p;
    p = PlainNameEnd(p, end);
    if (!p)
        return false;
    Name = plat::StringView(name, size_t(p - name));
    p = SkipBlanks(p, end);
    if (p >= end || *p != u'=')
        return false;
    p = SkipBlanks(p + 1, end);
    if (p >= end || (*p != u'"' && *p != u'\''))
        return false;
    const char16_t quote = *p++;
    const char16_t* value = p;
    p = FindAny(p, end, quote, u'&', 0);
    if (p >= end || *p != quote)
        return false;
    Value = plat::StringView(value, size_t(p - value));
    sp.p = p + 1;
    return true;
}

bool THTMLTokenizer::ReadPlainEndTag(plat::StringView& Name)
{
    TStringParser& sp = *Parser;
    const char16_t* const end = sp.pend;
    const char16_t* p = sp.p;
    if (InTag || end - p < 4 || p[0] != u'<' || p[1] != u'/')
        return false;
    const char16_t* const name = p + 2;
    const char16_t* const nameEnd = PlainNameEnd(name, end);
    if (!nameEnd)
        return false;
    p = SkipBlanks(nameEnd, end);
    if (p >= end || *p != u'>')
        return false;
    Name = plat::StringView(name, size_t(nameEnd - name));
    const char16_t* const base = sp.Text().data();
    Token.CType = TT::htTagEnd;
    SetChar(Token.Name, u'>');
    Token.StartPos = int32_t(p - base);
    Token.EndPos = Token.StartPos + 1;
    // The "/" token clears it.
    CurrentTag.clear();
    InTag = false;
    sp.p = p + 1;
    return true;
}

bool THTMLTokenizer::ReadPlainText(plat::String& Text)
{
    TStringParser& sp = *Parser;
    const char16_t* const end = sp.pend;
    const char16_t* const p = sp.p;
    if (InTag || p >= end || *p == u'<')
        return false;
    const char16_t* const stop = FindAny(p, end, u'<', u'&', 0);
    if (stop < end && *stop != u'<')
        return false;
    Text.assign(p, size_t(stop - p));
    const char16_t* const base = sp.Text().data();
    Token.CType = TT::htString;
    Token.Name.clear();
    Token.StartPos = int32_t(p - base);
    Token.EndPos = int32_t(stop - base);
    sp.p = stop;
    return true;
}

bool THTMLTokenizer::ReadPlainStartTag()
{
    TStringParser& sp = *Parser;
    const char16_t* const end = sp.pend;
    const char16_t* p = sp.p;
    // A name from any other first character is read as an identifier (one
    // from U+0080 on) or is no start tag.
    if (InTag || end - p < 2 || p[0] != u'<' || p[1] >= 128 || p[1] == u'/' || !IsTagStartChar(p[1]))
        return false;
    const char16_t* const base = sp.Text().data();
    ++p;
    Token.StartPos = int32_t(p - base);
    InTag = true;
    ReadTagName(p, end);
    Token.EndPos = int32_t(p - base);
    sp.p = p;
    return true;
}

bool THTMLTokenizer::ReadPlainTagEnd(bool& Closed)
{
    TStringParser& sp = *Parser;
    const char16_t* const end = sp.pend;
    const char16_t* p = SkipBlanks(sp.p, end);
    if (p >= end)
        return false;
    Closed = *p == u'/';
    if (Closed) {
        if (end - p < 2 || p[1] != u'>')
            return false;
        // The "/" token clears it.
        CurrentTag.clear();
        ++p;
    } else if (*p != u'>' || (!XMLMode && OpensRawBody()))
        // A script or style element's body is read raw after its ">".
        return false;
    const char16_t* const base = sp.Text().data();
    Token.CType = TT::htTagEnd;
    SetChar(Token.Name, u'>');
    Token.StartPos = int32_t(p - base);
    Token.EndPos = Token.StartPos + 1;
    InTag = false;
    sp.p = p + 1;
    return true;
}

bool THTMLTokenizer::NextToken(bool AllowString)
{
    TStringParser& sp = *Parser;
    const char16_t* const base = sp.Text().data();
    const char16_t* const end = sp.pend;
    const char16_t* p = sp.p;
    for (;;) {
        if (p >= end) {
            sp.p = p;
            Eof = true;
            return false;
        }
        Token.StartPos = int32_t(p - base);
        if (!InTag) {
            // Outside a tag only "<" is special.
            if (*p == u'<') {
                if (!ReadTagOpen(p, end))
                    continue;
            } else {
                Token.CType = TT::htString;
                Token.Name.clear();
                ReadText(p, end, u'<');
            }
            break;
        }
        char16_t c = *p;
        if (!AllowString && (c == u'"' || c == u'\'')) {
            // The token starts at the first quote skipped.
            do
                ++p;
            while (p < end && (*p == u'"' || *p == u'\''));
            if (p >= end) {
                sp.p = p;
                Eof = true;
                return false;
            }
            c = *p;
        }
        switch (CharClass(c, true)) {
        case ccOther: ReadIdent(p, end); break;
        case ccName:
            if (Token.CType == TT::htTagStart)
                ReadTagName(p, end);
            else
                ReadIdent(p, end);
            break;
        case ccBlank:
            Token.CType = TT::htSpace;
            Token.Name.clear();
            while (p < end && *p <= u' ')
                ++p;
            if (p >= end) {
                sp.p = p;
                Token.EndPos = int32_t(p - base);
                return false;
            }
            break;
        case ccQuote:
            ++p;
            Token.CType = TT::htString;
            Token.Name.clear();
            ReadText(p, end, c);
            if (p < end)
                ++p;
            break;
        case ccTagOpen:
            if (!ReadTagOpen(p, end))
                continue;
            break;
        case ccTagEnd:
            ++p;
            Token.CType = TT::htTagEnd;
            SetChar(Token.Name, u'>');
            InTag = false;
            if (!XMLMode && OpensRawBody())
                ReadRawBody(p, end, CurrentTag.size() == 6);
            break;
        case ccSlash:
            ++p;
            Token.CType = TT::htTagClose;
            SetChar(Token.Name, u'/');
            CurrentTag.clear();
            break;
        case ccEquals:
            ++p;
            Token.CType = TT::htEq;
            SetChar(Token.Name, u'=');
            break;
        }
        break;
    }
    sp.p = p;
    Token.EndPos = int32_t(p - base);
    return true;
}

} // namespace qz
