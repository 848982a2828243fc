#include "qzutils/stackroom.h"
#include "platform/core/sanitizers.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <exception>
#include <new>

// The sanitizers are told of each switch of stacks: ASan keeps its shadow
// of the stacks right, TSan its view of what runs where.
#if defined(PLAT_TSAN)
#include <sanitizer/tsan_interface.h>
#define QZ_TSAN_FIBERS 1
#endif
#if defined(PLAT_ASAN)
#include <sanitizer/common_interface_defs.h>
#define QZ_FIBER_ANNOTATIONS 1
#endif

namespace qz {

namespace {

// The lowest usable address of the stack the thread runs on; null while
// unknown (looked up once per thread).
thread_local const char* tStackLow = nullptr;
thread_local bool tStackLooked = false;

const char* ThreadStackLow()
{
    if (!tStackLooked) {
        tStackLooked = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && size > 0) {
                size_t guard = 0;
                pthread_attr_getguardsize(&attr, &guard);
                tStackLow = static_cast<const char*>(addr) + guard;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return tStackLow;
}

struct TFiber {
    ucontext_t Caller {};
    ucontext_t Callee {};
    const std::function<void()>* Fn = nullptr;
    std::exception_ptr Error;
    void* CallerFakeStack = nullptr;
    const void* CallerBottom = nullptr;
    size_t CallerSize = 0;
    void* CallerTsan = nullptr;
};

// makecontext passes only ints: the fiber being started.
thread_local TFiber* tStarting = nullptr;

void FiberMain()
{
    TFiber& f = *tStarting;
#ifdef QZ_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(nullptr, &f.CallerBottom, &f.CallerSize);
#endif
    try {
        (*f.Fn)();
    } catch (...) {
        f.Error = std::current_exception();
    }
#ifdef QZ_FIBER_ANNOTATIONS
    // This fiber ends here: nothing of it is kept.
    __sanitizer_start_switch_fiber(nullptr, f.CallerBottom, f.CallerSize);
#endif
#ifdef QZ_TSAN_FIBERS
    __tsan_switch_to_fiber(f.CallerTsan, 0);
#endif
    swapcontext(&f.Callee, &f.Caller);
}

} // namespace

bool StackRoomLeft(size_t Bytes)
{
    const char* low = ThreadStackLow();
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    return !low || here < low || size_t(here - low) > Bytes;
}

void CallOnFreshStack(size_t StackBytes, const std::function<void()>& Fn)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = (StackBytes + page - 1) / page * page;
    void* mem = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
        -1, 0);
    if (mem == MAP_FAILED)
        throw std::bad_alloc();
    // Running past the end faults instead of writing over other memory.
    mprotect(mem, page, PROT_NONE);
    char* stack = static_cast<char*>(mem) + page;

    TFiber f;
    f.Fn = &Fn;
    getcontext(&f.Callee);
    f.Callee.uc_stack.ss_sp = stack;
    f.Callee.uc_stack.ss_size = size;
    f.Callee.uc_link = nullptr;
    makecontext(&f.Callee, FiberMain, 0);

    const char* outerLow = ThreadStackLow();
    tStackLow = stack;
    tStarting = &f;
#ifdef QZ_TSAN_FIBERS
    f.CallerTsan = __tsan_get_current_fiber();
    void* fiber = __tsan_create_fiber(0);
    __tsan_switch_to_fiber(fiber, 0);
#endif
#ifdef QZ_FIBER_ANNOTATIONS
    __sanitizer_start_switch_fiber(&f.CallerFakeStack, stack, size);
#endif
    swapcontext(&f.Caller, &f.Callee);
#ifdef QZ_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(f.CallerFakeStack, nullptr, nullptr);
#endif
#ifdef QZ_TSAN_FIBERS
    __tsan_destroy_fiber(fiber);
#endif
    tStackLow = outerLow;
    munmap(mem, size + page);
    if (f.Error)
        std::rethrow_exception(f.Error);
}

} // namespace qz
