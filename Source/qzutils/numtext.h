#pragma once
// Digit writers shared by the text builders and the number helpers. They
// write plain ASCII into a caller's buffer and return the count written; the
// buffers must hold kMaxIntText / kMaxShortFloatText characters.

#include <cstdint>

namespace qz::numtext {

constexpr int kMaxIntText = 12;
constexpr int kMaxShortFloatText = 400;

// Decimal text of a 32-bit integer, "-" first for negatives.
template <class Ch> int WriteInt32(int32_t value, Ch* out);

// The short decimal form: at most `digits` fraction digits, trailing zeros
// and the "0" before the point dropped (".05", "-.5"), "0" for anything that
// rounds to zero. Halves go to the even neighbour. `digits` is clamped to
// 0..18. From a scaled magnitude of 2^53 on, where the scaled product stops
// holding exact digits, the text is the exact decimal expansion rounded to
// `digits` places. NaN and infinities give "NAN", "INF", "-INF".
template <class Ch> int WriteShortFloat(double value, int digits, Ch* out);

// Nearest integer, halves to the even neighbour; |x| must be below 2^63.
int64_t RoundHalfEven(double x);

} // namespace qz::numtext
