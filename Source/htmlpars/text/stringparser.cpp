/*
 * Reads words, parameters, lines, operands and numbers from a text by moving one cursor, p,
 * towards pend. The text is either owned in FS or borrowed, and FText points to whichever is in
 * use; a borrowed text has to stay alive and unchanged while the parser reads it. Many loops look
 * at *p without testing pend and rely on the zero terminator behind the text to stop them. The
 * decimal readers collect digits in TDigits and scale them once at the end, and RaiseException
 * makes several number readers throw on malformed input instead of returning what they have.
 */
#include "htmlpars/text/stringparser.h"

#include <algorithm>
#include <cmath>

#include "platform/core/exceptions.h"

namespace qz {

namespace {

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;

// Characters below "0" wrap to huge unsigned values, so one comparison checks both ends of the
// range.
inline bool IsDigit(char16_t c)
{
    return unsigned(c - u'0') <= 9;
}

// TAB, LF, CR, space, "(", ")" and ",": the separators of ReadWord, as bits
// of one word (all are below 64). U+0000 is in it too, so the loop tests the
// end only when it meets one.
constexpr uint64_t kWordSeparators = (uint64_t(1) << 0) | (uint64_t(1) << 9) | (uint64_t(1) << 10) | (uint64_t(1) << 13)
    | (uint64_t(1) << 32) | (uint64_t(1) << 40) | (uint64_t(1) << 41) | (uint64_t(1) << 44);

inline bool IsWordSeparator(char16_t c)
{
    // The range test has to come first, because shifting a 64-bit value by 64 or more is
    // undefined.
    return c < 64 && ((kWordSeparators >> c) & 1) != 0;
}

// U+3000..U+30FF, U+4E00..U+9FFF, U+F900..U+FAFF.
inline bool IsCJK(char16_t c)
{
    const unsigned hi = c >> 8;
    return hi == 0x30 || (hi >= 0x4E && hi <= 0x9F) || hi == 0xF9 || hi == 0xFA;
}

// Closing marks that keep a CJK character in the piece before them.
constexpr plat::StringView kClosingMarks = u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E"
                                           u"\u2026\u2019\u201D\u3015\u3009\u300B\u300D\u300F\u3017\u3011";
static_assert(kClosingMarks.size() == 28);

inline bool IsClosingMark(char16_t c)
{
    return kClosingMarks.find(c) != plat::StringView::npos;
}

// Powers of ten up to 1e22 are exactly representable as doubles, which is why the table ends
// there.
constexpr double kExactPow10[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// v x 10^e. Within the exact range (v below 2^53, |e| <= 22) this is one
// correctly rounded operation.
double Scale10(double v, int64_t e)
{
    if (e == 0 || v == 0)
        return v;
    if (e > 0)
        return e <= 22 ? v * kExactPow10[e] : v * std::pow(10.0, double(e));
    // Divides by an exact power instead of multiplying by an inexact one such as 0.1.
    if (e >= -22)
        return v / kExactPow10[-e];
    // 10^308 is still finite, but 10^309 would overflow to infinity and turn the quotient into 0;
    // smaller exponents therefore multiply by the tiny power below.
    if (e >= -308)
        return v / std::pow(10.0, double(-e));
    return v * std::pow(10.0, double(e));
}

// Decimal digits of a number, exact in 64 bits while they fit, then carried
// on in floating point.
struct TDigits {
    // Holds the number while IsBig is false; after that Big carries it and Int keeps its last
    // value.
    uint64_t Int = 0;
    double Big = 0;
    bool IsBig = false;

    void Add(unsigned d)
    {
        if (!IsBig) {
            // The limit leaves room for the largest digit, so Int * 10 + 9 cannot overflow.
            if (Int <= (UINT64_MAX - 9) / 10) {
                Int = Int * 10 + d;
                return;
            }
            Big = double(Int);
            IsBig = true;
        }
        Big = Big * 10 + d;
    }
    bool FitsInt64() const { return !IsBig && Int <= uint64_t(INT64_MAX); }
    // The digits read as a number times 10^e.
    double Value(int64_t e) const { return Scale10(IsBig ? Big : double(Int), e); }
};

// Up to 7 fraction digits count; further ones are read and ignored.
// Returns how many were added.
int ReadFraction(const char16_t*& p, TDigits& digits)
{
    int n = 0;
    for (; IsDigit(*p); ++p) {
        // In "1.23456789" the digits 2345678 are added and the 9 is only passed over. With the
        // leading 1 this gives 12345678 and a count of 7, hence 1.2345678.
        if (n < 7) {
            digits.Add(unsigned(*p - u'0'));
            ++n;
        }
    }
    return n;
}

} // namespace

void TStringParser::Init(plat::String A)
{
    FS = std::move(A);
    FText = &FS;
    // Taken after the move, since the pointers must refer to the storage FS has now.
    p = FS.data();
    pend = p + FS.size();
}

void TStringParser::InitBorrowed(const plat::String& A)
{
    FS.clear();
    FText = &A;
    p = A.data();
    pend = p + A.size();
}

void TStringParser::NumberError()
{
    throw plat::EConvertError(plat::String(u"Incorrect number"));
}

void TStringParser::ReadWord(plat::String& s, bool DoSkipBlanks)
{
    if (DoSkipBlanks)
        SkipBlanks();
    if (p >= pend) {
        s.clear();
        return;
    }
    // The first character is taken whatever it is, so a call always advances: "(a b" gives "(a".
    const char16_t* b = p++;
    for (;; ++p) {
        // A U+0000 inside the text belongs to the word; only the one at pend ends it.
        if (IsWordSeparator(*p) && (*p != 0 || p >= pend))
            break;
    }
    s.assign(b, p);
}

bool TStringParser::ReadParam(plat::String& s)
{
    SkipBlanks();
    s.clear();
    if (p >= pend)
        return false;
    // Reading "(a, b)" takes three calls: "a", then " b" with its blank kept, then false once the
    // ")" is consumed.
    if (*p == u',' || *p == u'(')
        ++p;
    if (*p == u')') {
        ++p;
        return false;
    }
    const char16_t* b = p;
    while (p < pend && *p != u'(' && *p != u')' && *p != u',')
        ++p;
    s.assign(b, p);
    return true;
}

void TStringParser::ReadtoChar(char16_t c, plat::String& s, bool DoSkipBlanks)
{
    if (DoSkipBlanks)
        SkipBlanks();
    if (p >= pend) {
        s.clear();
        return;
    }
    const char16_t* q = p;
    // A leading run of `c` is passed over in the search but stays in the result: ";;a;b" read to
    // ";" gives ";;a".
    while (q < pend && *q == c)
        ++q;
    while (q < pend && *q != c)
        ++q;
    const char16_t* e = q;
    if (DoSkipBlanks)
        while (e > p && e[-1] <= u' ')
            --e;
    s.assign(p, e);
    p = q;
    // The stopping character is consumed only when blanks are skipped. Otherwise the next piece
    // starts with it: "a;b" gives "a", then ";b".
    if (DoSkipBlanks && p < pend)
        ++p;
}

void TStringParser::ReadtoWordBreak(plat::String& s)
{
    if (p >= pend) {
        s.clear();
        return;
    }
    auto isWordChar = [this](const char16_t* q) {
        const char16_t c = *q;
        // q may equal pend here; *q then reads the terminator, and the bounds test gives false.
        return q < pend && c != u' ' && c != u'-' && c != u'/' && !IsCJK(c);
    };
    const char16_t* q = p;
    // A break character opens the piece that follows it, so "a-b c" is read as "a", "-b" and " c".
    // Taking it unconditionally also keeps the reader from standing still.
    if (*q == u'-' || *q == u'/' || IsCJK(*q))
        ++q;
    while (*q == u' ')
        ++q;
    while (isWordChar(q))
        ++q;
    // A CJK character directly before a closing mark joins this piece instead of starting the next
    // one. q[1] may be the terminator, which is not a closing mark.
    if (q < pend && IsCJK(*q) && IsClosingMark(q[1])) {
        ++q;
        while (isWordChar(q))
            ++q;
    }
    s.assign(p, q);
    p = q;
}

void TStringParser::ReadtoChars(const plat::TSysCharSet& sc, plat::String& s1)
{
    SkipBlanks();
    const char16_t* b = p;
    while (p < pend && !sc.Contains(*p))
        ++p;
    s1.assign(b, p);
}

void TStringParser::Skipto(char16_t c)
{
    while (p < pend && *p != c)
        ++p;
}

int32_t TStringParser::CharPos(char16_t c)
{
    // The result counts from 1 at the current position, leaving 0 free for "not found"; p does not
    // move.
    for (const char16_t* q = p; q < pend; ++q)
        if (*q == c)
            return int32_t(q - p) + 1;
    return 0;
}

void TStringParser::ReadLn(plat::String& s)
{
    const char16_t* b = p;
    while (p < pend && *p != CR && *p != LF)
        ++p;
    s.assign(b, p);
    // Consumes one line end, with CR LF counting as one. LF CR counts as two, so an empty line
    // would follow.
    if (p < pend && *p++ == CR && *p == LF)
        ++p;
}

void TStringParser::SkipEndBlanks()
{
    if (p >= pend)
        return;
    // A borrowed text must not be shortened, so it is copied into FS first. The position is
    // carried over as an index because the old pointers refer to the other string.
    if (FText != &FS) {
        const size_t index = size_t(p - FText->data());
        FS = *FText;
        FText = &FS;
        p = FS.data() + index;
        pend = FS.data() + FS.size();
    }
    size_t n = FS.size();
    // At least one character remains even when the text is all blanks.
    while (n > 1 && (FS[n - 1] == LF || FS[n - 1] == CR || FS[n - 1] == u' '))
        --n;
    if (n == FS.size())
        return;
    const size_t index = size_t(p - FS.data());
    FS.resize(n);
    // A position beyond the new end goes to the end, so that it never stands
    // past the terminator.
    p = FS.data() + std::min(index, n);
    pend = FS.data() + n;
}

plat::String TStringParser::Tail()
{
    if (p == FText->data())
        return *FText;
    // The length runs to the first U+0000 from p, not to pend.
    return plat::String(p, std::char_traits<char16_t>::length(p));
}

int32_t TStringParser::Line() const
{
    // Counts the LFs before the position, so the first line is 0 and a lone CR starts no new line.
    return int32_t(std::count(FText->data(), static_cast<const char16_t*>(p), LF));
}

bool TStringParser::StartsWith(plat::StringView s) const
{
    if (p >= pend || s.empty() || size_t(pend - p) < s.size())
        return false;
    // Only the text's characters are lowered, so `s` must be given in lower case to match.
    for (size_t i = 0; i < s.size(); ++i)
        if (plat::LowerCharASCII(p[i]) != s[i])
            return false;
    return true;
}

void TStringParser::ReadOperand(plat::String& s, bool& IsQuoted, bool& IsAttribute)
{
    const char16_t* b = p;
    bool inQuotes = false;
    int depth = 0;
    for (; p < pend; ++p) {
        const char16_t c = *p;
        // Blanks and operators inside quotes or brackets do not end the operand, so "'x y'=1"
        // stops at the "=". A blank at the very start ends it at once and gives an empty operand.
        if (c == u'"' || c == u'\'')
            inQuotes = !inQuotes;
        else if (inQuotes)
            continue;
        else if (c == u'[')
            ++depth;
        else if (c == u']')
            depth = std::max(depth - 1, 0);
        else if (depth == 0 && (c == u' ' || c == u'!' || c == u'<' || c == u'=' || c == u'>'))
            break;
    }
    const char16_t* e = p;
    while (b < e && *b <= u' ')
        ++b;
    while (e > b && e[-1] <= u' ')
        --e;
    if (b < e && (*b == u'"' || *b == u'\'')) {
        IsQuoted = true;
        // Drops the quote at each end; the max keeps the range valid when the operand is a single
        // quote character.
        s.assign(b + 1, std::max(b + 1, e - 1));
        return;
    }
    IsQuoted = false;
    if (b < e && *b == u'@') {
        // Only ever set here and never cleared, so the caller has to initialise it.
        IsAttribute = true;
        ++b;
    }
    s.assign(b, e);
}

void TStringParser::SkipListSeparator()
{
    SkipBlanks();
    // Skips at most one comma, so a second one stays and stops the number that follows.
    if (*p == u',') {
        ++p;
        SkipBlanks();
    }
}

bool TStringParser::ReadSign()
{
    // A "+" may stand before the "-", so "+-5" reads as negative; StartInteger takes a single sign
    // only.
    if (*p == u'+')
        ++p;
    if (*p == u'-') {
        ++p;
        return true;
    }
    return false;
}

bool TStringParser::StartInteger(bool& neg)
{
    SkipListSeparator();
    // Returns before `neg` is set, so callers may use it only after a true result.
    if (p >= pend)
        return false;
    neg = false;
    if (*p == u'+')
        ++p;
    else if (*p == u'-') {
        neg = true;
        ++p;
    }
    if (RaiseException && !IsDigit(*p))
        NumberError();
    return true;
}

void TStringParser::CheckStrictStart() const
{
    // Strict text may not have a zero before another digit: "012" is rejected, "0" and "0.5" pass.
    // p[1] is readable because *p is a digit and so not the terminator.
    if (RaiseException && (!IsDigit(*p) || (*p == u'0' && IsDigit(p[1]))))
        NumberError();
}

int32_t TStringParser::ReadInt()
{
    bool neg;
    if (!StartInteger(neg))
        return 0;
    // Stops before the value could leave 32 bits; further digits stay.
    int32_t v = 0;
    // The largest value that still takes a digit is 214748363, which gives at most 2147483639.
    // "2147483648" therefore yields 214748364 and leaves the "8" unread.
    for (; IsDigit(*p) && v < 214748364; ++p)
        v = v * 10 + (*p - u'0');
    return neg ? -v : v;
}

int32_t TStringParser::ReadInt1()
{
    bool neg;
    if (!StartInteger(neg) || p >= pend)
        return 0;
    // Takes exactly one character, so digits written together are read one by one: "12" gives 1,
    // then 2.
    const int32_t v = int32_t(*p++) - 48;
    return neg ? -v : v;
}

int64_t TStringParser::ReadHex()
{
    SkipListSeparator();
    if (p >= pend)
        return 0;
    const bool neg = ReadSign();
    uint64_t v = 0;
    for (;; ++p) {
        const char16_t c = *p;
        unsigned d;
        if (IsDigit(c))
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        // Past sixteen digits the highest ones are shifted out, leaving the low 64 bits.
        v = (v << 4) | d;
    }
    // Negating in unsigned arithmetic wraps without signed overflow.
    return int64_t(neg ? 0 - v : v);
}

int64_t TStringParser::ReadBin()
{
    // Unlike the hex reader, this one does not skip a comma.
    SkipBlanks();
    if (p >= pend)
        return 0;
    const bool neg = ReadSign();
    uint64_t v = 0;
    for (; *p == u'0' || *p == u'1'; ++p)
        v = (v << 1) | unsigned(*p - u'0');
    return int64_t(neg ? 0 - v : v);
}

double TStringParser::ReadNum()
{
    SkipListSeparator();
    if (p >= pend)
        return 0.0;
    const bool neg = ReadSign();
    TDigits digits;
    // Stops once the value exceeds the limit, leaving later digits unread: "12345678901" takes ten
    // digits and leaves the last "1".
    for (; IsDigit(*p) && digits.Int <= 214748364; ++p)
        digits.Add(unsigned(*p - u'0'));
    int n = 0;
    if (*p == u'.') {
        ++p;
        n = ReadFraction(p, digits);
    }
    // For "-1.25" the digits are 125 with two fraction digits, so 125 / 100 is negated to -1.25.
    const double v = digits.Value(-n);
    return neg ? -v : v;
}

double TStringParser::ReadNumEx()
{
    SkipListSeparator();
    if (p >= pend) {
        if (RaiseException)
            NumberError();
        return 0.0;
    }
    const bool neg = ReadSign();
    CheckStrictStart();
    TDigits digits;
    for (; IsDigit(*p); ++p)
        digits.Add(unsigned(*p - u'0'));
    int n = 0;
    if (*p == u'.') {
        ++p;
        if (RaiseException && !IsDigit(*p))
            NumberError();
        n = ReadFraction(p, digits);
    }
    int64_t e = 0;
    // An "e" counts as an exponent only before a sign or digit, so "2em" gives 2 and leaves "em"
    // for the caller.
    if ((*p == u'e' || *p == u'E') && (p[1] == u'+' || p[1] == u'-' || IsDigit(p[1]))) {
        ++p;
        e = ReadInt();
        // Large exponents count only for strict (data) text.
        if (e >= 38 && !RaiseException)
            e = 0;
    }
    // "1.5e3" has digits 15, one fraction digit and exponent 3, so it becomes 15 x 10^2 = 1500.
    const double v = digits.Value(e - n);
    return neg ? -v : v;
}

// Returns true with the number in IntValue, or false with it in ExtValue. ExtValue is left
// untouched for an integer, and IntValue is 0 for a float. Empty text counts as the integer 0
// unless RaiseException is set.
bool TStringParser::ReadIntOrFloat(int64_t& IntValue, double& ExtValue)
{
    IntValue = 0;
    SkipBlanks();
    if (p >= pend) {
        if (RaiseException)
            NumberError();
        return true;
    }
    const bool neg = ReadSign();
    CheckStrictStart();
    TDigits digits;
    for (; IsDigit(*p); ++p)
        digits.Add(unsigned(*p - u'0'));
    // Magnitudes above INT64_MAX come back as floating point, with or without a minus sign.
    bool isFloat = !digits.FitsInt64();
    int n = 0;
    int64_t e = 0;
    // "1..5" is a range: the number ends before the "..".
    if (*p == u'.' && p[1] != u'.') {
        isFloat = true;
        ++p;
        if (RaiseException && !IsDigit(*p))
            NumberError();
        n = ReadFraction(p, digits);
    }
    if ((*p == u'e' || *p == u'E') && (p[1] == u'+' || p[1] == u'-' || IsDigit(p[1]))) {
        // Any exponent makes the result a float, even when its value is whole: "1e2" gives 100.0.
        isFloat = true;
        ++p;
        e = ReadInt();
        if (e >= 300)
            e = 0;
    }
    if (!isFloat) {
        IntValue = neg ? int64_t(0 - digits.Int) : int64_t(digits.Int);
        return true;
    }
    const double v = digits.Value(e - n);
    ExtValue = neg ? -v : v;
    return false;
}

} // namespace qz
