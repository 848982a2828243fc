#include "platform/core/cpu.h"

namespace plat {

namespace {

TCPUFeatures Detect()
{
    TCPUFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    f.SSE2 = __builtin_cpu_supports("sse2");
    f.SSE42 = __builtin_cpu_supports("sse4.2");
    f.AVX2 = __builtin_cpu_supports("avx2");
#endif
    return f;
}

} // namespace

const TCPUFeatures& CPUFeatures()
{
    // Built on first use, so that start-up code of other units sees it filled.
    static const TCPUFeatures features = Detect();
    return features;
}

} // namespace plat
