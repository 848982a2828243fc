// The text, file and date functions of the standard library. Dates are
// written and read in one fixed form, whatever the process's locale:
// "yyyy-mm-dd" and "hh:nn:ss".

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/core/datetime.h"
#include "platform/text/formatsettings.h"
#include "platform/text/numfmt.h"
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "qzscriptparse/library/library.h"
#include "qzutils/datetimemask.h"
#include "qzutils/strutils.h"

namespace qz {

namespace {

// The run-time library upper-cases character by character: a character
// whose capital takes more room (sharp s) stays, so the length is kept.
String UpperCaseKeepingLength(const String& S)
{
    // The copy is edited in place while the index walks it, which works only because a replacement
    // never changes the number of code units.
    String r(S);
    size_t i = 0;
    while (i < r.size()) {
        // U16_NEXT moves the index past one or two units, so the span from here to the index is
        // exactly one character, surrogate pairs included.
        const size_t start = i;
        UChar32 c;
        U16_NEXT(r.data(), i, r.size(), c);
        const UChar32 u = u_toupper(c);
        // The capital is written only if it takes as many units as were read; a longer one would
        // overwrite the next character, a shorter one would leave a stray unit behind.
        if (u != c && U16_LENGTH(u) == int32_t(i - start)) {
            // The append macro advances the index it is given, so it gets a copy and the loop's
            // own position stays put.
            size_t k = start;
            U16_APPEND_UNSAFE(r.data(), k, u);
        }
    }
    return r;
}

} // namespace


using namespace plat;

namespace {

const char16_t* const ShortDateFormat = u"yyyy-mm-dd";
const char16_t* const LongTimeFormat = u"hh:nn:ss";

// The fixed form, whatever the process's format settings say.
String FormatDateTime(StringView F, TDateTime V)
{
    // Passing the default settings explicitly is what keeps the output independent of the
    // process's settings. The qualified name picks the platform function, not this two-argument
    // wrapper.
    return plat::FormatDateTime(F, V, DefaultFormatSettings());
}

// Picks the mask from the separators found in the text: a space means date and time (only if
// WithTime is set), a colon without a hyphen means a time alone, and the rest is read as a date.
// The order of the tests matters, since a full date and time also holds a colon.
TDateTime ReadDate(const String& S, bool WithTime)
{
    const String t = Trim(S);
    // Text of blanks alone is rejected here, and the message quotes the text as given, before
    // trimming.
    if (t.empty())
        throw EConvertError(u"'%s' is not a valid date", { S });
    if (WithTime && t.find(u' ') != String::npos)
        return StrToDateTimeMask(t, u"yyyy-mm-dd hh:nn:ss");
    // A time alone is put on 1899-12-30, day zero of TDateTime, so the result is just the fraction
    // of a day: "06:00:00" gives 0.25.
    if (t.find(u':') != String::npos && t.find(u'-') == String::npos)
        return StrToDateTimeMask(u"1899-12-30 " + t, u"yyyy-mm-dd hh:nn:ss");
    return StrToDateTimeMask(t, ShortDateFormat);
}

// Returns the extension with its dot, or an empty string. Both slash kinds count as separators,
// and only the last dot matters: "x/y.tar.gz" gives ".gz".
String FileNameExt(const String& F)
{
    const size_t slash = F.find_last_of(u"/\\");
    const size_t dot = F.find_last_of(u'.');
    // A dot before the last slash belongs to a directory name, so "a.b/c" has no extension.
    return dot == String::npos || (slash != String::npos && dot < slash) ? String() : F.substr(dot);
}

String FormatFloatF(double V, int32_t Format, int32_t Precision, int32_t Digits)
{
    // Precision counts only for the general (0) and exponent (1) forms, Digits only for the fixed
    // form, which also takes every other Format value.
    switch (Format) {
    case 0: return FormatFloatGeneral(V, Precision);
    case 1: return FormatFloatExponent(V, Precision);
    default: return FormatFloatFixed(V, Digits);
    }
}

// Words are tried first, without regard to case, and then numbers, where anything but zero is
// true: "2" and "-1" are true, "0.0" is false. Text that is neither raises EConvertError instead
// of counting as false.
bool ReadBool(const String& S)
{
    if (SameText(S, u"true") || S == u"1" || SameText(S, u"yes"))
        return true;
    if (SameText(S, u"false") || S == u"0" || SameText(S, u"no"))
        return false;
    double d;
    if (TryStrToFloat(S, d))
        return d != 0;
    throw EConvertError(u"'%s' is not a valid boolean value", { S });
}

} // namespace

// Each heading declares the routine as scripts see it, and the function after it takes the
// arguments in the same order. The unary plus turns a lambda into a plain function pointer, so
// none of them can capture state. Routines that touch files, directories or the disk pass
// tgSystem, the others pass no group; a new routine of that kind needs the group too.
void TQzScriptGlobal::RegisterStringFileDateFunctions()
{
    namespace fs = std::filesystem;
    // Leaves by exception, so nothing after the call runs in the script unless the exception is
    // caught.
    RegisterRoutine(u"Abort()", +[] { throw EQzScriptException(u"Operation aborted"); });
    // The script's AnsiLowerCase runs the C++ LowerCase, while the script's own LowerCase further
    // down runs LowerCaseASCII. The names cross over, so check the pair before changing either.
    RegisterRoutine(u"AnsiLowerCase(s: string): string", +[](const String& s) { return LowerCase(s); });
    RegisterRoutine(u"AnsiSameStr(s1, s2: string): boolean", +[](const String& a, const String& b) { return a == b; });
    RegisterRoutine(u"AnsiSameText(s1, s2: string): boolean", +[](const String& a, const String& b) { return SameText(a, b); });
    RegisterRoutine(u"AnsiUpperCase(s: string): string", +[](const String& s) { return UpperCaseKeepingLength(s); });
    // Uses double quotes and doubles those inside, so a"b becomes "a""b" and an empty string
    // becomes a pair of quotes.
    RegisterRoutine(u"AnsiQuotedStr(s: string): string", +[](const String& s) {
        String r = u"\"";
        for (char16_t c : s)
            r += c == u'"' ? String(u"\"\"") : String(1, c);
        return r + u"\"";
    });
    // The new extension must bring its own dot: "a/b.txt" with ".bak" gives "a/b.bak". A name
    // without an extension gets it appended, and an empty one strips the old.
    RegisterRoutine(u"ChangeFileExt(FileName, Extension: string): string", +[](const String& f, const String& e) {
        const String ext = FileNameExt(f);
        return f.substr(0, f.size() - ext.size()) + e;
    });
    RegisterRoutine(u"CompareText(s1, s2: string): integer", +[](const String& a, const String& b) { return int32_t(CompareText(a, b)); });
    RegisterRoutine(u"CurrentYear: integer", +[] {
        int y, m, d;
        DecodeDate(plat::Date(), y, m, d);
        return int32_t(y);
    });
    // A missing path gives false, but other errors in reading the status, such as a denied parent
    // directory, throw a filesystem_error.
    RegisterRoutine(
        u"DirectoryExists(Path: string): boolean",
        +[](const String& p) { return fs::is_directory(fs::path(StringToUTF8(p))); }, tgSystem);
    RegisterRoutine(u"Date(): TDateTime", +[] { return plat::Date(); });
    RegisterRoutine(u"DateToStr(DateTime: TDateTime): string", +[](double d) { return FormatDateTime(ShortDateFormat, d); });
    RegisterRoutine(u"DayOfWeek(Date: TDateTime): integer", +[](double d) { return int32_t(DayOfWeek(d)); });
    // Failure is reported as false, with the reason left in errno and not raised.
    RegisterRoutine(
        u"DeleteFile(FileName: string): boolean",
        +[](const String& f) { return std::remove(StringToUTF8(f).c_str()) == 0; }, tgSystem);
    RegisterRoutine(
        u"DiskFree(Drive: Byte): Int64",
        +[](uint8_t) {
            // The drive number is ignored and the root file system is measured. Available blocks
            // are counted in f_frsize units, and both factors are widened first so that the
            // product is computed in 64 bits. A failed call gives -1.
            struct statvfs s {};
            return statvfs("/", &s) == 0 ? int64_t(s.f_bavail) * int64_t(s.f_frsize) : int64_t(-1);
        },
        tgSystem);
    RegisterRoutine(u"EncodeDate(Year, Month, Day: integer): TDateTime", +[](int32_t y, int32_t m, int32_t d) { return EncodeDate(y, m, d); });
    // The last argument is passed on as milliseconds, although the heading names it s100; 999 is
    // the end of a second, as in EndOfTheYear.
    RegisterRoutine(u"EncodeTime(Hour, Min, Sec, s100: integer): TDateTime",
        +[](int32_t h, int32_t m, int32_t s, int32_t ms) { return EncodeTime(h, m, s, ms); });
    // Keeps the trailing slash, so that path and name joined give the input back: "a/b.txt" splits
    // into "a/" and "b.txt". Without a slash the path is empty and the name is the whole text.
    RegisterRoutine(u"ExtractFilePath(FileName: string): string", +[](const String& f) {
        const size_t slash = f.find_last_of(u"/\\");
        return slash == String::npos ? String() : f.substr(0, slash + 1);
    });
    RegisterRoutine(u"ExtractFileName(FileName: string): string", +[](const String& f) {
        const size_t slash = f.find_last_of(u"/\\");
        return slash == String::npos ? f : f.substr(slash + 1);
    });
    RegisterRoutine(u"ExtractFileExt(FileName: string): string", +[](const String& f) { return FileNameExt(f); });
    RegisterRoutine(
        u"FileExists(FileName: string): boolean",
        +[](const String& f) { return fs::is_regular_file(fs::path(StringToUTF8(f))); }, tgSystem);
    RegisterRoutine(
        u"FileOpen(FileName: string; Mode: integer): integer",
        +[](const String& f, int32_t mode) {
            // Only the two low bits of the mode choose the access: 0 reads, 1 writes, 2 and 3 do
            // both. No flag creates a file, so opening a missing one gives -1.
            const int flags = (mode & 3) == 0 ? O_RDONLY : (mode & 3) == 1 ? O_WRONLY : O_RDWR;
            // The script gets the raw descriptor and must hand it to FileClose. O_CLOEXEC keeps it
            // from being inherited by programs the process executes.
            return int32_t(open(StringToUTF8(f).c_str(), flags | O_CLOEXEC));
        },
        tgSystem);
    RegisterRoutine(u"FileClose(Handle: integer)", +[](int32_t h) { close(h); }, tgSystem);
    // Creates missing parents as well and accepts a directory that already exists; a real failure
    // throws, since there is no result to report it.
    RegisterRoutine(
        u"ForceDirectories(Dir: string)", +[](const String& d) { fs::create_directories(fs::path(StringToUTF8(d))); },
        tgSystem);
    RegisterRoutine(u"FormatDateTime(Format: string; Value: TDateTime): string", +[](const String& f, double v) { return FormatDateTime(f, v); });
    RegisterRoutine(u"FormatFloat(Format: string; Value: extended): string", +[](const String& f, double v) { return FormatFloatPattern(f, v); });
    RegisterRoutine(u"FloatToStr(Value: extended): string", +[](double v) { return FloatToStr(v); });
    RegisterRoutine(u"FloatToStrF(Value: Extended; Format: integer; Precision, Digits: Integer): string", &FormatFloatF);
    RegisterRoutine(u"IncMonth(Date: TDateTime; NumberOfMonths: Integer): TDateTime", +[](double v, int32_t n) {
        int y, m, d;
        DecodeDate(v, y, m, d);
        // Counts months from year zero with January as 0, so that division and remainder carry
        // over year ends. January 2024 plus 1 is 24289, which splits into year 2024 and month 2;
        // minus 1 is 24287, December 2023.
        int total = y * 12 + (m - 1) + n;
        y = total / 12;
        m = total % 12 + 1;
        // The day is cut to the length of the new month: January 31, 2024 plus one month gives
        // February 29.
        d = std::min(d, DaysInMonth(y, m));
        // EncodeDate yields a whole day, so the time of day is added back from the original value.
        return EncodeDate(y, m, d) + (v - std::floor(v));
    });
    RegisterRoutine(u"IntToStr(n: int64): string", +[](int64_t n) { return IntToStr(n); });
    RegisterRoutine(u"IntToStr64(n: int64): string", +[](int64_t n) { return IntToStr(n); });
    // The cast makes a negative value show its 32-bit pattern, so -1 reads FFFFFFFF.
    RegisterRoutine(u"IntToHex(Value: Integer; Digits: Integer): string;", +[](int32_t v, int32_t d) { return IntToHex(uint32_t(v), d); });
    RegisterRoutine(u"LowerCase(s: string): string", +[](const String& s) { return LowerCaseASCII(s); });
    RegisterRoutine(u"Now(): TDateTime", +[] { return plat::Now(); });
    // The same doubling as AnsiQuotedStr, but with single quotes: it's becomes 'it''s'.
    RegisterRoutine(u"QuotedStr(s: string): string", +[](const String& s) {
        String r = u"'";
        for (char16_t c : s)
            r += c == u'\'' ? String(u"''") : String(1, c);
        return r + u"'";
    });
    RegisterRoutine(
        u"RenameFile(OldName, NewName: string): Boolean",
        +[](const String& a, const String& b) { return std::rename(StringToUTF8(a).c_str(), StringToUTF8(b).c_str()) == 0; },
        tgSystem);
    // ReplaceStr and StringReplace share one helper with the same arguments, so they behave alike;
    // StringReplace takes no flags here.
    RegisterRoutine(u"ReplaceStr(S, OldPattern, NewPattern: string): string",
        +[](const String& s, const String& a, const String& b) { return FastStringReplace(s, a, b); });
    RegisterRoutine(u"StringReplace(S, OldPattern, NewPattern: string): string",
        +[](const String& s, const String& a, const String& b) { return FastStringReplace(s, a, b); });
    RegisterRoutine(u"StrToInt(s: string): integer", +[](const String& s) { return StrToInt(s); });
    RegisterRoutine(u"StrToIntDef(S: string; Default: Integer): Integer", +[](const String& s, int32_t d) { return StrToIntDef(s, d); });
    RegisterRoutine(u"StrToFloat(S: string): Extended;", +[](const String& s) { return StrToFloat(s); });
    RegisterRoutine(u"StrToFloatDef(S: string; Default: Extended): Extended;", +[](const String& s, double d) {
        double v;
        // The parsed value is read only after success, as it is uninitialized before the call.
        return TryStrToFloat(s, v) ? v : d;
    });
    RegisterRoutine(u"StrToBool(s: string): boolean", +[](const String& s) { return ReadBool(s); });
    // StrToTime and StrToDate read alike: the text's separators, not the routine's name, decide
    // whether a time or a date comes out. Only StrToDateTime accepts both at once.
    RegisterRoutine(u"StrToTime(s: string): TDateTime", +[](const String& s) { return ReadDate(s, false); });
    RegisterRoutine(u"StrToDate(s: string): TDateTime", +[](const String& s) { return ReadDate(s, false); });
    RegisterRoutine(u"StrToDateTime(s: string): TDateTime", +[](const String& s) { return ReadDate(s, true); });
    RegisterRoutine(u"Trim(s: string): string", +[](const String& s) { return Trim(s); });
    RegisterRoutine(u"TrimLeft(s: string): string", +[](const String& s) { return TrimLeft(s); });
    RegisterRoutine(u"TrimRight(s: string): string", +[](const String& s) { return TrimRight(s); });
    RegisterRoutine(u"TimetoStr(t: TDateTime): string", +[](double t) { return FormatDateTime(LongTimeFormat, t); });
    // The current directory belongs to the whole process, so a successful call changes how
    // relative paths resolve for every thread.
    RegisterRoutine(
        u"SetCurrentDir(Dir: string): Boolean", +[](const String& d) { return chdir(StringToUTF8(d).c_str()) == 0; },
        tgSystem);
    RegisterRoutine(u"SameStr(s1, s2: string): boolean", +[](const String& a, const String& b) { return a == b; });
    RegisterRoutine(u"SameText(s1, s2: string): boolean", +[](const String& a, const String& b) { return SameText(a, b); });
    RegisterRoutine(u"UpperCase(s: string): string", +[](const String& s) { return UpperCaseASCII(s); });
    // ClassInfo only looks the description up, and gives null for an unregistered class, so the
    // exception class must be registered before this runs.
    RegisterLibraryClass(*this, ClassInfo<TScriptException>(), u"Create(Message: string)");
    RegisterRoutine(u"SplitString(const S, Delimiters: string): array of string", +[](const String& s, const String& d) {
        std::vector<String> r;
        size_t start = 0;
        // Runs one step past the end so that the last piece is stored too. "a,b;" split at ",;"
        // gives "a", "b" and an empty string; an empty text gives one empty piece.
        for (size_t i = 0; i <= s.size(); ++i)
            if (i == s.size() || d.find(s[i]) != String::npos) {
                r.push_back(s.substr(start, i - start));
                // The next piece starts after the delimiter, so neighbouring delimiters produce
                // empty pieces between them.
                start = i + 1;
            }
        return r;
    });
}

void TQzScriptGlobal::RegisterDateFunctions()
{
    RegisterRoutine(u"YearOf(AValue: TDateTime): Word", +[](double v) { int y, m, d; DecodeDate(v, y, m, d); return uint16_t(y); });
    RegisterRoutine(u"MonthOf(AValue: TDateTime): Word", +[](double v) { int y, m, d; DecodeDate(v, y, m, d); return uint16_t(m); });
    // A week belongs to the year its Thursday falls in, so the first days of January can still
    // count to the old year's last week.
    RegisterRoutine(u"WeekOf(AValue: TDateTime): Word", +[](double v) {
        // ISO 8601: the week of the Thursday of this week.
        const double day = std::floor(v);
        // DayOfWeek gives 1 for Sunday and 2 for Monday; adding 5 modulo 7 makes Monday 0 and
        // Sunday 6.
        const int dow = (DayOfWeek(day) + 5) % 7; // Monday 0
        const double thursday = day - dow + 3;
        int y, m, d;
        DecodeDate(thursday, y, m, d);
        // For Friday, January 1, 2021 the Thursday is December 31, 2020, 365 days after that
        // year's start; 365 / 7 + 1 is cut to week 53.
        return uint16_t((thursday - EncodeDate(y, 1, 1)) / 7 + 1);
    });
    RegisterRoutine(u"DayOf(AValue: TDateTime): Word", +[](double v) { int y, m, d; DecodeDate(v, y, m, d); return uint16_t(d); });
    RegisterRoutine(u"HourOf(AValue: TDateTime): Word", +[](double v) { int h, n, s, ms; DecodeTime(v, h, n, s, ms); return uint16_t(h); });
    RegisterRoutine(u"MinuteOf(AValue: TDateTime): Word", +[](double v) { int h, n, s, ms; DecodeTime(v, h, n, s, ms); return uint16_t(n); });
    RegisterRoutine(u"SecondOf(AValue: TDateTime): Word", +[](double v) { int h, n, s, ms; DecodeTime(v, h, n, s, ms); return uint16_t(s); });
    RegisterRoutine(u"MillisecondOf(AValue: TDateTime): Word;", +[](double v) { int h, n, s, ms; DecodeTime(v, h, n, s, ms); return uint16_t(ms); });
    RegisterRoutine(u"StartOfTheYear(const AValue: TDateTime): TDateTime", +[](double v) { int y, m, d; DecodeDate(v, y, m, d); return EncodeDate(y, 1, 1); });
    // The end of a period is its last day plus 23:59:59.999, the last millisecond, and not the
    // start of the next period.
    RegisterRoutine(u"EndOfTheYear(const AValue: TDateTime): TDateTime", +[](double v) {
        int y, m, d;
        DecodeDate(v, y, m, d);
        return EncodeDate(y, 12, 31) + EncodeTime(23, 59, 59, 999);
    });
    RegisterRoutine(u"StartOfTheMonth(const AValue: TDateTime): TDateTime", +[](double v) { int y, m, d; DecodeDate(v, y, m, d); return EncodeDate(y, m, 1); });
    RegisterRoutine(u"EndOfTheMonth(const AValue: TDateTime): TDateTime", +[](double v) {
        int y, m, d;
        DecodeDate(v, y, m, d);
        return EncodeDate(y, m, DaysInMonth(y, m)) + EncodeTime(23, 59, 59, 999);
    });
    RegisterRoutine(u"StartOfTheWeek(const AValue: TDateTime): TDateTime", +[](double v) {
        const double day = std::floor(v);
        // Weeks start on Monday, so a Sunday goes back six days: January 7, 2024 gives January 1.
        // Taking the floor first drops the time of day.
        return day - (DayOfWeek(day) + 5) % 7;
    });
    RegisterRoutine(u"EndOfTheWeek(const AValue: TDateTime): TDateTime", +[](double v) {
        const double day = std::floor(v);
        return day - (DayOfWeek(day) + 5) % 7 + 6 + EncodeTime(23, 59, 59, 999);
    });
    RegisterRoutine(u"DaysInYear(AValue: TDateTime): Word", +[](double v) { int y, m, d; DecodeDate(v, y, m, d); return uint16_t(IsLeapYear(y) ? 366 : 365); });
    // Takes the year itself, where DaysInYear takes a date and decodes the year from it;
    // DaysInAMonth and DaysInMonth differ in the same way.
    RegisterRoutine(u"DaysInAYear(AYear: Word): Word", +[](uint16_t y) { return uint16_t(IsLeapYear(y) ? 366 : 365); });
    RegisterRoutine(u"DaysInMonth(AValue: TDateTime): Word", +[](double v) { int y, m, d; DecodeDate(v, y, m, d); return uint16_t(DaysInMonth(y, m)); });
    RegisterRoutine(u"DaysInAMonth(AYear, AMonth: Word): Word", +[](uint16_t y, uint16_t m) { return uint16_t(DaysInMonth(y, m)); });
    RegisterRoutine(u"MonthsBetween(const ANow, AThen: TDateTime): Integer", +[](double a, double b) {
        // Counts average months of 365.25 / 12 = 30.4375 days, not calendar months: 31 days give
        // 1, but 30 days give 0. The absolute difference makes the order of the dates irrelevant.
        return int32_t(std::trunc(std::fabs(a - b) / (365.25 / 12)));
    });
}

} // namespace qz
