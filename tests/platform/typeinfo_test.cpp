#include <gtest/gtest.h>

#include "platform/core/cpu.h"
#include "platform/core/exceptions.h"
#include "platform/typeinfo/typeinfo.h"

using namespace plat;

namespace {
enum class TPenStyle { qpsSolid, qpsDash, qpsDot };
enum TOther { oA };
} // namespace

TEST(TypeInfo, EnumerationNames)
{
    const TEnumTypeInfo& info = RegisterEnumType<TPenStyle>(u"TPenStyle", { u"qpsSolid", u"qpsDash", u"qpsDot" });
    EXPECT_EQ(EnumTypeInfo<TPenStyle>(), &info);
    EXPECT_EQ(FindEnumTypeByName(u"TPenStyle"), &info);
    EXPECT_EQ(FindEnumTypeByName(u"TNone"), nullptr);
    EXPECT_EQ(info.Name(), u"TPenStyle");
    EXPECT_EQ(info.Count(), 3);
    EXPECT_EQ(info.ValueName(int(TPenStyle::qpsDot)), u"qpsDot");
    EXPECT_EQ(info.ValueName(3), u"");
    EXPECT_EQ(info.ValueName(-1), u"");
    EXPECT_EQ(info.ValueOf(u"QPSDASH"), 1);
    EXPECT_EQ(info.ValueOf(u"qpsDashed"), -1);

    // One description per type and per name; value names must differ.
    EXPECT_THROW(RegisterEnumType<TPenStyle>(u"TPenStyle2", { u"a" }), EArgumentException);
    EXPECT_THROW(RegisterEnumType<TOther>(u"TPenStyle", { u"a" }), EArgumentException);
    EXPECT_THROW(RegisterEnumType<TOther>(u"TOther", { u"oA", u"OA" }), EArgumentException);
    EXPECT_EQ(EnumTypeInfo<TOther>(), nullptr);
    RegisterEnumType<TOther>(u"TOther", { u"oA" });
    EXPECT_NE(EnumTypeInfo<TOther>(), nullptr);
}

// Names alike in length and in the characters the index hashes share one
// chain of slots: each is still found by its own text, and a name alike in
// all those characters is not.
TEST(TypeInfo, EnumerationNamesThatCollide)
{
    std::vector<String> names;
    for (char16_t c = u'a'; c <= u'p'; ++c)
        names.push_back(String(1, c) + u"bZz");
    const TEnumTypeInfo info(u"TAlike", names);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(info.ValueOf(names[i]), int(i)) << StringToUTF8(names[i]);
        EXPECT_EQ(info.ValueOf(LowerCaseASCII(names[i])), int(i));
    }
    EXPECT_EQ(info.ValueOf(u"qbzz"), -1);
    EXPECT_EQ(info.ValueOf(u"abz"), -1);
    EXPECT_EQ(info.ValueOf(u""), -1);
}

TEST(CPU, FeaturesAreConsistent)
{
    const TCPUFeatures& f = CPUFeatures();
#if defined(__x86_64__)
    EXPECT_TRUE(f.SSE2); // part of the 64-bit instruction set
#endif
    if (f.AVX2) {
        EXPECT_TRUE(f.SSE42);
    }
    EXPECT_EQ(&f, &CPUFeatures());
}
