// Routines of shared libraries through the system loader and libffi.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/core/foreign.h"

using namespace plat;

TEST(Foreign, LoadsLibrariesAndCallsTheirRoutines)
{
    // A library that cannot be loaded gives a null pointer, not an exception, and so does an
    // unknown symbol further down.
    EXPECT_EQ(TDynLibrary::Load(u"libqz-no-such-library.so"), nullptr);
    std::unique_ptr<TDynLibrary> m = TDynLibrary::Load(u"libm.so.6");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Symbol(u"no_such_routine"), nullptr);
    void* cosFn = m->Symbol(u"cos");
    ASSERT_NE(cosFn, nullptr);
    TForeignValue r = CallForeign(cosFn, { TForeignValue::Real(TForeignKind::fkDouble, 0.5) }, TForeignKind::fkDouble);
    EXPECT_DOUBLE_EQ(r.D, std::cos(0.5));
    void* ldexpFn = m->Symbol(u"ldexp");
    // Mixes a floating-point and an integer argument in one call. ldexp computes 1.5 * 2^3 = 12,
    // which a double holds exactly, so plain equality is enough.
    r = CallForeign(ldexpFn,
        { TForeignValue::Real(TForeignKind::fkDouble, 1.5), TForeignValue::Int(TForeignKind::fkInt32, 3) },
        TForeignKind::fkDouble);
    EXPECT_EQ(r.D, 12.0);

    std::unique_ptr<TDynLibrary> c = TDynLibrary::Load(u"libc.so.6");
    ASSERT_NE(c, nullptr);
    r = CallForeign(c->Symbol(u"abs"), { TForeignValue::Int(TForeignKind::fkInt32, -7) }, TForeignKind::fkInt32);
    EXPECT_EQ(r.I, 7);
    r = CallForeign(c->Symbol(u"strlen"), { TForeignValue::Pointer("hello") }, TForeignKind::fkInt64);
    EXPECT_EQ(r.I, 5);
    // A default-constructed value is refused as an argument with an exception.
    EXPECT_THROW(CallForeign(c->Symbol(u"abs"), { TForeignValue() }, TForeignKind::fkInt32), EArgumentException);
}
