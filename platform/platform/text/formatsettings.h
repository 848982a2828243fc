#pragma once
// The format settings record: the separators, date and time pictures and
// names that the locale-dependent formatters read. The process keeps one
// record, the library's fixed defaults until the host sets another (for
// example the one made from a system locale); a formatter may also be
// handed a record of its own.

#include <array>
#include <memory>
#include <string>

#include "platform/core/datetime.h"
#include "platform/text/ustring.h"

namespace plat {

struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
    char16_t DateSeparator = u'-';
    char16_t TimeSeparator = u':';
    String ShortDateFormat = u"yyyy-mm-dd";
    String LongDateFormat = u"dddd, mmmm d, yyyy";
    String ShortTimeFormat = u"hh:nn";
    String LongTimeFormat = u"hh:nn:ss";
    String TimeAMString = u"AM";
    String TimePMString = u"PM";
    // January first; Sunday first.
    std::array<String, 12> ShortMonthNames;
    std::array<String, 12> LongMonthNames;
    std::array<String, 7> ShortDayNames;
    std::array<String, 7> LongDayNames;

    TFormatSettings();
};

// The library's defaults: "." and ",", "yyyy-mm-dd" and "hh:nn:ss", English
// names. Formatters whose output is a fixed form read these.
const TFormatSettings& DefaultFormatSettings();

// The process's record. It is meant to be set once at start-up, before
// other threads format; a reader holds the record it got, so a change never
// shows half made.
std::shared_ptr<const TFormatSettings> FormatSettings();
void SetFormatSettings(const TFormatSettings& Settings);

// The record of a system locale ("de_DE.UTF-8"): separators, month and day
// names and pictures from the locale's data, the pictures translated into
// the field letters below. EConvertError "Locale %s is not available" when
// the system has no such locale.
TFormatSettings FormatSettingsForLocale(const std::string& LocaleName);

// The run-time library's date-time pictures: "d" "dd" day, "ddd" "dddd"
// short and long day name, "ddddd" short date, "dddddd" long date, "m" "mm"
// month (minutes right after an hour field), "mmm" "mmmm" month names, "yy"
// "yyyy" year, "h" "hh" hour, "n" "nn" minute, "s" "ss" second, "z" "zzz"
// milliseconds, "t" short time, "tt" long time, "am/pm" "a/p" "ampm"
// (twelve-hour clock), "c" short date and, when there is one, the long
// time, "/" and ":" the separators, text in quotes as it stands. Letters
// are not case-sensitive.
String FormatDateTime(StringView Format, TDateTime Value, const TFormatSettings& Settings);
String FormatDateTime(StringView Format, TDateTime Value);

// The pattern formatter of numbers (platform/text/numfmt.h) with the
// record's separators.
String FormatFloat(StringView Pattern, double Value, const TFormatSettings& Settings);
String FormatFloat(StringView Pattern, double Value);

} // namespace plat
