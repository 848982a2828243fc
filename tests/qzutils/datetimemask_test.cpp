/*
 * Checks StrToDateTimeMask with a table of texts and masks, then with empty text, a date before
 * the epoch, texts that do not fit and days the calendar lacks. Expected turns the fields of a
 * table row into a day number plus a fraction of a day, which is compared exactly. An empty mask
 * asks the function to guess one from the text. Failures raise the same exception class and are
 * told apart by message: Mismatch builds the one for text that does not fit its mask, while an
 * impossible day carries that of the date encoder.
 */
#include <gtest/gtest.h>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "qzutils/datetimemask.h"

using namespace qz;
using plat::String;

namespace {

struct DateCase {
    const char16_t* text;
    const char16_t* mask;
    int y, m, d; // y = 0: no date
    int h, n, s;
};

// The rows with two-digit years stand on both sides of the century cut: 69 reads as 1969, 59 as
// 2059. In the "cisco" rows the fraction of a second and the zone do not enter the value, so
// 08:15:30.123 CET expects plain 8:15:30. A "pm" in the mask takes either half of the day from the
// text: 12:30 am becomes 0:30, and 13:00 pm stays 13:00.
const DateCase kDates[] = {
    // Guessed masks.
    { u"25.12.2023", u"", 2023, 12, 25, 0, 0, 0 },
    { u"25.12.23", u"", 2023, 12, 25, 0, 0, 0 },
    { u"25.12.69", u"", 1969, 12, 25, 0, 0, 0 },
    { u"25.12.59", u"", 2059, 12, 25, 0, 0, 0 },
    { u"2023-12-25", u"", 2023, 12, 25, 0, 0, 0 },
    { u"25-Dec-2023", u"", 2023, 12, 25, 0, 0, 0 },
    { u"25-dec-23", u"", 2023, 12, 25, 0, 0, 0 },
    { u"2023-12-25 14:30:05", u"", 2023, 12, 25, 14, 30, 5 },
    { u"25-Dec-2023 14:30:05", u"", 2023, 12, 25, 14, 30, 5 },
    { u"25.12.2023 14:30:05", u"", 2023, 12, 25, 14, 30, 5 },
    { u"25.12.2023 9:30:05", u"", 2023, 12, 25, 9, 30, 5 },
    { u"25.12.2023 14:30", u"", 2023, 12, 25, 14, 30, 0 },
    { u"25.12.2023 9:30", u"", 2023, 12, 25, 9, 30, 0 },
    { u"25.12.23 14:30", u"", 2023, 12, 25, 14, 30, 0 },
    { u"25.12.23 9:30", u"", 2023, 12, 25, 9, 30, 0 },
    // One-digit fields and year widths.
    { u"5-Mar-2024", u"d-mmm-yyyy", 2024, 3, 5, 0, 0, 0 },
    { u"5.3.2024", u"d.m.yyyy", 2024, 3, 5, 0, 0, 0 },
    { u"15.11.2024", u"d.m.yyyy", 2024, 11, 15, 0, 0, 0 },
    { u"1.2.99x", u"d.m.yyyy", 1999, 2, 1, 0, 0, 0 }, // no third digit: two-digit year
    { u"1.2.990", u"d.m.yyyy", 1999, 2, 1, 0, 0, 0 }, // only three characters left
    { u"9:15", u"h:nn", 0, 0, 0, 9, 15, 0 },
    // Names.
    { u"5 March 2024", u"d MMM yyyy", 2024, 3, 5, 0, 0, 0 },
    { u"1 September 2024", u"d MMM yyyy", 2024, 9, 1, 0, 0, 0 },
    { u"25 December 2023", u"dd mmmm yyyy", 2023, 12, 25, 0, 0, 0 },
    { u"jun 01 2024", u"mmm dd yyyy", 2024, 6, 1, 0, 0, 0 },
    { u"Jul 01 2024", u"mmm dd yyyy", 2024, 7, 1, 0, 0, 0 },
    { u"05 янв 2024", u"dd mmm yyyy", 2024, 1, 5, 0, 0, 0 },
    { u"5 марта 2024", u"d mmmm yyyy", 2024, 3, 5, 0, 0, 0 },
    { u"1 мая 2024", u"d mmmm yyyy", 2024, 5, 1, 0, 0, 0 },
    { u"10 июля 2024", u"dd mmmm yyyy", 2024, 7, 10, 0, 0, 0 },
    { u"10 июня 2024", u"dd mmmm yyyy", 2024, 6, 10, 0, 0, 0 },
    { u"3 августа 2024", u"d mmmm yyyy", 2024, 8, 3, 0, 0, 0 },
    // Morning and afternoon.
    { u"07:05 pm", u"hh:nn pm", 0, 0, 0, 19, 5, 0 },
    { u"07:05 PM", u"hh:nn pm", 0, 0, 0, 19, 5, 0 },
    { u"07:05 am", u"hh:nn pm", 0, 0, 0, 7, 5, 0 },
    { u"12:30 pm", u"hh:nn pm", 0, 0, 0, 12, 30, 0 },
    { u"12:30 am", u"hh:nn pm", 0, 0, 0, 0, 30, 0 },
    { u"13:00 pm", u"hh:nn pm", 0, 0, 0, 13, 0, 0 },
    // Network device clock lines.
    { u"12:00:00.000 UTC Mon Mar 1 2021", u"cisco", 2021, 3, 1, 12, 0, 0 },
    { u"*08:15:30.123 CET Fri Dec 31 1999", u"cisco", 1999, 12, 31, 8, 15, 30 },
    { u"clock=*23:59:59.999 UTC Tue Feb 15 2022", u"cisco", 2022, 2, 15, 23, 59, 59 },
};

// The time is the second of the day over 86400: 14:30:05 gives 50400 + 1800 + 5 = 52205 seconds.
// Since the comparison is exact, another way of summing, such as adding hour and minute fractions
// one by one, could differ in the last bit and fail.
double Expected(const DateCase& c)
{
    double v = c.y ? plat::EncodeDate(c.y, c.m, c.d) : 0;
    return v + double(c.h * 3600 + c.n * 60 + c.s) / 86400.0;
}

String Mismatch(const String& s, const String& mask)
{
    return u"Date/time string '" + s + u"' does not match mask '" + mask + u"'";
}

} // namespace

TEST(StrToDateTimeMask, ReadsEveryForm)
{
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(plat::StringToUTF8(String(c.text) + u" / " + c.mask));
        EXPECT_EQ(StrToDateTimeMask(c.text, c.mask), Expected(c));
    }
    // A literal day number, counted from 30.12.1899. The table gets its dates from EncodeDate, so
    // a shifted epoch there could go unnoticed without this line.
    EXPECT_EQ(StrToDateTimeMask(u"25.12.2023", u"dd.mm.yyyy"), 45285.0);
}

TEST(StrToDateTimeMask, EmptyOrUnguessableTextGivesZero)
{
    EXPECT_EQ(StrToDateTimeMask(u"", u"dd.mm.yyyy"), 0.0);
    EXPECT_EQ(StrToDateTimeMask(u"", u"cisco"), 0.0);
    // The guess goes by punctuation and length. Lengths 9 and 17 lie between forms that are known
    // (8 and 10, 16 and 18), so no mask is found, and the result is zero instead of an error.
    EXPECT_EQ(StrToDateTimeMask(u"25.12.202", u""), 0.0); // "." third, length 9
    EXPECT_EQ(StrToDateTimeMask(u"25.12.2023 14:30x", u""), 0.0); // "." third, length 17
}

TEST(StrToDateTimeMask, TimeBeforeTheEpochCountsForwardFromMidnight)
{
    // This is day -2, so the value is negative. The test decodes it instead of comparing numbers,
    // which leaves open how the fraction is joined to a negative day.
    plat::TDateTime v = StrToDateTimeMask(u"28.12.1899 06:00", u"");
    int y, m, d, h, n, s, ms;
    plat::DecodeDate(v, y, m, d);
    plat::DecodeTime(v, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991228);
    EXPECT_EQ(h, 6);
}

TEST(StrToDateTimeMask, MismatchNamesTextAndMask)
{
    struct Bad {
        const char16_t* text;
        const char16_t* mask;
        // Differs from the mask passed in only where that is empty: the message then names the
        // guessed mask, as "dd-mmm-yy" for the text "5".
        const char16_t* maskInMessage;
    };
    const Bad kBad[] = {
        { u"x5.12.2023", u"dd.mm.yyyy", u"dd.mm.yyyy" },
        { u"32.01.2023", u"dd.mm.yyyy", u"dd.mm.yyyy" },
        { u"00.01.2023", u"dd.mm.yyyy", u"dd.mm.yyyy" },
        { u"25.13.2023", u"dd.mm.yyyy", u"dd.mm.yyyy" },
        { u"25.-1.2023", u"dd.mm.yyyy", u"dd.mm.yyyy" },
        { u"25.12.20", u"dd.mm.yyyy", u"dd.mm.yyyy" }, // year needs three characters
        { u"25.12.-023", u"dd.mm.yyyy", u"dd.mm.yyyy" },
        { u"05 xyz 2024", u"dd mmm yyyy", u"dd mmm yyyy" },
        { u"05 MAR 2024", u"dd mmm yyyy", u"dd mmm yyyy" }, // later letters must be lower case
        { u"05 марта 2024", u"dd MMM yyyy", u"dd MMM yyyy" }, // English names only
        { u"24:00", u"hh:nn", u"hh:nn" },
        { u"-1:00", u"hh:nn", u"hh:nn" },
        { u"10:60", u"hh:nn", u"hh:nn" },
        { u"10:-5", u"hh:nn", u"hh:nn" },
        { u"10:30: 5", u"hh:nn:ss", u"hh:nn:ss" }, // seconds are not trimmed
        { u"10:30:60", u"hh:nn:ss", u"hh:nn:ss" },
        { u"5", u"", u"dd-mmm-yy" },
        { u"2023-12-25 14:3x:05", u"", u"yyyy-mm-dd hh:nn:ss" },
    };
    for (const Bad& b : kBad) {
        SCOPED_TRACE(plat::StringToUTF8(b.text));
        // The failure line is reached only if the call returns. An exception of another type
        // passes the handler and fails the test as well.
        try {
            StrToDateTimeMask(b.text, b.mask);
            ADD_FAILURE() << "no error";
        } catch (const plat::EConvertError& e) {
            EXPECT_EQ(e.Message(), Mismatch(b.text, b.maskInMessage));
        }
    }
}

TEST(StrToDateTimeMask, ImpossibleCalendarDateRaisesTheDateError)
{
    // Day and month are each in range here, so the text fits its mask and the error arises only
    // when they are joined to a date. A day of 32 or a month of 13 gives the mismatch message
    // instead.
    for (const char16_t* s : { u"31.02.2023", u"29.02.2023", u"31.04.2024" }) {
        try {
            StrToDateTimeMask(s, u"dd.mm.yyyy");
            ADD_FAILURE() << "no error for " << plat::StringToUTF8(s);
        } catch (const plat::EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
        }
    }
    // The counterpart to 29.02.2023: 2024 is a leap year, so the same day and month are accepted.
    EXPECT_EQ(StrToDateTimeMask(u"29.02.2024", u"dd.mm.yyyy"), plat::EncodeDate(2024, 2, 29));
}
