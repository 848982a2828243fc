#pragma once
// Reading dates and times from text by a mask of field letters, for
// attribute values, table cells, templates and report data.

#include "platform/core/datetime.h"
#include "platform/text/ustring.h"

namespace qz {

// Reads `s` by `mask` into a date-time value; an empty `s` gives 0.
//
// Mask letters (case matters): "d"/"dd" day, "m"/"mm" month, "mmm" month by
// English or Russian name (3 characters), "mmmm" the same followed by the
// rest of the name, "MMM" month by English name followed by the full name,
// "y"/"yy" two-digit year (60..99 the 1900s, 0..59 the 2000s), "yyyy"
// four-digit year (two digits when only three characters are left or the
// third is not a digit), "h"/"hh" hour, "nn" minute, "ss" second (the
// second letter is not checked; seconds are not trimmed), "pm" a marker
// ("p..." or "P..." is the afternoon, 12 in the morning is hour 0). A single
// "d", "m" or "h" reads one digit when no digit follows it. Any other mask
// character skips one character of `s` without comparing it. Reading stops
// at the end of the mask or of `s`; a year alone does not make a date.
//
// An empty mask is guessed from the length of `s` and its third character
// ("dd.mm.yyyy", "yyyy-mm-dd", "dd-mmm-yyyy hh:nn:ss" ...); lengths that fit
// no known form give 0. The mask "cisco" reads the clock line of network
// devices ("*12:00:00.000 UTC Mon Mar 1 2021").
//
// Errors: EConvertError "Date/time string '<s>' does not match mask
// '<mask>'" for a field that cannot be read or is out of range (the mask
// named is the one actually used); an impossible calendar date (31 February)
// raises the platform's "Invalid argument to date encode".
plat::TDateTime StrToDateTimeMask(plat::StringView s, plat::StringView mask);

} // namespace qz
