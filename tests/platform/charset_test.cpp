/*
 * Checks membership in a character set built at compile time from a range, and in one built at run
 * time from a string and a range.
 */
#include <gtest/gtest.h>

#include "platform/text/charset.h"

using plat::TSysCharSet;

TEST(SysCharSet, MembersAndRanges)
{
    constexpr TSysCharSet digits = TSysCharSet().IncludeRange('0', '9');
    static_assert(digits.Contains(u'5') && !digits.Contains(u'a'));

    TSysCharSet set("\t;\xFF");
    // Both ends belong to the range; 0xFF is a member already.
    set.IncludeRange(0xF0, 0xFF);
    for (char16_t c : { u'\t', u';', char16_t(0xF0), char16_t(0xFF) })
        EXPECT_TRUE(set.Contains(c)) << int(c);
    // Only the low 256 code points can be members, whatever their low byte.
    for (char16_t c : { u' ', char16_t(0xEF), char16_t(0x100), char16_t(0x13B), char16_t(0xFF09), char16_t(0) })
        EXPECT_FALSE(set.Contains(c)) << int(c);
}
