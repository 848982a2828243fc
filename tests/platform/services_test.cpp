// The small platform services: MulDiv, GUIDs, program resources, the debug
// output.

#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "platform/platform.h"

using namespace plat;

TEST(MulDiv, RoundsHalvesAwayFromZeroThroughA64BitProduct)
{
    struct Case {
        int32_t Number, Numerator, Denominator, Result;
    };
    // The sign comes from all three operands and the rounding goes by magnitude: 10 * 3 / -4 is
    // -7.5 and gives -8. Both failures give -1, which a caller cannot tell from a true -1 such as
    // that of -2 * 1 / 3.
    const Case cases[] = {
        { 10, 3, 4, 8 },     // 7.5
        { -10, 3, 4, -8 },   // -7.5
        { 10, -3, 4, -8 },   //
        { 10, 3, -4, -8 },   // the divisor's sign counts too
        { -10, -3, -4, -8 }, //
        { -10, 3, -4, 8 },   //
        { 1, 1, 3, 0 },      // 0.33
        { 2, 1, 3, 1 },      // 0.67
        { -2, 1, 3, -1 },    //
        { 255, 128, 255, 128 },
        { INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX }, // the product needs 62 bits
        { INT32_MIN, 1, 1, INT32_MIN },
        { INT32_MIN, -1, 2, 1073741824 },
        { 7, 5, 0, -1 },         // division by zero
        { INT32_MAX, 2, 1, -1 }, // the result does not fit
        { INT32_MIN, -1, 1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Number << " * " << c.Numerator << " / " << c.Denominator);
        EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Result);
    }
}

TEST(GUID, RandomVersion4InThePlatformsTextForm)
{
    const TGUID a = CreateGUID();
    const TGUID b = CreateGUID();
    EXPECT_NE(a, b);
    // Upper-case hex in the groups 8-4-4-4-12, version 4, variant bits 10.
    const String text = GUIDToString(a);
    // 32 digits, 4 dashes and 2 braces make 38. A wrong length ends the test here, since the
    // checks below index fixed places.
    ASSERT_EQ(text.size(), 38u);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (i == 0 || i == 37)
            EXPECT_EQ(c, i == 0 ? u'{' : u'}');
        else if (i == 9 || i == 14 || i == 19 || i == 24)
            EXPECT_EQ(c, u'-');
        else
            EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << i;
    }
    // Place 15 is the first digit of the third group, which holds the version. Place 20 opens the
    // fourth group, whose top bits 10 leave only the digits 8, 9, A and B (1000 to 1011).
    EXPECT_EQ(text[15], u'4');
    EXPECT_NE(StringView(u"89AB").find(text[20]), StringView::npos);

    TGUID fixed;
    // The numbers keep their leading zeros, so 0x00EF prints as 00EF. The first two bytes of D4
    // make the fourth group and the other six the last.
    fixed.D1 = 0x0123ABCD;
    fixed.D2 = 0x00EF;
    fixed.D3 = 0x4A01;
    fixed.D4 = { 0x8F, 0x02, 0x00, 0x11, 0x22, 0x33, 0x44, 0xFE };
    EXPECT_EQ(GUIDToString(fixed), u"{0123ABCD-00EF-4A01-8F02-0011223344FE}");
}

TEST(Resources, NamesAndTypesByNumberOrText)
{
    RegisterResource(u"LOGO", 10, { 1, 2, 3 });
    RegisterResource(u"Logo", RT_BITMAP, { 4 });
    RegisterResource(u"LOGO", u"PNG", { 5 });
    struct Case {
        TResourceId Name, Type;
        bool Found;
        std::vector<uint8_t> Bytes;
    };
    const Case cases[] = {
        { u"LOGO", RT_RCDATA, true, { 1, 2, 3 } },
        { u"logo", u"#10", true, { 1, 2, 3 } }, // "#10" is the number 10
        { u"LOGO", RT_BITMAP, true, { 4 } },
        { u"LOGO", u"png", true, { 5 } },
        { u"LOGO", u"10", false, {} }, // the text 10 is a name
        { u"LOGO", 3, false, {} },
        { u"OTHER", RT_BITMAP, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << StringToUTF8(c.Name.Name()) << " type " << c.Type.Number()
                                        << StringToUTF8(c.Type.Name()));
        // The 9 is a marker: a lookup that fails must leave the caller's bytes as they were.
        std::vector<uint8_t> bytes { 9 };
        EXPECT_EQ(LoadResource(c.Name, c.Type, bytes), c.Found);
        EXPECT_EQ(bytes, c.Found ? c.Bytes : std::vector<uint8_t> { 9 });
    }
    RegisterResource(u"LOGO", 10, { 7 }); // replaces
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(LoadResource(u"LOGO", 10, bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t> { 7 });
    // The result tells whether there was an entry to remove, so the second call for the same name
    // and type gives false.
    EXPECT_TRUE(UnregisterResource(u"LOGO", 10));
    EXPECT_FALSE(UnregisterResource(u"LOGO", 10));
    EXPECT_FALSE(LoadResource(u"LOGO", 10, bytes));
}

TEST(DebugOutput, CapturesWholeLinesFromAnyThreadAndRestoresTheSink)
{
    TLogCapture outer;
    {
        TLogCapture inner;
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([i] {
                for (int n = 0; n < 50; ++n)
                    DebugOutput(u"QzAnimationThread: " + IntToStr(i));
            });
        for (std::thread& t : threads)
            t.join();
        const std::vector<String> lines = inner.Lines();
        ASSERT_EQ(lines.size(), 200u);
        int perThread[4] = {};
        for (const String& line : lines) {
            ASSERT_EQ(line.substr(0, 19), u"QzAnimationThread: ");
            // 19 units of prefix and one digit. The size is checked before line[19] is turned into
            // an index into perThread.
            ASSERT_EQ(line.size(), 20u);
            ++perThread[line[19] - u'0'];
        }
        for (int n : perThread)
            EXPECT_EQ(n, 50);
    }
    // The inner capture is gone, so the sink is the outer one again. That it holds this line alone
    // also shows that none of the 200 reached it.
    DebugOutput(u"after");
    EXPECT_EQ(outer.Lines(), std::vector<String> { u"after" });
}
