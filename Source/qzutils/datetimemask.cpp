/*
 * Turns text into a date-time value by walking a mask and the text side by side. StrToDateTimeMask
 * picks the mask, guessing one or first reshaping a device clock line where asked, and hands both
 * to a TMaskReader. The reader calls Field once per mask element; Field moves both positions on
 * and stores plain numbers. Compose then checks ranges and builds the result, so text that ends
 * early still yields a value if what was read suffices. The reader holds views, so both inputs
 * must outlive it.
 */
#include "qzutils/datetimemask.h"

#include "platform/core/exceptions.h"

namespace qz {

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsASCIILetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Optional sign and decimal digits, nothing else.
bool TryDecimal(plat::StringView t, int& v)
{
    size_t i = 0;
    bool neg = false;
    if (!t.empty() && (t[0] == u'-' || t[0] == u'+'))
        neg = t[i++] == u'-';
    // A blank piece or a lone sign is refused here. With at most 8 characters x stays below
    // 100,000,000, so it cannot overflow.
    if (i == t.size() || t.size() > 8)
        return false;
    int x = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i]))
            return false;
        x = x * 10 + (t[i] - u'0');
    }
    v = neg ? -x : x;
    return true;
}

// English month names by their first letters: the first in either case, the
// next ones in lower case. 0 when not recognised.
int EnglishMonth(char16_t c1, char16_t c2, char16_t c3)
{
    // Letters are compared only as far as needed to tell months apart: "mar" and "may" differ in
    // the third, and so do "jun" and "jul".
    switch (plat::LowerCharASCII(c1)) {
    case u'a': return c2 == u'p' ? 4 : c2 == u'u' ? 8 : 0;
    case u'd': return c2 == u'e' ? 12 : 0;
    case u'f': return c2 == u'e' ? 2 : 0;
    case u'j': return c2 == u'a' ? 1 : c3 == u'n' ? 6 : c3 == u'l' ? 7 : 0;
    case u'm': return c3 == u'r' ? 3 : c3 == u'y' ? 5 : 0;
    case u'n': return c2 == u'o' ? 11 : 0;
    case u'o': return c2 == u'c' ? 10 : 0;
    case u's': return c2 == u'e' ? 9 : 0;
    default: return 0;
    }
}

// Lower-case Russian month names, in the nominative or the genitive.
int RussianMonth(char16_t c1, char16_t c2, char16_t c3)
{
    switch (c1) {
    case u'я': return 1;
    case u'ф': return c2 == u'е' ? 2 : 0;
    case u'м': return c3 == u'р' ? 3 : (c3 == u'й' || c3 == u'я') ? 5 : 0;
    case u'а': return c2 == u'п' ? 4 : c2 == u'в' ? 8 : 0;
    case u'и': return c3 == u'н' ? 6 : c3 == u'л' ? 7 : 0;
    case u'с': return c2 == u'е' ? 9 : 0;
    case u'о': return c2 == u'к' ? 10 : 0;
    case u'н': return c2 == u'о' ? 11 : 0;
    case u'д': return c2 == u'е' ? 12 : 0;
    default: return 0;
    }
}

// Indexed by month number, so entry 0 stands for an unrecognised name and makes "MMM" consume
// nothing.
constexpr int kEnglishNameLength[13] = { 0, 7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8 };

class TMaskReader {
public:
    TMaskReader(plat::StringView s, plat::StringView mask)
        : FS(s)
        , FMask(mask)
    {
    }

    plat::TDateTime Read()
    {
        // Either side may run out first. A field can push FJ past the end of the text, and Left()
        // and Number() count from FJ, so Field must not be entered then.
        while (FI <= FMask.size() && FJ <= FS.size())
            Field();
        return Compose();
    }

private:
    [[noreturn]] void Mismatch() const
    {
        plat::String msg = u"Date/time string '";
        msg.append(FS).append(u"' does not match mask '").append(FMask).append(u"'");
        throw plat::EConvertError(std::move(msg));
    }

    // 1-based; U+0000 outside the text.
    char16_t S(size_t j) const { return j >= 1 && j <= FS.size() ? FS[j - 1] : u'\0'; }
    char16_t M(size_t i) const { return i >= 1 && i <= FMask.size() ? FMask[i - 1] : u'\0'; }
    size_t Left() const { return FS.size() - FJ + 1; }
    // How many times `c` repeats at the mask position, at most `most`.
    size_t Run(char16_t c, size_t most) const
    {
        size_t n = 0;
        while (n < most && M(FI + n) == c)
            ++n;
        return n;
    }

    // `count` characters of the text at the position, blanks trimmed unless
    // told otherwise, as a decimal integer.
    int Number(size_t count, bool trim = true)
    {
        // substr cuts the piece at the end of the text, so a final "5" read as two characters
        // gives 5. FJ still moves by the full count, which ends the loop.
        plat::StringView piece = FS.substr(FJ - 1, count);
        plat::String t = trim ? plat::Trim(piece) : plat::String(piece);
        int v;
        if (!TryDecimal(t, v))
            Mismatch();
        FJ += count;
        return v;
    }
    // A single field letter: one digit when no digit follows it, else two.
    int OneOrTwo() { return Number(FJ < FS.size() && !IsDigit(S(FJ + 1)) ? 1 : 2); }
    // "dd" / "hh" read two characters, "d" / "h" one or two.
    int DayOrHour(char16_t letter)
    {
        // With "d.m.yyyy", "5.3.2021" reads one character because a point follows the 5, while
        // "15.3.2021" reads two.
        bool two = M(FI + 1) == letter;
        FI += two ? 2 : 1;
        return two ? Number(2) : OneOrTwo();
    }
    int NonNegative(int v)
    {
        if (v < 0)
            Mismatch();
        return v;
    }
    int TwoDigitYear(int y) const { return y >= 60 && y <= 99 ? y + 1900 : y >= 0 && y <= 59 ? y + 2000 : y; }

    int MonthName(bool russian) const
    {
        if (Left() < 3)
            return 0;
        char16_t c1 = S(FJ), c2 = S(FJ + 1), c3 = S(FJ + 2);
        if (c1 > 0x80)
            return russian ? RussianMonth(c1, c2, c3) : 0;
        return EnglishMonth(c1, c2, c3);
    }
    void SetMonthByName(int month)
    {
        // An unknown name leaves FMonth alone but still marks a date as present, so Compose raises
        // the mismatch if no other field supplied a month.
        if (month)
            FMonth = month;
        FHasDate = true;
    }

    void Field()
    {
        switch (M(FI)) {
        case u'd':
            FDay = DayOrHour(u'd');
            FHasDate = true;
            return;
        case u'm': {
            size_t n = Run(u'm', 4);
            FI += n;
            if (n <= 2) {
                FMonth = NonNegative(n == 2 ? Number(2) : OneOrTwo());
                FHasDate = true;
            } else if (n == 3) {
                SetMonthByName(MonthName(true));
                FJ += 3;
            } else {
                SetMonthByName(MonthName(true));
                // Passes over the rest of the name, whatever its length or case ending, up to the
                // first character such as a blank, digit or point.
                while (FJ <= FS.size() && (IsASCIILetter(S(FJ)) || S(FJ) > 0x80))
                    ++FJ;
            }
            return;
        }
        case u'M':
            if (Run(u'M', 3) == 3) {
                FI += 3;
                int month = MonthName(false);
                SetMonthByName(month);
                // The text is taken to hold the full name: month 3 moves on 5 characters without
                // looking at them.
                FJ += size_t(kEnglishNameLength[month]);
                return;
            }
            break;
        case u'y':
            if (Run(u'y', 4) == 4) {
                FI += 4;
                if (Left() < 3)
                    Mismatch();
                // With "dd.mm.yyyy hh:nn", "01.02.21 10:00" has a blank after "21", so the year
                // becomes 2021 and the time after it stays in step.
                if (Left() == 3 || !IsDigit(S(FJ + 2)))
                    FYear = TwoDigitYear(Number(2));
                else
                    FYear = NonNegative(Number(4));
            } else {
                FI += Run(u'y', 2);
                FYear = TwoDigitYear(Number(2));
            }
            return;
        case u'h':
            FHour = DayOrHour(u'h');
            FHasTime = true;
            return;
        case u'n':
            FMinute = NonNegative(Number(2));
            FI += 2;
            FHasTime = true;
            return;
        case u's':
            FSecond = NonNegative(Number(2, false));
            FI += 2;
            FHasTime = true;
            return;
        case u'p':
            if (M(FI + 1) == u'm') {
                char16_t c = S(FJ);
                FMarker = c == u'p' || c == u'P' ? kAfternoon : kMorning;
                FI += 2;
                FJ += 2;
                return;
            }
            break;
        default: break;
        }
        // A separator: skipped without comparison.
        ++FI;
        ++FJ;
    }

    plat::TDateTime Compose()
    {
        plat::TDateTime result = 0;
        if (FHasDate) {
            if (FMonth == 0 || FMonth > 12 || FDay == 0 || FDay > 31 || FYear > 9999)
                Mismatch();
            result = plat::EncodeDate(FYear, FMonth, FDay);
        }
        if (FHasTime) {
            // 12 in the afternoon stays 12, 12 in the morning becomes 0, and 3 in the afternoon
            // becomes 15. An hour already above 12 is left as it is.
            if (FMarker == kAfternoon && FHour < 12)
                FHour += 12;
            else if (FMarker == kMorning && FHour == 12)
                FHour = 0;
            if (FHour < 0 || FHour > 23 || FMinute > 59 || FSecond > 59)
                Mismatch();
            // 06:00 is 21600 / 86400 = 0.25. On day 2 that gives 2.25, on day -2 it gives -2.25:
            // the sign belongs to the day, the fraction is the time.
            double time = double(FHour * 3600 + FMinute * 60 + FSecond) / 86400.0;
            // Before the epoch the fraction counts forward from midnight too.
            result = result < 0 ? result - time : result + time;
        }
        return result;
    }

    enum TMarker { kNone, kMorning, kAfternoon };

    plat::StringView FS, FMask;
    size_t FI = 1, FJ = 1;
    int FDay = 0, FMonth = 0, FYear = 0, FHour = 0, FMinute = 0, FSecond = 0;
    TMarker FMarker = kNone;
    bool FHasDate = false, FHasTime = false;
};

// The mask of text without one, by its length and third character; empty
// when the text fits no known form.
plat::StringView GuessMask(plat::StringView s)
{
    size_t len = s.size();
    char16_t third = len >= 3 ? s[2] : u'\0';
    // Under 12 characters there is a date only. Just dotted text can come back without a mask;
    // other text gets one from its length, and Read reports a field that does not fit.
    if (len < 12) {
        if (third == u'.')
            return len == 10 ? u"dd.mm.yyyy" : len == 8 ? u"dd.mm.yy" : u"";
        return len == 10 ? u"yyyy-mm-dd" : len == 11 ? u"dd-mmm-yyyy" : u"dd-mmm-yy";
    }
    if (third == u'.') {
        switch (len) {
        case 19: return u"dd.mm.yyyy hh:nn:ss";
        case 18: return u"dd.mm.yyyy h:nn:ss";
        case 16: return u"dd.mm.yyyy hh:nn";
        case 15: return u"dd.mm.yyyy h:nn";
        case 14: return u"dd.mm.yy hh:nn";
        case 13: return u"dd.mm.yy h:nn";
        default: return u"";
        }
    }
    return third == u'-' ? u"dd-mmm-yyyy hh:nn:ss" : u"yyyy-mm-dd hh:nn:ss";
}

// "[prompt=][*]hh:nn:ss.zzz ZONE Www Mmm d yyyy": the time and the date at
// the end, without the milliseconds, zone and weekday.
plat::String CiscoText(plat::StringView s)
{
    size_t eq = s.find(u'=');
    if (eq != plat::StringView::npos)
        s.remove_prefix(eq + 1);
    if (!s.empty() && s[0] == u'*')
        s.remove_prefix(1);
    // The first 8 characters are the time. The last 11 are enough for "Mar 11 2021"; with a
    // one-digit day they take in a blank, which Trim removes. So "*12:00:00.000 UTC Mon Mar 1
    // 2021" becomes "12:00:00 Mar 1 2021".
    plat::String t(s.substr(0, 8));
    t += u' ';
    t += plat::Trim(s.substr(s.size() - std::min<size_t>(s.size(), 11)));
    return t;
}

} // namespace

plat::TDateTime StrToDateTimeMask(plat::StringView s, plat::StringView mask)
{
    if (s.empty())
        return 0;
    // Recurses once only: the mask passed on is neither empty nor this keyword. The temporary text
    // lives until the call returns, as the views in the reader need.
    if (mask == u"cisco")
        return StrToDateTimeMask(CiscoText(s), u"hh:nn:ss mmm d yyyy");
    if (mask.empty()) {
        plat::StringView guessed = GuessMask(s);
        return guessed.empty() ? 0 : TMaskReader(s, guessed).Read();
    }
    return TMaskReader(s, mask).Read();
}

} // namespace qz
