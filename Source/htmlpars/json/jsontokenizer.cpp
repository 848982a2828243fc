#include "htmlpars/json/jsontokenizer.h"

#include <algorithm>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/format.h"
#include "platform/text/numfmt.h"

namespace qz {

namespace {

struct TJSONCharTables {
    TQzJSONTokenType Class[256] = {};
    // Characters that continue an identifier (every code unit from U+0100 up
    // does too).
    bool Ident[256] = {};
};

constexpr TJSONCharTables MakeCharTables()
{
    TJSONCharTables t;
    for (char c : { '\t', '\n', '\r', ' ' })
        t.Class[uint8_t(c)] = jtSpace;
    t.Class[uint8_t('"')] = jtString;
    t.Class[uint8_t('\'')] = jtString;
    t.Class[uint8_t(',')] = jtComma;
    t.Class[uint8_t('{')] = jtObjectStart;
    t.Class[uint8_t('}')] = jtObjectEnd;
    t.Class[uint8_t('[')] = jtArrayStart;
    t.Class[uint8_t(']')] = jtArrayEnd;
    t.Class[uint8_t(':')] = jtColon;
    t.Class[uint8_t('-')] = jtNumber;
    t.Class[uint8_t('.')] = jtNumber;
    for (int c = '0'; c <= '9'; ++c) {
        t.Class[c] = jtNumber;
        t.Ident[c] = true;
    }
    t.Class[uint8_t('_')] = jtIdent;
    for (int c = 'a'; c <= 'z'; ++c) {
        t.Class[c] = jtIdent;
        t.Ident[c] = true;
        t.Ident[c - 32] = true;
    }
    t.Ident[uint8_t('-')] = true;
    t.Ident[uint8_t('_')] = true;
    return t;
}

// Built once, at compile time.
constexpr TJSONCharTables kTables = MakeCharTables();

inline TQzJSONTokenType CharClass(char16_t c)
{
    return c < 256 ? kTables.Class[c] : jtUnknown;
}

inline bool IsIdentChar(char16_t c)
{
    return c >= 256 || kTables.Ident[c];
}

inline bool IsDigit(char16_t c)
{
    return unsigned(c - u'0') <= 9;
}

inline int HexValue(char16_t c)
{
    if (IsDigit(c))
        return c - u'0';
    const unsigned l = unsigned((c | 0x20) - u'a');
    return l < 6 ? int(l) + 10 : -1;
}

// The first character at or after `q` that ends a plain run of string
// characters: the quote, a backslash or a control character; `end` if none.
inline const char16_t* ScanPlain(const char16_t* q, const char16_t* end, char16_t quote)
{
#if defined(__SSE2__)
    const __m128i vQuote = _mm_set1_epi16(short(quote));
    const __m128i vBackslash = _mm_set1_epi16(short(u'\\'));
    const __m128i vMaxControl = _mm_set1_epi16(0x1F);
    const __m128i vZero = _mm_setzero_si128();
    for (; end - q >= 8; q += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // c <= 0x1F exactly when c - 0x1F saturates to 0.
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, vQuote), _mm_cmpeq_epi16(v, vBackslash)),
            _mm_cmpeq_epi16(_mm_subs_epu16(v, vMaxControl), vZero));
        if (const int mask = _mm_movemask_epi8(stop))
            return q + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    while (q < end && *q != quote && *q != u'\\' && *q >= 0x20)
        ++q;
    return q;
}

// The first character after `q` above U+0020, or `end`.
inline const char16_t* SkipBlankRun(const char16_t* q, const char16_t* end)
{
    // Most runs are one space: no vector work for them.
    if (q<end&& * q> u' ')
        return q;
#if defined(__SSE2__)
    const __m128i vSpace = _mm_set1_epi16(0x20);
    const __m128i vZero = _mm_setzero_si128();
    for (; end - q >= 8; q += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // c <= U+0020 exactly when c - 0x20 saturates to 0.
        const unsigned blank = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, vSpace), vZero)));
        if (blank != 0xFFFF)
            return q + (__builtin_ctz(~blank) >> 1);
    }
#endif
    while (q < end && *q <= u' ')
        ++q;
    return q;
}

// The token text becomes [b, q): clear and append is the string's cheapest
// copy (assign also guards against overlapping its own text).
inline void TakeText(plat::String& Text, const char16_t* b, const char16_t* q)
{
    Text.clear();
    Text.append(b, size_t(q - b));
}

// Where the string whose plain run stopped at `q` ends: its closing quote,
// else the first control character or `end` (the reader raises there).
inline const char16_t* RawStringEnd(const char16_t* q, const char16_t* end, char16_t quote)
{
    while (q < end && *q == u'\\')
        q = end - q > 2 ? ScanPlain(q + 2, end, quote) : end;
    return q;
}

// Digits up to this many are gathered exactly in an integer: 10^15 < 2^53.
constexpr int kExactDigits = 15;

} // namespace

TQzJSONTokenizer::TQzJSONTokenizer(plat::String Text)
    : FScanner(new TStringParser(std::move(Text)))
{
    FScanner->RaiseException = true;
    FScanner->SkipBlanks();
    KeepBounds();
}

TQzJSONTokenizer::TQzJSONTokenizer(TBorrowedText Text)
    : FScanner(new TStringParser())
{
    FScanner->InitBorrowed(Text.Text);
    FScanner->RaiseException = true;
    FScanner->SkipBlanks();
    KeepBounds();
}

void TQzJSONTokenizer::KeepBounds()
{
    FBegin = FScanner->Text().data();
    FEnd = FBegin + FScanner->Text().size();
    FPos = FScanner->PTail();
}

int32_t TQzJSONTokenizer::LineAt(int32_t Offset) const
{
    const char16_t* s = TextStart();
    return int32_t(std::count(s, s + Offset, u'\n'));
}

void TQzJSONTokenizer::Error(plat::StringView Msg, int32_t Offset) const
{
    throw EQzJSONParserException(plat::String(Msg), Offset + 1, LineAt(Offset));
}

void TQzJSONTokenizer::EscapeError(const char16_t* at) const
{
    const int32_t offset = OffsetOf(at);
    const int32_t line = LineAt(offset);
    throw EQzJSONParserException(plat::Format(u"Incorrect unicode escape at line %d", { line }), offset + 1, line);
}

// Inlined into both NextToken and NextNSToken: a call per token costs more
// than most tokens take to read.
[[gnu::always_inline]] inline bool TQzJSONTokenizer::ReadToken()
{
    const char16_t* b = FPos;
    const char16_t* end = TextEnd();
    if (b >= end) {
        FEOF = true;
        return false;
    }
    Token.StartPos = OffsetOf(b);
    const TQzJSONTokenType cls = CharClass(*b);
    switch (cls) {
    case jtSpace: {
        const char16_t* q = SkipBlankRun(b + 1, end);
        Token.Kind = jtSpace;
        if (q - b > 1)
            TakeText(Token.Text, b, q);
        MoveTo(b, q);
        Token.EndPos = OffsetOf(q);
        return q < end;
    }
    case jtString: ReadString(); break;
    case jtComma:
    case jtObjectStart:
    case jtObjectEnd:
    case jtArrayStart:
    case jtArrayEnd:
    case jtColon:
        Token.Kind = cls;
        MoveTo(b, b + 1);
        break;
    case jtNumber: ReadNumber(); break;
    case jtIdent: ReadIdent(); break;
    default:
        ReadIdent();
        Token.Kind = jtUnknown;
        break;
    }
    Token.EndPos = OffsetOf(FPos);
    return true;
}

bool TQzJSONTokenizer::NextToken()
{
    return ReadToken();
}

bool TQzJSONTokenizer::NextNSToken()
{
    const char16_t* b = FPos;
    const char16_t* end = TextEnd();
    // Blanks are stepped over here without being stored; only a run that
    // reaches the end of the text becomes the token, as NextToken makes it.
    if (b < end && CharClass(*b) == jtSpace) {
        const char16_t* q = SkipBlankRun(b + 1, end);
        if (q >= end)
            return ReadToken();
        MoveTo(b, q);
    }
    return ReadToken();
}

void TQzJSONTokenizer::ReadIdent()
{
    const char16_t* b = FPos;
    const char16_t* end = TextEnd();
    const char16_t* q = b + 1;
    while (q < end && IsIdentChar(*q))
        ++q;
    TakeText(Token.Text, b, q);
    MoveTo(b, q);
    // Views made once: a literal compared as it stands has its length
    // counted on every call.
    static constexpr plat::StringView kTrue = u"true", kFalse = u"false", kNull = u"null";
    const plat::StringView t = Token.Text;
    Token.Kind = (t == kTrue || t == kFalse || t == kNull) ? jtValue : jtIdent;
}

void TQzJSONTokenizer::ReadString()
{
    const char16_t* b = FPos;
    const char16_t* end = TextEnd();
    const char16_t quote = *b;
    const char16_t* q = ScanPlain(b + 1, end, quote);
    plat::String& text = Token.Text;
    // Most strings hold no escape: their text is taken in one piece.
    if (q < end && *q == quote) {
        TakeText(text, b + 1, q);
        MoveTo(b, q + 1);
        Token.Kind = jtString;
        return;
    }
    // Escapes only shorten the text, so its raw length is room enough: one
    // allocation rather than one per doubling.
    text.clear();
    text.reserve(size_t(RawStringEnd(q, end, quote) - (b + 1)));
    q = b + 1;
    for (;;) {
        const char16_t* run = q;
        q = ScanPlain(q, end, quote);
        if (q >= end)
            Error(u"Unterminated string", OffsetOf(end));
        text.append(run, size_t(q - run));
        const char16_t c = *q;
        if (c == quote)
            break;
        if (c < 0x20)
            Error(u"Unescaped control symbol", OffsetOf(q));
        // A backslash.
        if (q + 1 >= end)
            Error(u"Unterminated string", OffsetOf(end));
        const char16_t* esc = q;
        char16_t unit;
        switch (q[1]) {
        case u'"': unit = u'"'; break;
        case u'\\': unit = u'\\'; break;
        case u'/': unit = u'/'; break;
        case u'b': unit = 0x08; break;
        case u'f': unit = 0x0C; break;
        case u'n': unit = 0x0A; break;
        case u'r': unit = 0x0D; break;
        case u't': unit = 0x09; break;
        case u'u': {
            if (end - q < 6)
                EscapeError(esc);
            int v = 0;
            for (int i = 2; i < 6; ++i) {
                const int d = HexValue(q[i]);
                if (d < 0)
                    EscapeError(esc);
                v = (v << 4) | d;
            }
            unit = char16_t(v);
            q += 4;
            break;
        }
        case u'x': {
            const int hi = end - q >= 4 ? HexValue(q[2]) : -1;
            const int lo = hi >= 0 ? HexValue(q[3]) : -1;
            if (lo < 0)
                EscapeError(esc);
            unit = char16_t((hi << 4) | lo);
            q += 2;
            break;
        }
        default: EscapeError(esc);
        }
        text.push_back(unit);
        q += 2;
    }
    MoveTo(b, q + 1);
    Token.Kind = jtString;
}

void TQzJSONTokenizer::ReadNumber()
{
    // The JSON number syntax: optional "-", no leading zero before a digit,
    // digits before and after ".", an optional exponent. An "e" that is not
    // followed by a sign or a digit ends the number before it.
    const char16_t* b = FPos;
    const char16_t* q = b;
    const bool neg = *q == u'-';
    if (neg)
        ++q;
    uint64_t mantissa = 0;
    int digits = 0;
    if (*q == u'0') {
        ++q;
        if (IsDigit(*q))
            Error(u"Incorrect number", OffsetOf(q));
    } else if (IsDigit(*q)) {
        for (; IsDigit(*q); ++q, ++digits)
            if (digits < kExactDigits)
                mantissa = mantissa * 10 + unsigned(*q - u'0');
    } else {
        Error(u"Incorrect number", OffsetOf(q));
    }
    bool exact = digits <= kExactDigits;
    if (*q == u'.') {
        exact = false;
        ++q;
        if (!IsDigit(*q))
            Error(u"Incorrect number", OffsetOf(q));
        while (IsDigit(*q))
            ++q;
    }
    if ((*q == u'e' || *q == u'E') && (q[1] == u'+' || q[1] == u'-' || IsDigit(q[1]))) {
        exact = false;
        ++q;
        if (*q == u'+' || *q == u'-')
            ++q;
        if (!IsDigit(*q))
            Error(u"Incorrect number", OffsetOf(q));
        while (IsDigit(*q))
            ++q;
    }
    TakeText(Token.Text, b, q);
    if (!NumberValues) {
        // Only the text is wanted: the conversion is the costly part.
    } else if (exact) {
        Token.Number = neg ? -double(mantissa) : double(mantissa);
    } else {
        // The syntax is checked, so the characters are ASCII.
        const size_t n = size_t(q - b);
        char small[64];
        std::string large;
        char* ascii = small;
        if (n > sizeof small) {
            large.resize(n);
            ascii = large.data();
        }
        std::copy(b, q, ascii);
        double v = 0;
        plat::ParseDecimal(std::string_view(ascii, n), v);
        Token.Number = v;
    }
    MoveTo(b, q);
    Token.Kind = jtNumber;
}

} // namespace qz
