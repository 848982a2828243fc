#include "htmldraw/element/elementregistry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <type_traits>

#include "htmldraw/element/element.h"
#include "htmldraw/element/pagebreakelement.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/hosted/controlelement.h"
#include "htmldraw/hosted/detailselement.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmlpars/tree/elementclasses.h"

namespace qz {

namespace {

struct TRegistry {
    std::shared_mutex Lock;
    std::unique_ptr<TElementClasses> Classes;
    // Counts the changes of Classes (under the exclusive lock), so that an
    // answer kept from before a change is known stale.
    std::atomic<uint64_t> Generation { 1 };
};

// The answers this thread got lately, by tag. A tree builder asks for the
// class of every node it makes, of a few tags over and over; a kept answer
// spares the shared lock and the dictionary's hashing of the tag. Only
// short tags are kept, in place: the table has nothing to free, so that a
// question asked while the thread's objects are being destroyed (at the
// process's end) finds it still whole.
struct TKeptClass {
    static constexpr size_t kLongest = 14;
    char16_t Tag[kLongest] {};
    uint8_t Length = 0;
    TQzNodeClass Class = nullptr;
    uint64_t Generation = 0; // 0: nothing kept

    bool Holds(plat::StringView T) const { return T.size() == Length && std::equal(T.begin(), T.end(), Tag); }
    void Keep(plat::StringView T, TQzNodeClass C, uint64_t G)
    {
        if (T.size() > kLongest)
            return;
        std::copy(T.begin(), T.end(), Tag);
        Length = uint8_t(T.size());
        Class = C;
        Generation = G;
    }
};
static_assert(std::is_trivially_destructible_v<TKeptClass>);
constexpr size_t kKeptClasses = 64; // a power of two
thread_local std::array<TKeptClass, kKeptClasses> tKeptClasses;

size_t KeptSlot(plat::StringView Tag)
{
    const size_t n = Tag.size();
    return n == 0 ? 0 : (n * 7 + Tag[0] * 3 + Tag[n - 1]) & (kKeptClasses - 1);
}

void Changed(TRegistry& R)
{
    R.Generation.fetch_add(1, std::memory_order_release);
}

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

// Under the registry's exclusive lock.
void MakeDefaults(TRegistry& R)
{
    R.Classes = std::make_unique<TElementClasses>();
    R.Classes->BaseClass = ElementClassOf<TElement>();
    R.Classes->RegisterElementClass(u"", ElementClassOf<TTextElement>());
    R.Classes->RegisterElementClass(u"br", ElementClassOf<TTextElement>());
    R.Classes->RegisterElementClass(u"*", ElementClassOf<TElement>());
    R.Classes->RegisterElementClass(u"img", ElementClassOf<TImageElement>());
    R.Classes->RegisterElementClass(u"iframe", ElementClassOf<TIFrameElement>());
    R.Classes->RegisterElementClass(u"doc-section", ElementClassOf<TPageBreakElement>());
    R.Classes->RegisterElementClass(u"control", ElementClassOf<TControlElement>());
    R.Classes->RegisterElementClass(u"details", ElementClassOf<TDetailsElement>());
}

} // namespace

void RegisterDefaultElementClasses()
{
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    if (!r.Classes)
        MakeDefaults(r);
}

void RegisterElementClass(plat::StringView Tag, TQzNodeClass ElementClass)
{
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    if (!r.Classes)
        MakeDefaults(r);
    r.Classes->RegisterElementClass(Tag, ElementClass);
    Changed(r);
}

void UnregisterElementClass(plat::StringView Tag)
{
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    if (r.Classes && !Tag.empty() && Tag != u"*") {
        r.Classes->Delete(plat::LowerCaseASCII(Tag));
        Changed(r);
    }
}

TQzNodeClass GetElementClass(plat::StringView Tag)
{
    TRegistry& r = Registry();
    TKeptClass& kept = tKeptClasses[KeptSlot(Tag)];
    // Read before the look-up: a change after it makes the answer stale.
    const uint64_t generation = r.Generation.load(std::memory_order_acquire);
    if (kept.Generation == generation && kept.Holds(Tag))
        return kept.Class;
    TQzNodeClass cls;
    {
        std::shared_lock lock(r.Lock);
        if (!r.Classes) {
            lock.unlock();
            RegisterDefaultElementClasses();
            lock.lock();
        }
        cls = r.Classes->GetElementClass(Tag);
    }
    kept.Keep(Tag, cls, generation);
    return cls;
}

void FreeElementClasses()
{
    TRegistry& r = Registry();
    std::unique_lock lock(r.Lock);
    r.Classes.reset();
    Changed(r);
}

} // namespace qz
