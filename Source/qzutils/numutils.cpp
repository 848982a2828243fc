/*
 * Reads numbers from text by hand, one character at a time, and hands number writing to the shared
 * digit writer and the pattern formatter. Bad input raises no error in the readers here: it gives
 * 0 or a wrapped sum. The rounding helper likewise returns a limit instead of overflowing.
 */
#include "qzutils/numutils.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/text/numfmt.h"
#include "qzutils/numtext.h"

namespace qz {

namespace {

constexpr double kPow10[]
    = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16 };

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// Builds the magnitude first and applies the sign last. "-1.25e2" gives 1, then 1 + 25/100, then
// 125, and returns -125.
double FastStrToFloat(plat::StringView s)
{
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && s[i] == u' ')
        ++i;
    if (i >= n)
        return 0;
    bool negative = false;
    if (s[i] == u'-') {
        negative = true;
        ++i;
    } else if (s[i] == u'+') {
        ++i;
    } else if (!IsDigit(s[i]) && s[i] != u'.' && s[i] != u',') {
        return 0;
    }
    double x = 0;
    while (i < n && IsDigit(s[i]))
        x = x * 10 + (s[i++] - u'0');
    if (i < n && (s[i] == u'.' || s[i] == u',')) {
        ++i;
        int64_t fraction = 0;
        int used = 0;
        // Digits after the seventh are passed over without counting, so that the end-of-text check
        // below still succeeds.
        for (; i < n && IsDigit(s[i]); ++i)
            if (used < 7) {
                fraction = fraction * 10 + (s[i] - u'0');
                ++used;
            }
        if (used)
            x += double(fraction) / kPow10[used];
    }
    if (i < n && (s[i] == u'E' || s[i] == u'e')) {
        ++i;
        bool negExp = false;
        if (i < n && s[i] == u'-') {
            negExp = true;
            ++i;
        }
        int exponent = 0, counted = 0;
        for (; i < n && IsDigit(s[i]); ++i)
            if (counted < 7) {
                exponent = exponent * 10 + (s[i] - u'0');
                ++counted;
            }
        // The power table ends at 16, so a larger exponent must not reach it; the result is 0 for
        // either sign.
        if (exponent > 16)
            x = 0;
        else if (negExp)
            x /= kPow10[exponent];
        else
            x *= kPow10[exponent];
    }
    if (i != n)
        return 0;
    return negative ? -x : x;
}

int32_t HexStrToInt(plat::StringView s)
{
    if (s.size() >= 2 && s[0] == u'0' && s[1] == u'x')
        s.remove_prefix(2);
    if (!s.empty() && (s.back() == u'h' || s.back() == u'H'))
        s.remove_suffix(1);
    uint32_t sum = 0, place = 1;
    // Works from the last character: "1Fh" loses its h, then gives 15 + 1 x 16 = 31. After eight
    // characters place wraps to 0, so anything further left adds nothing. "FFFFFFFF" returns -1.
    for (size_t k = s.size(); k-- > 0; place *= 16) {
        char16_t c = plat::LowerCharASCII(s[k]);
        uint32_t v;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (c >= u'a' && c <= u'z')
            v = c - u'a' + 10;
        else
            v = uint32_t(-1);
        sum += v * place;
    }
    return int32_t(sum);
}

plat::String FloatToStrDigits(double x, int digits)
{
    char16_t buf[numtext::kMaxShortFloatText];
    return plat::String(buf, size_t(numtext::WriteShortFloat(x, digits, buf)));
}

plat::String FormatFloatDot(plat::StringView format, double x)
{
    return plat::FormatFloatPattern(format, x, u'.', u' ');
}

int RoundAway(double x)
{
    double r = std::trunc(x >= 0 ? x + 0.5 : x - 0.5);
    // Written as a negated comparison so that NaN, which compares false, enters this branch too
    // and gives 0.
    if (!(r > double(INT_MIN)))
        return std::isnan(r) ? 0 : INT_MIN;
    if (r >= double(INT_MAX))
        return INT_MAX;
    return int(r);
}

void FillCardinals(uint32_t value, uint32_t* p, int count)
{
    // With a count of 0 or less, p is not touched.
    if (count > 0)
        std::fill_n(p, count, value);
}

} // namespace qz
