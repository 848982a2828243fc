/*
 * Checks number parsing, formatting and rounding, plus a word fill, against literal results. The
 * text tests run under a CommaLocale, so code that took its decimal separator from the C locale
 * would fail. One table, kShortFloat, drives both FloatToStrDigits and TFastString::Add, which
 * must produce the same text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cmath>
#include <vector>

#include "../common/comma_locale.h"
#include "qzutils/faststring.h"
#include "qzutils/numtext.h"
#include "qzutils/numutils.h"

using namespace qz;
using plat::String;

namespace {

struct ShortFloatCase {
    double value;
    int digits;
    const char16_t* text;
};

// The value is scaled by a power of ten, rounded half to even and written without a leading zero,
// trailing zeros or a minus on zero. For example 1.25 with one digit is 12.5, rounds to 12 and
// gives 1.2, and 1.35 gives 1.4. A digit count of -1 acts like 0.
const ShortFloatCase kShortFloat[] = {
    { 1.5, 2, u"1.5" },
    { 12.25, 2, u"12.25" },
    { 3.999, 2, u"4" },
    { 100.5, 2, u"100.5" },
    { -7, 2, u"-7" },
    { 0.005, 2, u"0" }, // 0.5 in hundredths rounds to the even 0
    { 0.05, 2, u".05" },
    { -0.05, 2, u"-.05" },
    { -0.5, 1, u"-.5" },
    { -0.004, 2, u"0" },
    { -0.0, 2, u"0" },
    { 2.5, 0, u"2" },
    { 3.5, 0, u"4" },
    { -2.5, 0, u"-2" },
    { 1.25, 1, u"1.2" },
    { 1.35, 1, u"1.4" },
    { 0.125, 2, u".12" },
    { 10.1, 3, u"10.1" },
    { 123.456789, 4, u"123.4568" },
    { 0.0001, 4, u".0001" },
    { 1e-9, 8, u"0" },
    { 1e20, 2, u"100000000000000000000" },
    { -1e20, 0, u"-100000000000000000000" },
    { 12345678901.5, 8, u"12345678901.5" }, // scaled beyond 2^63
    { 2.75, -1, u"3" },
};

} // namespace

TEST(Numbers, RoundHalfEven)
{
    // Just below 2^52 doubles still carry halves, so 4503599627370495.5 is a true tie and goes to
    // the even neighbour. Values too large stop at the int64_t limit, and NaN gives 0.
    const std::pair<double, int64_t> cases[] = { { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { -0.5, 0 }, { -1.5, -2 },
        { -2.5, -2 }, { 2.4999, 2 }, { -3.5001, -4 }, { 4503599627370495.5, 4503599627370496 },
        { 4503599627370494.5, 4503599627370494 }, { 1e300, std::numeric_limits<int64_t>::max() }, { NAN, 0 } };
    for (const auto& [x, want] : cases)
        EXPECT_EQ(numtext::RoundHalfEven(x), want) << x;
}

TEST(Numbers, ShortDecimalTextInAnyLocale)
{
    qztest::CommaLocale comma;
    // Without an active comma locale the checks below would pass without proving anything, so its
    // absence is reported.
    EXPECT_TRUE(comma.Active());
    TFastString all(64);
    String expected;
    for (const ShortFloatCase& c : kShortFloat) {
        EXPECT_EQ(FloatToStrDigits(c.value, c.digits), c.text) << c.value << " / " << c.digits;
        // A fresh string checks each value alone, while all collects them in a row and shows that
        // an append leaves earlier text intact.
        TFastString b(0);
        b.Add(c.value, c.digits);
        EXPECT_EQ(b.AsString(), c.text) << c.value << " / " << c.digits;
        all.Add(c.value, c.digits).AddChar(u' ');
        expected += String(c.text) + u" ";
    }
    EXPECT_EQ(all.AsString(), expected);
    EXPECT_EQ(FloatToStrDigits(NAN, 2), u"NAN");
    EXPECT_EQ(FloatToStrDigits(-INFINITY, 2), u"-INF");
}

TEST(Numbers, FastStrToFloatInAnyLocale)
{
    qztest::CommaLocale comma;
    EXPECT_TRUE(comma.Active());
    struct Case {
        const char16_t* s;
        double v;
    };
    // Comma and dot both separate the fraction, and leading spaces are skipped but trailing ones
    // are not. Malformed text gives 0 with no error, so callers cannot tell it from a real zero.
    // Exponents of 17 either way are refused.
    const Case cases[] = {
        { u"1,5", 1.5 },
        { u" -2.25", -2.25 },
        { u"+3", 3 },
        { u".5", 0.5 },
        { u"-,25", -0.25 },
        { u"42", 42 },
        { u"1.5e3", 1500 },
        { u"2E2", 200 },
        { u"25e-1", 2.5 },
        { u"1e16", 1e16 },
        { u"0.123456789", 0.1234567 }, // 7 fraction digits count
        { u"1e+5", 0 }, // "+" stops the reading
        { u"1e17", 0 },
        { u"1e-17", 0 },
        { u"3px", 0 },
        { u"1.5 ", 0 },
        { u"x1", 0 },
        { u"", 0 },
        { u"   ", 0 },
        { u"-", 0 },
        { u"1.2.3", 0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FastStrToFloat(c.s), c.v) << plat::StringToUTF8(c.s);
    EXPECT_DOUBLE_EQ(FastStrToFloat(u"12e-3"), 0.012);
}

TEST(Numbers, HexStrToInt)
{
    struct Case {
        const char16_t* s;
        int32_t v;
    };
    // Each character multiplies the total by 16 and adds its value, so "1-" is 16 - 1 = 15. Nine
    // digits reach 2^32 and wrap to 0.
    const Case cases[] = {
        { u"0x1F", 31 }, { u"1fh", 31 }, { u"1FH", 31 }, { u"ff", 255 }, { u"", 0 }, { u"0x", 0 }, { u"FFFFFFFF", -1 },
        { u"100000000", 0 }, // wraps at 32 bits
        { u"g", 16 }, // letters beyond f count on
        { u"1-", 16 - 1 }, // other characters count -1
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexStrToInt(c.s), c.v) << plat::StringToUTF8(c.s);
}

TEST(Numbers, FormatFloatDotAndRounding)
{
    qztest::CommaLocale comma;
    EXPECT_TRUE(comma.Active());
    // Groups are parted by a space and decimals by a dot, whatever the locale says.
    EXPECT_EQ(FormatFloatDot(u"#,##0.00", 1234567.891), u"1 234 567.89");
    EXPECT_EQ(FormatFloatDot(u"0.###", 2.5), u"2.5");

    struct Case {
        double x;
        int r;
    };
    // Ties move away from zero here, so 2.5 gives 3 where RoundHalfEven gives 2. Results outside
    // int stop at its limits.
    for (Case c : { Case { 2.5, 3 }, { -2.5, -3 }, { 2.49, 2 }, { -2.49, -2 }, { 0.5, 1 }, { -0.4, 0 },
             { 1e12, INT_MAX }, { -1e12, INT_MIN } })
        EXPECT_EQ(RoundAway(c.x), c.r) << c.x;
    EXPECT_TRUE(InRangeInt(5, 5, 6));
    EXPECT_FALSE(InRangeFloat(6.5f, 5, 6));
}

TEST(Numbers, FillCardinals)
{
    // Counts on both sides of 8 would show a fill that works in blocks and mishandles the
    // remainder, and 0 must write nothing.
    for (int count : { 0, 1, 7, 8, 9, 33 }) {
        // One spare word at each end stays 0 unless the fill runs outside its range.
        std::vector<uint32_t> words(size_t(count) + 2, 0);
        FillCardinals(0xFF00AA55u, words.data() + 1, count);
        EXPECT_EQ(words.front(), 0u);
        EXPECT_EQ(words.back(), 0u);
        for (int k = 1; k <= count; ++k)
            ASSERT_EQ(words[size_t(k)], 0xFF00AA55u) << count;
    }
}
