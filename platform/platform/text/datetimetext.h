#pragma once
// Dates and times as text in the default format settings of the run-time
// library. This library's defaults are fixed, whatever the process locale:
// the short date "yyyy-mm-dd" (the form of HTML date values) and the long
// time "hh:nn:ss"; text is read in the same field order, with the seconds
// optional ("10:30") and fields of one or two digits.

#include "platform/core/datetime.h"
#include "platform/text/ustring.h"

namespace plat {

String DateToStr(TDateTime Value);
String TimeToStr(TDateTime Value);

// False when Text is no date (no time): Value is left as it was.
bool TryStrToDate(StringView Text, TDateTime& Value);
bool TryStrToTime(StringView Text, TDateTime& Value);
// EConvertError "'<Text>' is not a valid date" ("... time").
TDateTime StrToDate(StringView Text);
TDateTime StrToTime(StringView Text);

} // namespace plat
