/*
 * Checks that TDateTime, a day count whose fraction is the time of day, survives encoding,
 * decoding, printing and parsing. The numeric tests pin known serials and decode values back; the
 * text tests do the same through strings. Bad input is tried through both the throwing calls and
 * the Try forms.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"

using namespace plat;

TEST(DateTime, SerialDays)
{
    // Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2023, 12, 25), 45285.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(DateTime, DecodeRoundTrip)
{
    // Leap centuries (1600, 2000) sit beside common ones (1900, 2100), so the last day of February
    // varies between 28 and 29.
    for (int y : { 1, 1600, 1899, 1900, 2000, 2023, 2100, 9999 })
        for (int m = 1; m <= 12; ++m)
            for (int d : { 1, 15, DaysInMonth(y, m) }) {
                int yy, mm, dd;
                DecodeDate(EncodeDate(y, m, d), yy, mm, dd);
                ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d);
            }
    int h, n, s, ms;
    DecodeTime(EncodeDate(2023, 12, 25) + EncodeTime(13, 45, 7, 250), h, n, s, ms);
    // Packed as hnnsszzz: 130000000 + 4500000 + 7000 + 250.
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134507250);
    // Before the epoch the fraction still counts forward from midnight.
    int y, m, d;
    // Day -1 is 29 December 1899, and the .25 is 06:00 on that day.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 12, 25)), 2); // a Monday
}

TEST(DateTimeText, DefaultFormatsWriteAndRead)
{
    const TDateTime day = EncodeDate(2024, 3, 5);
    EXPECT_EQ(StringToUTF8(DateToStr(day)), "2024-03-05");
    // The 600 ms are dropped, not rounded up to 08.
    EXPECT_EQ(StringToUTF8(TimeToStr(EncodeTime(9, 5, 7, 600))), "09:05:07");
    EXPECT_EQ(StrToDate(u" 2024-3-5 "), day);
    EXPECT_DOUBLE_EQ(StrToTime(u"10:30"), EncodeTime(10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime(u"23:59:59"), EncodeTime(23, 59, 59, 0));
}

TEST(DateTimeText, TextThatIsNoDateOrTimeIsRefused)
{
    struct Case {
        const char16_t* Text;
        bool IsTime;
    };
    for (Case c : std::initializer_list<Case> { { u"", false }, { u"2024-02-30", false }, { u"2024/03/05", false },
             { u"2024-03", false }, { u"2024-03-05x", false }, { u"10", true }, { u"24:00", true },
             { u"10:60", true }, { u"1:2:3:4", true }, { u"ab:cd", true } }) {
        // 42 is a marker: a refused text must leave the caller's value untouched.
        TDateTime v = 42;
        bool ok = c.IsTime ? TryStrToTime(c.Text, v) : TryStrToDate(c.Text, v);
        EXPECT_FALSE(ok) << StringToUTF8(c.Text);
        EXPECT_EQ(v, 42) << StringToUTF8(c.Text);
    }
    try {
        StrToDate(u"tomorrow");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(StringToUTF8(e.Message()), "'tomorrow' is not a valid date");
    }
    EXPECT_THROW(StrToTime(u"noon"), EConvertError);
}
