// The code that tells a sanitizer of its pools and stack switches is
// compiled in exactly when the sanitizer's run-time is: a compiler whose
// way of naming the sanitizer the header does not know (clang names none
// by a macro) would leave pooled memory unchecked and fresh stacks unknown.

#include <gtest/gtest.h>

#include "platform/core/sanitizers.h"

// Defined by the sanitizers' run-times only.
extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

namespace {

TEST(Sanitizers, TheHeaderNamesTheSanitizerThatRuns)
{
#if defined(PLAT_ASAN)
    const bool asan = true;
#else
    const bool asan = false;
#endif
#if defined(PLAT_TSAN)
    const bool tsan = true;
#else
    const bool tsan = false;
#endif
    EXPECT_EQ(asan, &__asan_init != nullptr);
    EXPECT_EQ(tsan, &__tsan_init != nullptr);
}

} // namespace
