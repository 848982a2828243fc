#pragma once
// Which sanitizer the build runs under: gcc names each by a macro of its
// own, clang only answers __has_feature. PLAT_ASAN and PLAT_TSAN are
// defined (as 1) under AddressSanitizer and ThreadSanitizer with either.

#if defined(__SANITIZE_ADDRESS__)
#define PLAT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAT_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define PLAT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLAT_TSAN 1
#endif
#endif
