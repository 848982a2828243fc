#include "htmlcss/parse/csstokenizer.h"

#include <array>
#include <cmath>

#include "qzutils/numutils.h"

namespace qz {

namespace {

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;

enum : uint8_t { kIdent = 1, kLetter = 2, kDigit = 4, kHex = 8, kPlainIdent = 16 };

// Classes of the characters below 256; every character from 256 on is an
// identifier character and nothing else. 128..255 are in no class.
constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> t {};
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = kIdent | kLetter | (c <= 'f' ? kHex : 0);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = kIdent | kLetter | (c <= 'F' ? kHex : 0);
    for (int c = '0'; c <= '9'; ++c)
        t[c] = kIdent | kDigit | kHex;
    t['-'] = kIdent;
    t['_'] = kIdent;
    for (auto& c : t)
        if (c & kIdent)
            c |= kPlainIdent;
    // An escape: part of an identifier, but not copied as it stands.
    t['\\'] = kIdent;
    return t;
}();

// The token made by a character below 256 alone, whatever follows it;
// ctUnknown for the characters that start longer tokens or whose token
// depends on the next character.
constexpr std::array<TCSSTokenType, 256> kSingleTokens = [] {
    std::array<TCSSTokenType, 256> t {};
    for (size_t c = 1; c < t.size(); ++c)
        t[c] = (kClasses[c] & kIdent) != 0 ? ctUnknown : ctDelimiter;
    for (char16_t c : { u'\t', u'\n', u'\r', u' ', u'"', u'\'', u'#', u'-', u'.', u'/', u'@' })
        t[c] = ctUnknown;
    t['('] = ctOpenPar;
    t[')'] = ctClosePar;
    t[','] = ctComma;
    t[':'] = ctColon;
    t[';'] = ctSemicolon;
    t['['] = ctOpenBr;
    t[']'] = ctCloseBr;
    t['{'] = ctBlockStart;
    t['}'] = ctBlockEnd;
    return t;
}();

inline bool Is(char16_t c, uint8_t cls)
{
    return c < 256 && (kClasses[c] & cls) != 0;
}
inline bool IsIdentChar(char16_t c)
{
    return c >= 256 || (kClasses[c] & kIdent) != 0;
}
// An identifier character that stands for itself (no escape).
inline bool IsPlainIdentChar(char16_t c)
{
    return c >= 256 || (kClasses[c] & kPlainIdent) != 0;
}
inline bool IsDigit(char16_t c)
{
    return Is(c, kDigit);
}
inline bool IsLetter(char16_t c)
{
    return Is(c, kLetter);
}
inline bool IsLetterOrDigit(char16_t c)
{
    return Is(c, kLetter | kDigit);
}
inline bool IsHex(char16_t c)
{
    return Is(c, kHex);
}
inline char16_t Lower(char16_t c)
{
    return plat::LowerCharASCII(c);
}

// The unit named by the letters at `p` (the first is a letter); muNone when
// they name none. A character is looked at only after the one before it
// turned out to be a letter, so the terminator is never passed.
TMeasureUnit UnitAt(const char16_t* p)
{
    const char16_t b = Lower(p[1]);
    switch (Lower(p[0])) {
    case 'c': return b == 'm' && !IsLetterOrDigit(p[2]) ? muCM : muNone;
    case 'd': return b == 'e' && Lower(p[2]) == 'g' ? muDeg : muNone;
    case 'e':
        if (b == 'm')
            return IsLetterOrDigit(p[2]) ? muNone : muEM;
        return b == 'x' ? muEX : muNone;
    case 'i': return b == 'n' && !IsLetterOrDigit(p[2]) ? muIN : muNone;
    case 'm': return b == 'm' ? muMM : b == 's' ? muMS : muNone;
    case 'p': return b == 'c' ? muPC : b == 't' ? muPt : b == 'x' ? muPX : muNone;
    case 'r': return b == 'e' && Lower(p[2]) == 'm' ? muREM : muNone;
    case 's': return muS;
    case 'v':
        if (b == 'w')
            return muVW;
        if (b == 'm') {
            const char16_t c = Lower(p[2]);
            if (c == 'i' && Lower(p[3]) == 'n')
                return muVMin;
            if (c == 'a' && Lower(p[3]) == 'x')
                return muVMax;
        }
        return muVH;
    default: return muNone;
    }
}

constexpr double kPow10[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7 };

// The number at `p` (a digit, or "-" or "." before one) for the numbers of
// nearly every sheet: no exponent and up to 18 digits counted. The value is
// the scanner's (ReadNumEx) to the bit: up to 7 fraction digits count and
// the rest are passed over, a "." is read even with no digit after it, and
// the counted digits are divided by a power of ten, one correctly rounded
// operation. False, `p` unmoved, for the other numbers.
bool ReadPlainNumber(const char16_t*& p, double& v)
{
    const char16_t* q = p;
    const bool neg = *q == u'-';
    if (neg)
        ++q;
    uint64_t digits = 0;
    int counted = 0, fraction = 0;
    for (; IsDigit(*q); ++q, ++counted)
        digits = digits * 10 + unsigned(*q - u'0');
    if (*q == u'.')
        for (++q; IsDigit(*q); ++q)
            if (fraction < 7) {
                digits = digits * 10 + unsigned(*q - u'0');
                ++fraction;
                ++counted;
            }
    if (counted > 18 || ((*q == u'e' || *q == u'E') && (q[1] == u'+' || q[1] == u'-' || IsDigit(q[1]))))
        return false;
    const double d = double(digits);
    v = fraction == 0 || d == 0 ? d : d / kPow10[fraction];
    if (neg)
        v = -v;
    p = q;
    return true;
}

// A value above U+10FFFF keeps its low 16 bits; above U+FFFF it becomes a
// surrogate pair; a lone surrogate value goes in as it is.
void AppendCodePoint(plat::String& s, uint32_t v)
{
    if (v > 0x10FFFF)
        v &= 0xFFFF;
    if (v > 0xFFFF) {
        s += char16_t(0xD800 + ((v >> 10) - 64));
        s += char16_t(0xDC00 + (v & 0x3FF));
    } else
        s += char16_t(v);
}

} // namespace

void TCSSTokenizer::KeepBlock()
{
    // The larger block stays; a block shared with a copy of an earlier
    // token is left to the copy.
    if (Token.Name.OwnsBlock() && (!FSpare.IsLong() || FSpare.Capacity() < Token.Name.Capacity()))
        FSpare = std::move(Token.Name);
}

void TCSSTokenizer::SetTextSlow(const char16_t* b, size_t n)
{
    // A short text after a long one, or a long text.
    TCSSText& s = Token.Name;
    if (n <= TCSSText::kInline)
        KeepBlock();
    else if (!s.OwnsBlock() && FSpare.IsLong())
        s = std::move(FSpare);
    s.Assign(b, n);
}

TCSSTokenizer::TCSSTokenizer(plat::String text, bool readNumbers)
    : ReadNumbers(readNumbers)
    , FParser(std::move(text))
{
    FParser.SkipBlanks();
    FPos = FParser.PTail();
}

TCSSTokenizer::TCSSTokenizer(TBorrowedText text, bool readNumbers)
    : ReadNumbers(readNumbers)
{
    FParser.InitBorrowed(text.Text);
    FParser.SkipBlanks();
    FPos = FParser.PTail();
}

bool TCSSTokenizer::Next()
{
    const char16_t* p = FPos;
    const char16_t c = *p;
    // The terminator, or a U+0000 inside the text: the text ends here.
    if (c == 0) {
        Eof = true;
        return false;
    }
    Token.MUnit = muNone;
    Token.Flags = 0;
    Token.SetColor(0);
    Token.StartPos = int32_t(p - FParser.Text().data()) + 1;
    // Punctuation and lone blanks, half of a sheet's tokens, take the short
    // way, without the set-up of the longer readers.
    TCSSTokenType type = c < 256 ? kSingleTokens[c] : ctUnknown;
    if (c == u' ' && p[1] > u' ')
        type = ctSpace;
    if (type != ctUnknown) {
        Token.CType = type;
        SetText(p, 1);
        Token.EndPos = Token.StartPos;
        FPos = p + 1;
        return true;
    }
    return ReadLongToken();
}

bool TCSSTokenizer::ReadLongToken()
{
    const char16_t* const start = FParser.Text().data();
    const char16_t* p = FPos;
    const char16_t c = *p;
    bool more = true;
    auto single = [&](TCSSTokenType type) {
        Token.CType = type;
        SetText(p, 1);
        ++p;
    };
    switch (c) {
    case 9:
    case LF:
    case CR:
    case ' ': {
        const char16_t* b = p++;
        while (*p != 0 && *p <= u' ')
            ++p;
        Token.CType = ctSpace;
        SetText(b, size_t(p - b));
        more = *p != 0;
        break;
    }
    case '"':
    case '\'': ReadString(p); break;
    case '#':
        ++p;
        ReadIdentifier(p, p, false);
        if (Token.CType == ctIdent)
            Token.CType = ctHash;
        break;
    case '-':
        if (IsDigit(p[1]) || p[1] == '.')
            ReadNumber(p);
        else
            ReadIdentifier(p, p, true);
        break;
    case '.':
        if (IsDigit(p[1]))
            ReadNumber(p);
        else
            single(ctDelimiter);
        break;
    case '/':
        if (p[1] == '*')
            ReadComment(p);
        else
            single(ctSlash);
        break;
    case '@':
        ++p;
        // The text keeps the "@".
        ReadIdentifier(p, p - 1, false);
        if (Token.CType == ctIdent)
            Token.CType = ctAtKeyword;
        break;
    default:
        if (IsDigit(c))
            ReadNumber(p);
        else if (IsIdentChar(c))
            ReadIdentifier(p, p, true);
        else
            single(ctDelimiter);
    }
    Token.EndPos = int32_t(p - start);
    FPos = p;
    return more;
}

bool TCSSTokenizer::ReadEscape(const char16_t*& p, plat::String& out)
{
    const char16_t c = *p;
    if (c == 0)
        return false;
    if (c == CR) {
        ++p;
        if (*p == LF)
            ++p;
        return true;
    }
    // A line continuation in text with LF line ends too.
    if (c == LF) {
        ++p;
        return true;
    }
    if (!IsHex(c)) {
        out += c;
        ++p;
        return true;
    }
    const char16_t* b = p;
    while (p - b < 6 && IsHex(*p))
        ++p;
    const uint32_t v = uint32_t(HexStrToInt(plat::StringView(b, size_t(p - b))));
    if (*p == u' ')
        ++p;
    AppendCodePoint(out, v);
    return true;
}

void TCSSTokenizer::ReadIdentifier(const char16_t*& p, const char16_t* text, bool plain)
{
    Token.SetAsFloat(0);
    const char16_t* b = p;
    while (IsPlainIdentChar(*p))
        ++p;
    bool empty = p == b;
    if (*p != u'\\')
        SetText(text, size_t(p - text));
    else {
        // Escapes: the text is built apart and set once.
        FScratch.assign(text, p);
        const size_t prefix = size_t(b - text);
        while (*p == u'\\') {
            ++p;
            if (!ReadEscape(p, FScratch))
                break;
            const char16_t* run = p;
            while (IsPlainIdentChar(*p))
                ++p;
            FScratch.append(run, p);
        }
        empty = FScratch.size() == prefix;
        SetText(FScratch);
    }
    if (empty) {
        Token.CType = ctSpace;
        return;
    }
    Token.CType = ctIdent;
    if (plain && *p == u'(') {
        if (plat::SameTextASCII(Token.Name, u"url"))
            ReadURL(p);
        else
            Token.CType = ctFunction;
    }
}

void TCSSTokenizer::ReadNumber(const char16_t*& p)
{
    const char16_t* b = p;
    Token.CType = ctNumber;
    if (ReadNumbers) {
        double v;
        if (!ReadPlainNumber(p, v)) {
            SyncParser(p);
            v = FParser.ReadNumEx();
            p = FParser.PTail();
        }
        Token.SetAsFloat(std::fabs(v) < 1e38 ? float(v) : 0.0f);
    } else
        while (IsDigit(*p) || *p == u'+' || *p == u'-' || *p == u'.')
            ++p;
    if (*p == u'%' || (*p != 0 && p[1] == u'%')) {
        p += *p == u'%' ? 1 : 2;
        Token.CType = ctPercentage;
        Token.MUnit = muPercent;
    } else if (IsLetter(*p)) {
        const TMeasureUnit unit = UnitAt(p);
        if (unit != muNone) {
            Token.CType = ctDimension;
            Token.MUnit = unit;
            while (IsLetter(*p))
                ++p;
        } else {
            // "3d", "00ff00": an identifier made of the number and the hex
            // digits after it.
            Token.CType = ctIdent;
            Token.SetAsFloat(0);
            while (IsHex(*p))
                ++p;
        }
    }
    SetText(b, size_t(p - b));
}

void TCSSTokenizer::ReadString(const char16_t*& p)
{
    const char16_t quote = *p++;
    Token.CType = ctString;
    auto run = [&] {
        while (*p != quote && *p != u'\\' && *p != CR && *p != LF && *p != 0)
            ++p;
    };
    const char16_t* b = p;
    run();
    if (*p != u'\\') {
        SetText(b, size_t(p - b));
        // The closing quote, or a line end of an unterminated string: both
        // are consumed.
        if (*p != 0)
            ++p;
        return;
    }
    // Escapes: the text is built apart and set once.
    FScratch.assign(b, p);
    for (;;) {
        const char16_t c = *p;
        if (c == 0)
            break;
        ++p;
        if (c != u'\\' || !ReadEscape(p, FScratch))
            break;
        b = p;
        run();
        FScratch.append(b, p);
    }
    SetText(FScratch);
}

void TCSSTokenizer::ReadURL(const char16_t*& p)
{
    ++p; // "("
    while (*p != 0 && *p <= u' ')
        ++p;
    Token.CType = ctURI;
    const char16_t c = *p;
    if (c == u'"' || c == u'\'') {
        const char16_t* b = ++p;
        while (*p != c && *p != 0)
            ++p;
        SetText(b, size_t(p - b));
        if (*p == c)
            ++p;
        while (*p != u')' && *p != 0)
            ++p;
        if (*p == u')')
            ++p;
    } else if (c == u')') {
        SetText(p, 0);
        ++p;
    } else {
        SyncParser(p);
        FParser.ReadtoChar(u')', FScratch, true);
        p = FParser.PTail();
        SetText(FScratch);
    }
}

void TCSSTokenizer::ReadComment(const char16_t*& p)
{
    p += 2;
    const char16_t* b = p;
    Token.CType = ctComment;
    for (;; ++p) {
        while (*p != u'*' && *p != 0)
            ++p;
        if (*p == 0) {
            SetText(b, size_t(p - b));
            return;
        }
        if (p[1] == u'/') {
            SetText(b, size_t(p - b));
            p += 2;
            return;
        }
    }
}

} // namespace qz
