/*
 * Writes dates and times as fixed-form text and reads them back. Reading splits the text into
 * whole numbers first and leaves it to the TryEncode functions to judge whether they form a date
 * or time; the throwing variants wrap the Try ones.
 */
#include "platform/text/datetimetext.h"

#include <cmath>
#include <vector>

#include "platform/core/exceptions.h"

namespace plat {

namespace {

String TwoDigits(int v)
{
    String s = IntToStr(v);
    return s.size() < 2 ? u"0" + s : s;
}

// The numbers of Text between Separator characters (surrounding blanks
// ignored); false when a field is empty, not all digits, or too long.
bool SplitFields(StringView Text, char16_t Separator, size_t MaxDigits, std::vector<int>& Fields)
{
    String t = Trim(Text);
    Fields.clear();
    size_t start = 0;
    while (true) {
        size_t end = t.find(Separator, start);
        // An empty field fails, so empty text and a leading, doubled or trailing separator do too.
        // The digit limit, at most 4 here, also keeps v from overflowing.
        size_t stop = end == String::npos ? t.size() : end;
        if (stop == start || stop - start > MaxDigits)
            return false;
        int v = 0;
        for (size_t i = start; i < stop; ++i) {
            if (t[i] < u'0' || t[i] > u'9')
                return false;
            v = v * 10 + (t[i] - u'0');
        }
        Fields.push_back(v);
        if (end == String::npos)
            return true;
        start = end + 1;
    }
}

} // namespace

String DateToStr(TDateTime Value)
{
    int y, m, d;
    DecodeDate(Value, y, m, d);
    String year = IntToStr(y);
    // Year 987 becomes "0987".
    while (year.size() < 4)
        year.insert(year.begin(), u'0');
    return year + u"-" + TwoDigits(m) + u"-" + TwoDigits(d);
}

String TimeToStr(TDateTime Value)
{
    int h, n, s, ms;
    DecodeTime(Value, h, n, s, ms);
    // Milliseconds are dropped, not rounded: 10:30:59.999 gives "10:30:59".
    return TwoDigits(h) + u":" + TwoDigits(n) + u":" + TwoDigits(s);
}

bool TryStrToDate(StringView Text, TDateTime& Value)
{
    std::vector<int> f;
    if (!SplitFields(Text, u'-', 4, f) || f.size() != 3)
        return false;
    // The year is passed on as written, with no century added to a short one.
    return TryEncodeDate(f[0], f[1], f[2], Value);
}

bool TryStrToTime(StringView Text, TDateTime& Value)
{
    std::vector<int> f;
    if (!SplitFields(Text, u':', 2, f) || f.size() < 2 || f.size() > 3)
        return false;
    // "10:30" is encoded as 10, 30, 0 seconds and 0 milliseconds.
    return TryEncodeTime(f[0], f[1], f.size() == 3 ? f[2] : 0, 0, Value);
}

TDateTime StrToDate(StringView Text)
{
    TDateTime v = 0;
    if (!TryStrToDate(Text, v))
        throw EConvertError(u"'" + String(Text) + u"' is not a valid date");
    return v;
}

TDateTime StrToTime(StringView Text)
{
    TDateTime v = 0;
    if (!TryStrToTime(Text, v))
        throw EConvertError(u"'" + String(Text) + u"' is not a valid time");
    return v;
}

} // namespace plat
