#pragma once
// Number reading and writing with "." as the decimal point whatever the
// process locale, and a few small numeric helpers.

#include <cstdint>

#include "platform/text/ustring.h"

namespace qz {

// Reads [spaces][+|-]digits[.|,digits][(E|e)[-]digits] exactly to the end of
// `s`: up to 7 fraction digits count, an exponent above 16 gives 0, and
// anything that cannot be read completely gives 0 ("1e+5", "3px", "").
double FastStrToFloat(plat::StringView s);

// Hexadecimal text with an optional "0x" in front or "h" behind. Never
// fails: each character counts by its place in 0-9a-z (others as -1) and the
// sum wraps at 32 bits.
int32_t HexStrToInt(plat::StringView s);

// Short decimal text with at most `digits` fraction digits: trailing zeros
// and the "0" before the point dropped (".05", "-.5"), halves to even, "0"
// for anything that rounds to zero.
plat::String FloatToStrDigits(double x, int digits);

// The pattern formatter of floating-point numbers ("#,##0.00") with "." as
// decimal separator and a space as thousands separator.
plat::String FormatFloatDot(plat::StringView format, double x);

// Halves away from zero; beyond the 32-bit range the result saturates.
int RoundAway(double x);

inline bool InRangeInt(int32_t v, int32_t min, int32_t max)
{
    return min <= v && v <= max;
}
inline bool InRangeFloat(float v, float min, float max)
{
    return min <= v && v <= max;
}

// Writes `value` into `count` consecutive 32-bit words at `p`.
void FillCardinals(uint32_t value, uint32_t* p, int count);

} // namespace qz
