/*
 * Holds the process's date, time and number settings, builds such settings from a system locale,
 * and formats dates by pictures such as "yyyy-mm-dd". The current settings are an immutable object
 * behind a shared pointer; a change swaps the pointer under a lock, so a formatting call under way
 * keeps the object it started with. Locale pictures come in strftime form and are translated to
 * the same field letters that AppendFormatted reads.
 */
#include "platform/text/formatsettings.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/text/numfmt.h"

namespace plat {

namespace {

const char16_t* const kShortMonths[]
    = { u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec" };
const char16_t* const kLongMonths[] = { u"January", u"February", u"March", u"April", u"May", u"June", u"July",
    u"August", u"September", u"October", u"November", u"December" };
const char16_t* const kShortDays[] = { u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat" };
const char16_t* const kLongDays[]
    = { u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday" };

// A local static is built on first use, so settings can be reached even while other globals are
// being initialised.
std::mutex& SettingsLock()
{
    static std::mutex m;
    return m;
}

// Returns the shared pointer itself, by reference; hold SettingsLock while reading or replacing
// it.
std::shared_ptr<const TFormatSettings>& ProcessSettings()
{
    static std::shared_ptr<const TFormatSettings> s = std::make_shared<const TFormatSettings>();
    return s;
}

char16_t LowerASCII(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

String Pad(int V, size_t Width)
{
    String s = IntToStr(V);
    while (s.size() < Width)
        s.insert(s.begin(), u'0');
    return s;
}

size_t RunOf(StringView F, size_t I)
{
    size_t n = 1;
    const char16_t c = LowerASCII(F[I]);
    while (I + n < F.size() && LowerASCII(F[I + n]) == c)
        ++n;
    return n;
}

bool StartsWithNoCase(StringView F, size_t I, StringView What)
{
    if (F.size() - I < What.size())
        return false;
    for (size_t k = 0; k < What.size(); ++k)
        if (LowerASCII(F[I + k]) != What[k])
            return false;
    return true;
}

// The twelve-hour markers of a picture, and the length of the first one.
enum class TClock { H24, AmPm, AP, Locale };

// The whole picture is searched up front because the marker usually follows the hour it affects,
// as in "hh:nn am/pm". Quoted text is skipped, and an unclosed quote ends the search.
TClock ClockOf(StringView F)
{
    for (size_t i = 0; i < F.size(); ++i) {
        if (F[i] == u'"' || F[i] == u'\'') {
            const size_t e = F.find(F[i], i + 1);
            if (e == StringView::npos)
                break;
            i = e;
            continue;
        }
        if (StartsWithNoCase(F, i, u"am/pm"))
            return TClock::AmPm;
        if (StartsWithNoCase(F, i, u"a/p"))
            return TClock::AP;
        if (StartsWithNoCase(F, i, u"ampm"))
            return TClock::Locale;
    }
    return TClock::H24;
}

// Depth is 0 for the caller's picture and 1 for a picture taken from S. Only depth 0 expands such
// pictures, so settings that refer to themselves cannot recurse without end.
void AppendFormatted(String& r, StringView F, TDateTime V, const TFormatSettings& S, int Depth)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(V, y, mo, d);
    DecodeTime(V, h, mi, s, ms);
    const TClock clock = ClockOf(F);
    // Tells whether "m" means minutes: in "yyyy-mm-dd hh:mm" the first "mm" is the month and the
    // second, following the hour, the minutes.
    bool afterHour = false;
    for (size_t i = 0; i < F.size();) {
        const char16_t c = F[i];
        const char16_t l = LowerASCII(c);
        if (c == u'"' || c == u'\'') {
            const size_t e = F.find(c, i + 1);
            // Quoted text is copied without its quotes; if the closing one is missing, the rest of
            // the picture is literal.
            r.append(F.substr(i + 1, (e == StringView::npos ? F.size() : e) - i - 1));
            i = e == StringView::npos ? F.size() : e + 1;
            continue;
        }
        if (l == u'a') {
            if (StartsWithNoCase(F, i, u"am/pm")) {
                // The case of the first letter decides for the whole marker. Hours 0 to 11 are the
                // morning.
                const bool upper = c == u'A';
                r += h < 12 ? (upper ? u"AM" : u"am") : (upper ? u"PM" : u"pm");
                i += 5;
                continue;
            }
            if (StartsWithNoCase(F, i, u"a/p")) {
                r += h < 12 ? (c == u'A' ? u"A" : u"a") : (c == u'A' ? u"P" : u"p");
                i += 3;
                continue;
            }
            if (StartsWithNoCase(F, i, u"ampm")) {
                r += h < 12 ? S.TimeAMString : S.TimePMString;
                i += 4;
                continue;
            }
        }
        const size_t n = RunOf(F, i);
        switch (l) {
        // For 2024, one or two letters give "24" and three or more give "2024".
        case u'y': r += n <= 2 ? Pad(y % 100, 2) : Pad(y, 4); break;
        case u'm':
            // Three or more letters are a month name even after an hour. Month numbers start at 1
            // and the name arrays at 0, hence the mo - 1 below.
            if (afterHour && n <= 2)
                r += Pad(mi, n);
            else if (n >= 4)
                r += S.LongMonthNames[size_t(mo - 1)];
            else if (n == 3)
                r += S.ShortMonthNames[size_t(mo - 1)];
            else
                r += Pad(mo, n);
            break;
        case u'd':
            // Five letters stand for the short date format and six or more for the long one.
            // Inside a nested picture both fall through to the long day name.
            if (n >= 6 && Depth == 0)
                AppendFormatted(r, S.LongDateFormat, V, S, Depth + 1);
            else if (n == 5 && Depth == 0)
                AppendFormatted(r, S.ShortDateFormat, V, S, Depth + 1);
            else if (n >= 4)
                r += S.LongDayNames[size_t(DayOfWeek(V) - 1)];
            else if (n == 3)
                r += S.ShortDayNames[size_t(DayOfWeek(V) - 1)];
            else
                r += Pad(d, n);
            break;
        case u'h': {
            // On the twelve-hour clock 0 and 12 both show as 12, and 13 as 1.
            const int hh = clock == TClock::H24 ? h : (h % 12 == 0 ? 12 : h % 12);
            r += Pad(hh, std::min<size_t>(n, 2));
            break;
        }
        case u'n': r += Pad(mi, std::min<size_t>(n, 2)); break;
        case u's': r += Pad(s, std::min<size_t>(n, 2)); break;
        // 7 milliseconds give "007" with three letters and "7" with fewer.
        case u'z': r += Pad(ms, n >= 3 ? 3 : 1); break;
        case u't':
            if (Depth == 0)
                AppendFormatted(r, n >= 2 ? S.LongTimeFormat : S.ShortTimeFormat, V, S, Depth + 1);
            break;
        case u'c':
            if (Depth == 0) {
                AppendFormatted(r, S.ShortDateFormat, V, S, Depth + 1);
                // At midnight only the date is written; milliseconds alone do not bring the time
                // in.
                if (h || mi || s) {
                    r += u' ';
                    AppendFormatted(r, S.LongTimeFormat, V, S, Depth + 1);
                }
            }
            break;
        case u'/':
            for (size_t k = 0; k < n; ++k)
                r += S.DateSeparator;
            break;
        case u':':
            for (size_t k = 0; k < n; ++k)
                r += S.TimeSeparator;
            break;
        default: r.append(F.substr(i, n)); break;
        }
        // Minutes may be separated from the hour only by colons and spaces; another field or
        // character makes "m" the month again. Quoted text and the am/pm markers skip this step
        // and leave the state alone.
        if (l == u'h')
            afterHour = true;
        else if (l != u'm' && l != u':' && l != u' ' && l != u'n')
            afterHour = false;
        i += n;
    }
}

String FromLocale(locale_t L, nl_item Item)
{
    // The string belongs to the C library, so it is converted at once and no pointer to it is
    // kept.
    const char* s = nl_langinfo_l(Item, L);
    return UTF8ToString(s ? s : "");
}

// A strftime picture in the field letters FormatDateTime reads.
String PictureFromStrftime(const String& P)
{
    String r;
    for (size_t i = 0; i < P.size(); ++i) {
        if (P[i] != u'%' || i + 1 == P.size()) {
            // Plain letters are quoted, or they would be read as fields when the picture is used.
            if (P[i] == u'"' || P[i] == u'\'' || (P[i] >= u'a' && P[i] <= u'z') || (P[i] >= u'A' && P[i] <= u'Z'))
                r += u'"' + String(1, P[i]) + u'"';
            else
                r += P[i];
            continue;
        }
        char16_t c = P[++i];
        // strftime modifiers and padding flags are skipped and the letter after them decides, so
        // "%-d" gives "dd" just as "%d" does.
        if (c == u'E' || c == u'O' || c == u'-' || c == u'0') {
            if (i + 1 == P.size())
                break;
            c = P[++i];
        }
        switch (c) {
        case u'd': r += u"dd"; break;
        case u'e': r += u"d"; break;
        case u'm': r += u"mm"; break;
        case u'b':
        case u'h': r += u"mmm"; break;
        case u'B': r += u"mmmm"; break;
        case u'a': r += u"ddd"; break;
        case u'A': r += u"dddd"; break;
        case u'Y': r += u"yyyy"; break;
        case u'y': r += u"yy"; break;
        // Both clocks give "hh"; it is the "ampm" from %p that later switches to twelve hours.
        // "%I:%M %p" becomes "hh:nn ampm".
        case u'H':
        case u'I': r += u"hh"; break;
        case u'k':
        case u'l': r += u"h"; break;
        // "nn" means minutes wherever it stands, while "mm" would depend on following an hour.
        case u'M': r += u"nn"; break;
        case u'S': r += u"ss"; break;
        case u'p': r += u"ampm"; break;
        case u'F': r += u"yyyy-mm-dd"; break;
        case u'T': r += u"hh:nn:ss"; break;
        case u'R': r += u"hh:nn"; break;
        case u'D': r += u"mm/dd/yy"; break;
        case u'%': r += u'%'; break;
        case u'n': r += u' '; break;
        case u't': r += u' '; break;
        default: break; // a field without a counterpart (time zone, week number)
        }
    }
    return r;
}

// Finds the first unquoted character that is neither a letter nor a space: "dd.mm.yyyy" gives the
// full stop. Only double quotes matter, as PictureFromStrftime writes no others.
char16_t FirstSeparator(const String& Picture, char16_t Fallback)
{
    bool inQuote = false;
    for (char16_t c : Picture) {
        if (c == u'"')
            inQuote = !inQuote;
        else if (!inQuote && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u' '))
            return c;
    }
    return Fallback;
}

} // namespace

TFormatSettings::TFormatSettings()
{
    for (size_t i = 0; i < 12; ++i) {
        ShortMonthNames[i] = kShortMonths[i];
        LongMonthNames[i] = kLongMonths[i];
    }
    for (size_t i = 0; i < 7; ++i) {
        ShortDayNames[i] = kShortDays[i];
        LongDayNames[i] = kLongDays[i];
    }
}

// These are the built-in values, which SetFormatSettings does not touch.
const TFormatSettings& DefaultFormatSettings()
{
    static const TFormatSettings s;
    return s;
}

// The caller gets a share of the current object, which stays alive and unchanged even if the
// settings are replaced meanwhile.
std::shared_ptr<const TFormatSettings> FormatSettings()
{
    std::lock_guard<std::mutex> g(SettingsLock());
    return ProcessSettings();
}

void SetFormatSettings(const TFormatSettings& Settings)
{
    // Copied before locking, so the lock is held just for the swap.
    auto s = std::make_shared<const TFormatSettings>(Settings);
    std::lock_guard<std::mutex> g(SettingsLock());
    ProcessSettings() = std::move(s);
}

TFormatSettings FormatSettingsForLocale(const std::string& LocaleName)
{
    // Makes a separate locale object; the locale of the process is not changed.
    locale_t L = newlocale(LC_ALL_MASK, LocaleName.c_str(), static_cast<locale_t>(nullptr));
    if (!L)
        throw EConvertError(u"Locale %s is not available", { LocaleName });
    // Frees the locale on every way out, exceptions included.
    std::unique_ptr<std::remove_pointer_t<locale_t>, void (*)(locale_t)> guard(L, freelocale);
    TFormatSettings s;
    const String radix = FromLocale(L, RADIXCHAR);
    const String thousands = FromLocale(L, THOUSEP);
    if (!radix.empty())
        s.DecimalSeparator = radix[0];
    // A locale without grouping keeps the default: the picture asked for one.
    if (!thousands.empty())
        s.ThousandSeparator = thousands[0];
    const String date = PictureFromStrftime(FromLocale(L, D_FMT));
    const String time = PictureFromStrftime(FromLocale(L, T_FMT));
    if (!date.empty())
        s.ShortDateFormat = date;
    if (!time.empty()) {
        s.LongTimeFormat = time;
        // The short time is the long one without its seconds and the character before them:
        // "hh:nn:ss ampm" becomes "hh:nn ampm". Without "ss", or with it at the very start, both
        // formats are the same.
        const size_t sec = time.rfind(u"ss");
        s.ShortTimeFormat = time;
        if (sec != String::npos && sec > 0)
            s.ShortTimeFormat = time.substr(0, sec - 1) + time.substr(sec + 2);
    }
    // This must follow the assignment of the pictures, since the separators are taken from them; a
    // picture without one keeps the default.
    s.DateSeparator = FirstSeparator(s.ShortDateFormat, s.DateSeparator);
    s.TimeSeparator = FirstSeparator(s.LongTimeFormat, s.TimeSeparator);
    const String am = FromLocale(L, AM_STR), pm = FromLocale(L, PM_STR);
    // Locales that use the 24-hour clock may have no such texts; the defaults stay then.
    if (!am.empty())
        s.TimeAMString = am;
    if (!pm.empty())
        s.TimePMString = pm;
    // The constants are listed one by one because POSIX does not promise that they are
    // consecutive.
    static const nl_item abmon[] = { ABMON_1, ABMON_2, ABMON_3, ABMON_4, ABMON_5, ABMON_6, ABMON_7, ABMON_8, ABMON_9,
        ABMON_10, ABMON_11, ABMON_12 };
    static const nl_item mon[]
        = { MON_1, MON_2, MON_3, MON_4, MON_5, MON_6, MON_7, MON_8, MON_9, MON_10, MON_11, MON_12 };
    // ABDAY_1 and DAY_1 are Sunday, the same order as the built-in names.
    static const nl_item abday[] = { ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7 };
    static const nl_item day[] = { DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7 };
    for (size_t i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = FromLocale(L, abmon[i]);
        s.LongMonthNames[i] = FromLocale(L, mon[i]);
    }
    for (size_t i = 0; i < 7; ++i) {
        s.ShortDayNames[i] = FromLocale(L, abday[i]);
        s.LongDayNames[i] = FromLocale(L, day[i]);
    }
    // This picture is fixed; only the day and month names in it follow the locale.
    s.LongDateFormat = u"dddd, d mmmm yyyy";
    return s;
}

String FormatDateTime(StringView Format, TDateTime Value, const TFormatSettings& Settings)
{
    String r;
    AppendFormatted(r, Format, Value, Settings, 0);
    return r;
}

String FormatDateTime(StringView Format, TDateTime Value)
{
    // The temporary shared pointer lives until the call returns, so the settings outlast their
    // use.
    return FormatDateTime(Format, Value, *FormatSettings());
}

String FormatFloat(StringView Pattern, double Value, const TFormatSettings& Settings)
{
    // Of the settings, only the two separators affect numbers.
    return FormatFloatPattern(Pattern, Value, Settings.DecimalSeparator, Settings.ThousandSeparator);
}

String FormatFloat(StringView Pattern, double Value)
{
    return FormatFloat(Pattern, Value, *FormatSettings());
}

} // namespace plat
