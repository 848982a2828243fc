// Handles of cache entries: null once the entry is destroyed or retired,
// however its slot is used again.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/cacheentry.h"
#include "platform/core/object.h"

namespace {

struct TEntry : plat::TObject, plat::TCacheEntry {
    int Value = 7;
};

TEST(CacheEntry, AHandleReadsNullOnceItsEntryIsDestroyed)
{
    auto entry = std::make_unique<TEntry>();
    const plat::TEntryRef<TEntry> ref(entry.get());
    // Held as the cache's base class, as a style holds an image it does
    // not know the class of.
    const plat::TEntryRef<plat::TObject> base(entry.get());
    const plat::TEntryRef<plat::TObject> converted(ref);
    EXPECT_EQ(ref.Get(), entry.get());
    EXPECT_EQ(ref->Value, 7);
    EXPECT_EQ(base.Get(), entry.get());
    EXPECT_EQ(converted.Get(), entry.get());
    EXPECT_FALSE(ref.Gone());
    entry.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(base.Get(), nullptr);
    EXPECT_EQ(converted.Get(), nullptr);
    EXPECT_TRUE(ref.Gone());
    EXPECT_FALSE(bool(ref));
}

TEST(CacheEntry, ASlotUsedAgainDoesNotReviveOldHandles)
{
    std::vector<plat::TEntryRef<TEntry>> stale;
    for (int i = 0; i < 100; ++i) {
        TEntry entry;
        stale.push_back(&entry);
    }
    // The new entries take the freed slots.
    std::vector<std::unique_ptr<TEntry>> live;
    for (int i = 0; i < 100; ++i)
        live.push_back(std::make_unique<TEntry>());
    for (const auto& ref : stale)
        EXPECT_EQ(ref.Get(), nullptr);
    for (const auto& entry : live)
        EXPECT_EQ(plat::TEntryRef<TEntry>(entry.get()).Get(), entry.get());
}

TEST(CacheEntry, RetiringKeepsTheEntryButEndsItsHandles)
{
    TEntry entry;
    const plat::TEntryRef<TEntry> before(&entry);
    entry.Retire();
    EXPECT_EQ(before.Get(), nullptr);
    EXPECT_EQ(entry.Value, 7);
    const plat::TEntryRef<TEntry> after(&entry);
    EXPECT_EQ(after.Get(), &entry);
}

TEST(CacheEntry, ACopyIsAnotherEntry)
{
    auto entry = std::make_unique<TEntry>();
    TEntry copy(*entry);
    const plat::TEntryRef<TEntry> ref(&copy);
    entry.reset();
    EXPECT_EQ(ref.Get(), &copy);
}

TEST(CacheEntry, NoEntryReadsNull)
{
    const plat::TEntryRef<TEntry> none, null(nullptr);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(null.Get(), nullptr);
    EXPECT_FALSE(none.Gone());
}

} // namespace
