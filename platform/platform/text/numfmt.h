#pragma once
// Locale-free number text: every function here writes and reads "." as the
// decimal point whatever the process locale says.

#include <string>
#include <string_view>

#include "platform/text/ustring.h"

namespace plat {

// Shortest fixed or scientific text with at most `precision` significant
// digits: fixed when the integer digits fit and the first digit is not below
// the 1E-4 place, else "d.dddE±x" without exponent padding ("1E20", "1.5E-5");
// trailing zeros dropped.
String FormatFloatGeneral(double v, int precision);
// Fixed text with exactly `decimals` fraction digits ("3.14", "-0.50").
String FormatFloatFixed(double v, int decimals);
// Scientific text "d.ddd…E+ddd" with `precision` significant digits.
String FormatFloatExponent(double v, int precision);

// The run-time library's pattern formatter: sections "pos;neg;zero", digit
// placeholders "0" and "#", "." decimal point, "," thousands grouping,
// "E+", "E-", "e+", "e-" exponents, quoted literals; other characters are
// copied. The separators written for "." and "," are given.
String FormatFloatPattern(StringView pattern, double v, char16_t decimalSep = u'.', char16_t thousandSep = u',');

// Reads a plain decimal number ("-1.5e3"); false unless the whole text is one.
bool ParseDecimal(std::string_view s, double& v);

} // namespace plat
