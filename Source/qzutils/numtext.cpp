#include "qzutils/numtext.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qz::numtext {

namespace {

constexpr char kDigitPairs[] = "00010203040506070809"
                               "10111213141516171819"
                               "20212223242526272829"
                               "30313233343536373839"
                               "40414243444546474849"
                               "50515253545556575859"
                               "60616263646566676869"
                               "70717273747576777879"
                               "80818283848586878889"
                               "90919293949596979899";

constexpr double kPow10[]
    = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18 };

constexpr int kMaxDigits = 18;
// Beyond 2^53 the scaled product no longer holds the exact digits.
constexpr double kExactLimit = 9007199254740992.0;

// Digits of `v` written two at a time from the right into the end of a
// scratch area; returns the first digit's place.
char* UnsignedDigits(uint64_t v, char* end)
{
    char* p = end;
    while (v >= 100) {
        unsigned pair = unsigned(v % 100) * 2;
        v /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (v >= 10) {
        unsigned pair = unsigned(v) * 2;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    } else {
        *--p = char('0' + v);
    }
    return p;
}

template <class Ch> int Copy(const char* from, int n, Ch* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = Ch(from[i]);
    return n;
}

template <class Ch> int WriteSigned(int64_t v, Ch* out)
{
    char scratch[24];
    char* end = scratch + sizeof scratch;
    uint64_t mag = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    char* p = UnsignedDigits(mag, end);
    if (v < 0)
        *--p = '-';
    return Copy(p, int(end - p), out);
}

// Beyond the range of the scaled integer: the exact expansion, then the same
// trimming of zeros and of the leading "0".
template <class Ch> int WriteLarge(double value, int digits, Ch* out)
{
    char buf[kMaxShortFloatText];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    char* end = r.ptr;
    if (std::memchr(buf, '.', size_t(end - buf))) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    return Copy(buf, int(end - buf), out);
}

} // namespace

int64_t RoundHalfEven(double x)
{
    // Converting a double outside the range is undefined; callers get the
    // nearest end instead (outside input reaches here: CSS numbers).
    if (std::isnan(x))
        return 0;
    if (x >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    double f = std::floor(x);
    double frac = x - f;
    // f is odd when halving it leaves a fraction (exact in doubles; the
    // painters round pixel halves all the time, and fmod is slow).
    if (frac > 0.5 || (frac == 0.5 && f != 2.0 * std::floor(f * 0.5)))
        f += 1;
    return int64_t(f);
}

template <class Ch> int WriteInt32(int32_t value, Ch* out)
{
    return WriteSigned(int64_t(value), out);
}

template <class Ch> int WriteShortFloat(double value, int digits, Ch* out)
{
    if (std::isnan(value))
        return Copy("NAN", 3, out);
    if (std::isinf(value))
        return value < 0 ? Copy("-INF", 4, out) : Copy("INF", 3, out);
    if (digits < 0)
        digits = 0;
    if (digits > kMaxDigits)
        digits = kMaxDigits;
    double scale = kPow10[digits];
    if (std::fabs(value) * scale >= kExactLimit)
        return WriteLarge(value, digits, out);

    int64_t r = RoundHalfEven(value);
    if (digits == 0 || std::fabs(value - double(r)) * scale < 0.5)
        return WriteSigned(r, out);

    int64_t d = RoundHalfEven(value * scale);
    if (d == 0)
        return Copy("0", 1, out);
    char scratch[24];
    char* end = scratch + sizeof scratch;
    char* first = UnsignedDigits(d < 0 ? 0 - uint64_t(d) : uint64_t(d), end);
    int n = int(end - first);
    int intLen = n > digits ? n - digits : 0;
    // Fraction digits: the last `digits` of them, zeros in front when the
    // magnitude has fewer, trailing zeros dropped.
    char* fracEnd = end;
    while (fracEnd > first + intLen && fracEnd[-1] == '0')
        --fracEnd;
    int pad = n < digits ? digits - n : 0;
    int fracDigits = int(fracEnd - (first + intLen));

    int k = 0;
    if (d < 0)
        out[k++] = Ch('-');
    k += Copy(first, intLen, out + k);
    if (fracDigits > 0) {
        out[k++] = Ch('.');
        for (int i = 0; i < pad; ++i)
            out[k++] = Ch('0');
        k += Copy(first + intLen, fracDigits, out + k);
    }
    return k;
}

template int WriteInt32<char>(int32_t, char*);
template int WriteInt32<char16_t>(int32_t, char16_t*);
template int WriteShortFloat<char>(double, int, char*);
template int WriteShortFloat<char16_t>(double, int, char16_t*);

} // namespace qz::numtext
