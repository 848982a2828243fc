#include "htmlcss/parse/csstokenizer.h"

#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "htmlcss/parse/csscharclass.h"
#include "qzutils/charscan.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

using namespace csschars;

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;

inline char16_t Lower(char16_t c)
{
    return plat::LowerCharASCII(c);
}

// The unit named by the letters at `p` (the first is a letter); muNone when
// they name none. A character is looked at only after the one before it
// turned out to be a letter, so the terminator is never passed.
[[gnu::always_inline]] inline TMeasureUnit UnitAt(const char16_t* p)
{
    const char16_t b = Lower(p[1]);
    switch (Lower(p[0])) {
    case 'c':
        if (IsLetterOrDigit(p[2]))
            return muNone;
        return b == 'm' ? muCM : b == 'h' ? muCH : muNone;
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
    // Below 2^63: a signed conversion, which needs no fix-up.
    const double d = double(int64_t(digits));
    v = fraction == 0 ? d : d / kPow10[fraction];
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
    FBase = FParser.Text().data();
    FEnd = FBase + FParser.Text().size();
    FParser.SkipBlanks();
    FPos = FParser.PTail();
}

TCSSTokenizer::TCSSTokenizer(TBorrowedText text, bool readNumbers)
    : ReadNumbers(readNumbers)
{
    FParser.InitBorrowed(text.Text);
    FBase = FParser.Text().data();
    FEnd = FBase + FParser.Text().size();
    FParser.SkipBlanks();
    FPos = FParser.PTail();
}

// The readers below are out of line, each as the whole token: the dispatch
// then keeps no registers of its own and jumps to the reader, and the
// common paths of the readers, which call nothing, jump to the rare ones.

[[gnu::always_inline]] inline bool TCSSTokenizer::EndIdentToken(const char16_t* p, TCSSTokenType kind)
{
    if (kind == ctIdent && *p == u'(') {
        const TCSSText& n = Token.Name;
        if (n.size() == 3 && (n[0] | 0x20) == u'u' && (n[1] | 0x20) == u'r' && (n[2] | 0x20) == u'l')
            return ReadURLToken(p);
        kind = ctFunction;
    }
    Token.CType = kind;
    return EndToken(p);
}

[[gnu::noinline]] bool TCSSTokenizer::ReadIdentToken(const char16_t* p, const char16_t* text, TCSSTokenType kind)
{
    // AsFloat is 0 from ReadLongToken.
    const char16_t* b = p;
#if defined(__SSE2__)
    // Most identifiers end within eight characters: the scan's loop, and
    // the constants it keeps at hand, are for the others.
    if (FEnd - p >= 8) {
        const unsigned mask = IdentifierStops(p);
        if (mask == 0)
            return ReadIdentTokenSlow(p + 8, text, b, kind);
        p += __builtin_ctz(mask) >> 1;
    } else
#endif
        while (IsPlainIdentChar(*p))
            ++p;
    const size_t n = size_t(p - text);
    if (*p == u'\\' || n > TCSSText::kInline || Token.Name.IsLong())
        return ReadIdentTokenSlow(p, text, b, kind);
    Token.Name.Assign(text, n);
    // Nothing collected: an empty identifier.
    if (p == b) {
        Token.CType = ctSpace;
        return EndToken(p);
    }
    return EndIdentToken(p, kind);
}

[[gnu::noinline]] bool TCSSTokenizer::ReadIdentTokenSlow(
    const char16_t* p, const char16_t* text, const char16_t* b, TCSSTokenType kind)
{
    p = ScanIdentifier(p, FEnd);
    if (*p == u'\\')
        p = ReadEscapedIdentifier(p, text, b);
    else {
        SetText(text, size_t(p - text));
        Token.CType = p == b ? ctSpace : ctIdent;
    }
    if (Token.CType == ctSpace)
        return EndToken(p);
    return EndIdentToken(p, kind);
}

[[gnu::noinline]] bool TCSSTokenizer::ReadURLToken(const char16_t* p)
{
    return EndToken(ReadURL(p));
}

[[gnu::noinline]] bool TCSSTokenizer::ReadBlankToken(const char16_t* p)
{
    const char16_t* b = p++;
    while (*p != 0 && *p <= u' ')
        ++p;
    Token.CType = ctSpace;
    SetText(b, size_t(p - b));
    EndToken(p);
    return *p != 0;
}

[[gnu::noinline]] bool TCSSTokenizer::ReadOtherToken(const char16_t* p, char16_t c)
{
    switch (c) {
    case '"':
    case '\'': return EndToken(ReadString(p));
    case '/':
        if (p[1] == '*')
            return EndToken(ReadComment(p));
        Token.CType = ctSlash;
        break;
    default: Token.CType = ctDelimiter;
    }
    SetText(p, 1);
    return EndToken(p + 1);
}

bool TCSSTokenizer::ReadLongToken(const char16_t* p, uint8_t start)
{
    // The terminator, or a U+0000 inside the text: the text ends here.
    if (start == kEndStart) {
        Eof = true;
        return false;
    }
    // Every reader below starts from these.
    Token.MUnit = muNone;
    Token.Flags = 0;
    Token.SetColor(0);
    Token.StartPos = int32_t(p - FBase) + 1;
    // Nothing but jumps to the readers: this part keeps no registers.
    switch (start) {
    case kDigitStart: return ReadNumberToken(p);
    case kBlankStart: return ReadBlankToken(p);
    case kMinusStart:
        if (IsDigit(p[1]) || p[1] == '.')
            return ReadNumberToken(p);
        return ReadIdentToken(p, p, ctIdent);
    case kDotStart:
        if (IsDigit(p[1]))
            return ReadNumberToken(p);
        return ReadOtherToken(p, *p);
    case kHashStart: return ReadIdentToken(p + 1, p + 1, ctHash);
    case kAtStart:
        // The text keeps the "@".
        return ReadIdentToken(p + 1, p, ctAtKeyword);
    case kOtherStart: return ReadOtherToken(p, *p);
    default:
        // The identifier characters and, from 256 on, every character.
        return ReadIdentToken(p, p, ctIdent);
    }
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

const char16_t* TCSSTokenizer::ReadEscapedIdentifier(const char16_t* p, const char16_t* text, const char16_t* b)
{
    // The text is built apart and set once.
    FScratch.assign(text, p);
    const size_t prefix = size_t(b - text);
    while (*p == u'\\') {
        ++p;
        if (!ReadEscape(p, FScratch))
            break;
        const char16_t* run = p;
        p = ScanIdentifier(p, FEnd);
        FScratch.append(run, p);
    }
    SetText(FScratch);
    // Nothing collected (escapes of nothing, a backslash at the end): an
    // empty identifier.
    Token.CType = FScratch.size() == prefix ? ctSpace : ctIdent;
    return p;
}

// The number's value is read and the token is a number: the unit or "%"
// after it, from `p`.
[[gnu::always_inline]] inline const char16_t* TCSSTokenizer::ReadNumberUnit(const char16_t* p)
{
    if (*p == u'%' || (*p != 0 && p[1] == u'%')) {
        p += *p == u'%' ? 1 : 2;
        Token.CType = ctPercentage;
        Token.MUnit = muPercent;
    } else if (IsLetter(*p)) {
        const TMeasureUnit unit = UnitAt(p);
        if (unit != muNone) {
            Token.CType = ctDimension;
            Token.MUnit = unit;
            // The first is a letter.
            for (++p; IsLetter(*p); ++p) { }
        } else {
            // "3d", "00ff00": an identifier made of the number and the hex
            // digits after it.
            Token.CType = ctIdent;
            Token.SetAsFloat(0);
            while (IsHex(*p))
                ++p;
        }
    }
    return p;
}

// The plain numbers, and their short texts, call nothing: the others jump
// to the readers that do.
[[gnu::noinline]] bool TCSSTokenizer::ReadNumberToken(const char16_t* p)
{
    const char16_t* b = p;
    Token.CType = ctNumber;
    if (ReadNumbers) {
        double v;
        if (!ReadPlainNumber(p, v))
            return ReadNumberTokenSlow(p);
        // A plain number is below 1e18, well inside the range of a float.
        Token.SetAsFloat(float(v));
    } else
        while (IsDigit(*p) || *p == u'+' || *p == u'-' || *p == u'.')
            ++p;
    p = ReadNumberUnit(p);
    const size_t n = size_t(p - b);
    if (n > TCSSText::kInline || Token.Name.IsLong())
        return SetTextAndEnd(b, p);
    Token.Name.Assign(b, n);
    return EndToken(p);
}

[[gnu::noinline]] bool TCSSTokenizer::ReadNumberTokenSlow(const char16_t* p)
{
    const char16_t* b = p;
    SyncParser(p);
    const double v = FParser.ReadNumEx();
    p = FParser.PTail();
    Token.SetAsFloat(std::fabs(v) < 1e38 ? float(v) : 0.0f);
    p = ReadNumberUnit(p);
    SetText(b, size_t(p - b));
    return EndToken(p);
}

[[gnu::noinline]] bool TCSSTokenizer::SetTextAndEnd(const char16_t* b, const char16_t* p)
{
    SetTextSlow(b, size_t(p - b));
    return EndToken(p);
}

const char16_t* TCSSTokenizer::ReadString(const char16_t* p)
{
    const char16_t quote = *p++;
    Token.CType = ctString;
    const char16_t* b = p;
    // U+0000 stops every run, as the terminator after the text does.
    p = FindAny(p, FEnd, quote, u'\\', CR, LF, u'\0');
    if (*p != u'\\') {
        SetText(b, size_t(p - b));
        // The closing quote, or a line end of an unterminated string: both
        // are consumed.
        if (*p != 0)
            ++p;
        return p;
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
        p = FindAny(p, FEnd, quote, u'\\', CR, LF, u'\0');
        FScratch.append(b, p);
    }
    SetText(FScratch);
    return p;
}

const char16_t* TCSSTokenizer::ReadURL(const char16_t* p)
{
    ++p; // "("
    while (*p != 0 && *p <= u' ')
        ++p;
    Token.CType = ctURI;
    const char16_t c = *p;
    if (c == u'"' || c == u'\'') {
        const char16_t* b = ++p;
        p = FindAny(p, FEnd, c, u'\0');
        SetText(b, size_t(p - b));
        if (*p == c)
            ++p;
        p = FindAny(p, FEnd, u')', u'\0');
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
    return p;
}

const char16_t* TCSSTokenizer::ReadComment(const char16_t* p)
{
    p += 2;
    const char16_t* b = p;
    Token.CType = ctComment;
    for (;; ++p) {
        p = FindAny(p, FEnd, u'*', u'\0');
        if (*p == 0) {
            SetText(b, size_t(p - b));
            return p;
        }
        if (p[1] == u'/') {
            SetText(b, size_t(p - b));
            return p + 2;
        }
    }
}

} // namespace qz
