#include <gtest/gtest.h>

#include "htmlpars/htmlpars.h"

using namespace qz;

TEST(CharProps, BidiClass)
{
    using B = TQzTextRunBidi;
    struct Case {
        char16_t c;
        B cls;
    };
    const Case cases[] = {
        { 0x0000, B::bdNeutral },
        { u' ', B::bdNeutral },
        { u'-', B::bdNeutral },
        { u'/', B::bdNeutral },
        { u'0', B::bdWeakLRT },
        { u'5', B::bdWeakLRT },
        { u'9', B::bdWeakLRT },
        { u':', B::bdNeutral },
        { u'@', B::bdNeutral },
        { u'A', B::bdLTR },
        { u'Z', B::bdLTR },
        { u'[', B::bdNeutral },
        { u'`', B::bdNeutral },
        { u'a', B::bdLTR },
        { u'z', B::bdLTR },
        { u'{', B::bdNeutral },
        { u'~', B::bdNeutral },
        { 0x007F, B::bdLTR },
        { 0x00E9, B::bdLTR },
        { 0x058F, B::bdLTR },
        { 0x0590, B::bdRTL },
        { 0x05D0, B::bdRTL },
        { 0x05FF, B::bdRTL },
        { 0x0627, B::bdRTL },
        { 0x0700, B::bdLTR },
        { 0x0750, B::bdRTL },
        { 0x077F, B::bdRTL },
        { 0x0780, B::bdLTR },
        { 0x08A0, B::bdRTL },
        { 0x08FF, B::bdRTL },
        { 0x2000, B::bdLTR },
        { 0x2001, B::bdNeutral },
        { 0x4E2D, B::bdNeutral },
        { 0xFB1C, B::bdNeutral },
        { 0xFB1D, B::bdRTL },
        { 0xFB4F, B::bdRTL },
        { 0xFB50, B::bdRTL },
        { 0xFDFF, B::bdRTL },
        { 0xFE00, B::bdNeutral },
        { 0xFE70, B::bdRTL },
        { 0xFE8D, B::bdRTL },
        { 0xFEFF, B::bdRTL },
        { 0xFF21, B::bdNeutral },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCharBidiClass(c.c), c.cls) << std::hex << int(c.c);
}

TEST(CharProps, ArabicCombiningMarks)
{
    for (char16_t c = 0x0640; c <= 0x0660; ++c)
        EXPECT_EQ(IsArabicCombiningMark(c), c >= 0x064B && c <= 0x0653) << std::hex << int(c);
}

TEST(CharProps, StringRecordCarriesItsHash)
{
    const TQzStringRec r(u"table");
    EXPECT_EQ(r.Value, u"table");
    EXPECT_EQ(r.Hash, RSHash(u"table"));
    EXPECT_NE(r.Hash, TQzStringRec(u"Table").Hash);
}
