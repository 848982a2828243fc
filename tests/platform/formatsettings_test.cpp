/*
 * Checks how date, time and number pictures are turned into text under three sources of settings:
 * the built-in defaults, a process-wide record and records built from system locales. Formatting
 * calls take a settings record as last argument or, without one, follow the process-wide record.
 * That record is shared state, so a test that replaces it has to put the defaults back.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/text/formatsettings.h"

using namespace plat;

namespace {

TEST(FormatSettings, DateTimePictures)
{
    // Single-digit day, month, minute and second expose zero padding, and hour 14 separates the
    // 24-hour from the 12-hour clock.
    const TDateTime v = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    struct TCase {
        const char16_t* Picture;
        const char16_t* Expected;
    };
    // The meaning of mm depends on its place: after hh it is minutes (14:07), elsewhere the month
    // (03). A slash prints the date separator, here a dash, and quoted text is copied unchanged,
    // so "yyyy" in quotes stays as letters.
    const TCase cases[] = {
        { u"yyyy-mm-dd hh:nn:ss", u"2024-03-05 14:07:09" },
        { u"d.m.yy h:n:s", u"5.3.24 14:7:9" },
        { u"dd mmm yyyy, dddd", u"05 Mar 2024, Tuesday" },
        { u"ddd mmmm", u"Tue March" },
        { u"hh:mm", u"14:07" },
        { u"h:nn am/pm", u"2:07 pm" },
        { u"h:nn AM/PM", u"2:07 PM" },
        { u"h a/p", u"2 p" },
        { u"hh:nn ampm", u"02:07 PM" },
        { u"zzz", u"045" },
        { u"c", u"2024-03-05 14:07:09" },
        { u"ddddd|dddddd", u"2024-03-05|Tuesday, March 5, 2024" },
        { u"t|tt", u"14:07|14:07:09" },
        { u"dd/mm 'at' hh:nn", u"05-03 at 14:07" },
        { u"\"yyyy\" yyyy", u"yyyy 2024" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatDateTime(c.Picture, v, DefaultFormatSettings()), c.Expected) << StringToUTF8(c.Picture);
}

TEST(FormatSettings, ProcessRecordAndNumbers)
{
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u' ';
    s.DateSeparator = u'.';
    s.ShortMonthNames[0] = u"Jan.";
    SetFormatSettings(s);
    const auto held = FormatSettings();
    // Comma and point in the picture are only placeholders; the printed characters come from the
    // process record.
    EXPECT_EQ(FormatFloat(u"#,##0.00", 1234567.891), u"1 234 567,89");
    EXPECT_EQ(FormatDateTime(u"dd/mmm", EncodeDate(2024, 1, 2)), u"02.Jan.");
    // Restores the shared record for later tests. The checks above are EXPECT, so a mismatch there
    // still reaches this line.
    SetFormatSettings(DefaultFormatSettings());
    // A reader keeps the record it got.
    EXPECT_EQ(held->DecimalSeparator, u',');
    EXPECT_EQ(FormatFloat(u"#,##0.00", 1234567.891), u"1,234,567.89");
}

TEST(FormatSettings, FromSystemLocales)
{
    const TFormatSettings c = FormatSettingsForLocale("C.UTF-8");
    EXPECT_EQ(c.DecimalSeparator, u'.');
    EXPECT_EQ(c.LongMonthNames[0], u"January");
    EXPECT_EQ(FormatDateTime(c.ShortDateFormat, EncodeDate(2024, 1, 31), c), u"01/31/24");
    EXPECT_THROW(FormatSettingsForLocale("xx_NOWHERE.UTF-8"), EConvertError);
    // The German locale may not be installed; the conversion error then skips the test instead of
    // failing it.
    try {
        const TFormatSettings de = FormatSettingsForLocale("de_DE.UTF-8");
        EXPECT_EQ(de.DecimalSeparator, u',');
        EXPECT_EQ(de.ThousandSeparator, u'.');
        EXPECT_EQ(de.LongMonthNames[2], u"M\u00e4rz");
        EXPECT_EQ(FormatDateTime(de.ShortDateFormat, EncodeDate(2024, 1, 31), de), u"31.01.2024");
    } catch (const EConvertError&) {
        GTEST_SKIP() << "de_DE.UTF-8 is not generated on this machine";
    }
}

} // namespace
