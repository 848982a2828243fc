// Random inserts, replacements and removals checked against
// std::unordered_map, with the slot encoding verified after every step.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <unordered_map>

#include "items.h"
#include "qzdictionary/qzdictionary.h"

using namespace qz;
using plat::String;
using qztest::TItem;
using qztest::TRec;

namespace {

// With only 300 possible string keys, this many steps make replacements and removals of present
// keys frequent.
constexpr int kSteps = 4000;

// Ids that collide in small tables and crowd the slots just below each
// multiple of 256, so that runs wrap past the last slot.
int32_t RandomId(std::mt19937& rng)
{
    // The first two cases give -20 to 99, dense enough to repeat often. The next two give 256 * m
    // - 1 - r with m from -3 to 4 and r from 0 to 5: for m = 1 in a table of 256 slots, id 255 has
    // home 0 and id 250 has home 251. The conversion to int32_t comes before the subtraction so
    // that negative values work.
    switch (rng() % 5) {
    case 0:
    case 1: return int32_t(rng() % 120) - 20;
    case 2:
    case 3: return 256 * (int32_t(rng() % 8) - 3) - 1 - int32_t(rng() % 6);
    default: {
        // The home is derived from id + 1, which for INT32_MAX passes the signed range and for -1
        // is slot 0. A quarter of this case picks such an id, the rest are arbitrary 32-bit
        // values.
        const int32_t extremes[] = { INT32_MIN, INT32_MAX, INT32_MIN + 1, -1 };
        return rng() % 4 == 0 ? extremes[rng() % 4] : int32_t(rng());
    }
    }
}

// The same n gives the same key each time, so keys recur. Zero stands for the empty key, and
// multiples of 7 get a character outside ASCII.
String RandomKey(std::mt19937& rng)
{
    const unsigned n = rng() % 300;
    if (n == 0)
        return String();
    return plat::U("k") + plat::IntToStr(n) + (n % 7 == 0 ? String(u"\u00E9") : String());
}

// Few distinct values, all with homes near the top of the table.
int32_t CrowdingHash(const char16_t* p, int len)
{
    // The empty text has no last character to read, so 0 is used. The result lies between -24 and
    // -1: for k5 it is -1 - (2 * 3 + 53) % 24 = -12, whose home in 256 slots is 245.
    const int last = len ? p[len - 1] : 0;
    return -1 - (len * 3 + last) % 24;
}

// Owned objects: every one created is either in the table or already freed.
class TPool {
public:
    // Items alive before the pool existed are counted once here and left out of the later
    // comparisons.
    explicit TPool(bool dictionaryOwns)
        : FDictionaryOwns(dictionaryOwns)
        , FBaseline(TItem::Live().size())
    {
    }
    TItem* Make(const String& name, int id)
    {
        if (FDictionaryOwns)
            return new TItem(name, id);
        // When the table borrows, the pool keeps each item until its own end. The pointers in
        // table and model thus stay valid after a removal, and no address is reused during the
        // run.
        FKept.push_back(std::make_unique<TItem>(name, id));
        return FKept.back().get();
    }
    // An object the table handed back or refused.
    void Return(TItem* item)
    {
        if (FDictionaryOwns)
            delete item;
    }
    // Checks for leaks and early frees in owning mode only. In borrowing mode the pool holds
    // removed items as well, so the live count says nothing about the table.
    void ExpectLive(size_t inTable)
    {
        if (FDictionaryOwns) {
            EXPECT_EQ(TItem::Live().size(), FBaseline + inTable);
        }
    }

private:
    bool FDictionaryOwns;
    size_t FBaseline;
    std::vector<std::unique_ptr<TItem>> FKept;
};

template <class Map> std::set<const void*> Values(const Map& model)
{
    std::set<const void*> v;
    for (const auto& [k, item] : model)
        v.insert(item);
    return v;
}

// The string table is passed here too. Collecting into a set drops the slot order, which the model
// cannot predict; a doubled entry is left for the count check to notice.
std::set<const void*> Enumerated(const TQzIdObjectDictionary& d)
{
    std::set<const void*> v;
    int index = 0;
    while (plat::TObject* o = d.GetNext(index))
        v.insert(o);
    return v;
}

// The id table: adding a present id is refused.
struct TIdTable {
    using Key = int32_t;
    TQzIdObjectDictionary D;
    // The hash function is accepted and ignored so that both table wrappers can be built by the
    // same template.
    TIdTable(int capacity, bool owns, TQzStringHashFunc)
        : D(capacity, owns)
    {
    }
    static Key RandomKey(std::mt19937& rng) { return RandomId(rng); }
    // Returns the object stored under the key afterwards.
    TItem* Add(Key id, TItem* old, TPool& pool, unsigned)
    {
        TItem* item = pool.Make(String(), id);
        const int slot = D.AddId(id, item);
        if (old) {
            // A refusal returns the complement of the slot that already holds the id, so ~slot
            // leads to the old object. The new item was not taken over and goes back to the pool,
            // which deletes it in owning mode.
            EXPECT_LT(slot, 0);
            EXPECT_EQ(D.Value(~slot), old);
            pool.Return(item);
            return old;
        }
        EXPECT_GE(slot, 0);
        EXPECT_EQ(D.Slots()[slot].Id, id);
        return item;
    }
    void Delete(Key id) { D.DeleteId(id); }
    TItem* Extract(Key id) { return static_cast<TItem*>(D.ExtractId(id)); }
    bool Find(Key id, TItem*& item) const
    {
        const int slot = D.FindId(id);
        if (slot >= 0)
            item = static_cast<TItem*>(D.Value(slot));
        return slot >= 0;
    }
};

// The string table: adding a present key replaces the object.
struct TStringTable {
    using Key = String;
    qztest::TItemDictionary D;
    TStringTable(int capacity, bool owns, TQzStringHashFunc hash)
        : D(capacity, owns, hash)
    {
    }
    // The leading :: is needed, since the plain name would find this member and recurse.
    static Key RandomKey(std::mt19937& rng) { return ::RandomKey(rng); }
    TItem* Add(const Key& key, TItem* old, TPool& pool, unsigned op)
    {
        // The new item is made while old is still alive, so it cannot get the same address, and
        // the IsLive check on old below stays meaningful.
        TItem* item = pool.Make(key, 0);
        // Odd op values let the table take the key from the item's FName, even ones pass it
        // separately; both must end in the same state.
        if (op % 2)
            D.AddObject(item);
        else
            D.Add(key, item);
        if (old) {
            EXPECT_NE(TItem::IsLive(old), D.OwnsObjects()) << "replaced object";
        }
        return item;
    }
    void Delete(const Key& key) { D.Delete(key); }
    TItem* Extract(const Key& key) { return D.Extract(key); }
    bool Find(const Key& key, TItem*& item) const
    {
        const bool found = D.TryGetValue(key, item);
        // The same key given as characters inside a longer text.
        const String padded = u"<" + key + u">";
        // The key is followed by another character instead of a terminator, so a lookup that
        // ignored the length would fail here. An empty key becomes a length of 0.
        EXPECT_EQ(D.FindKeyP(D.Hash(key), padded.data() + 1, int(key.size())) >= 0, found);
        return found;
    }
};

// Applies each random operation to the table and to a plain map and compares them after every
// step. Out of 100 operations, on average 45 add, 25 delete, 15 extract, 14 look up and 1 clears.
template <class Table> void RunObjectTable(bool owns, TQzStringHashFunc hash, unsigned seed)
{
    SCOPED_TRACE(testing::Message() << "owns " << owns << ", seed " << seed);
    std::mt19937 rng(seed);
    TPool pool(owns);
    std::unordered_map<typename Table::Key, TItem*> model;
    {
        Table t(int(rng() % 10), owns, hash);
        for (int step = 0; step < kSteps; ++step) {
            const auto key = Table::RandomKey(rng);
            const auto it = model.find(key);
            // The old object is read out before the operation, because adding to the model can
            // invalidate the iterator.
            TItem* const old = it != model.end() ? it->second : nullptr;
            const unsigned op = rng() % 100;
            if (op < 45) {
                model[key] = t.Add(key, old, pool, op);
            } else if (op < 70) {
                t.Delete(key);
                if (old) {
                    EXPECT_NE(TItem::IsLive(old), owns);
                    model.erase(it);
                }
            } else if (op < 85) {
                TItem* got = t.Extract(key);
                EXPECT_EQ(got, old);
                if (old) {
                    model.erase(it);
                    pool.Return(got);
                }
            } else if (op < 99) {
                TItem* got = nullptr;
                ASSERT_EQ(t.Find(key, got), old != nullptr);
                EXPECT_EQ(got, old);
            } else {
                // The random capacity makes the table restart at different sizes, so that the
                // following steps pass through growth again.
                t.D.Clear(int(rng() % 50));
                model.clear();
            }
            ASSERT_EQ(t.D.Count(), int(model.size()));
            qztest::ExpectConsistent(t.D);
            // A failed ASSERT inside ExpectConsistent leaves only that function, so the run has to
            // be stopped here.
            if (testing::Test::HasFatalFailure())
                return;
            pool.ExpectLive(model.size());
        }
        for (const auto& [key, item] : model) {
            TItem* got = nullptr;
            ASSERT_TRUE(t.Find(key, got));
            EXPECT_EQ(got, item);
        }
        // The lookups above show that nothing is missing; comparing the sets also shows that
        // enumeration yields nothing the model lacks.
        EXPECT_EQ(Enumerated(t.D), Values(model));
    }
    // The inner block has ended and destroyed the table, so an owning one must have freed all its
    // remaining objects by now.
    pool.ExpectLive(0);
}

} // namespace

TEST(DictionaryModel, IdObjectTables)
{
    for (unsigned seed : { 1u, 2u, 3u }) {
        RunObjectTable<TIdTable>(true, nullptr, seed);
        RunObjectTable<TIdTable>(false, nullptr, seed);
    }
}

TEST(DictionaryModel, StringObjectTables)
{
    for (unsigned seed : { 1u, 2u }) {
        // A null function selects the default hash, which spreads the keys; the other forces long
        // runs of colliding ones. The explicit type gives both list elements the same type, which
        // the loop needs.
        for (TQzStringHashFunc hash : { TQzStringHashFunc(nullptr), &CrowdingHash }) {
            RunObjectTable<TStringTable>(true, hash, seed);
            RunObjectTable<TStringTable>(false, hash, seed);
        }
    }
}

TEST(DictionaryModel, PointerTables)
{
    std::mt19937 rng(7);
    // Both tables and both maps keep pointers to these records, and byName reads its keys from
    // them. A deque leaves existing elements in place when it grows at the end, where a vector
    // would move them.
    std::deque<TRec> recs;
    std::unordered_map<int32_t, void*> ids;
    std::unordered_map<String, TRec*> names;
    TQzIdPointerDictionary byId(0);
    qztest::TRecDictionary byName(0, &CrowdingHash);
    for (int step = 0; step < kSteps; ++step) {
        const int32_t id = RandomId(rng);
        TRec& rec = recs.emplace_back(TRec { RandomKey(rng), step });
        if (rng() % 200 == 0) {
            // Only the id table is cleared now and then; the name table keeps growing up to its
            // 300 possible keys.
            byId.Clear(int(rng() % 20));
            ids.clear();
        }
        // Adding replaces the pointer of a present id or key.
        const int slot = byId.AddId(id, &rec);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(byId.Slots()[slot].Id, id);
        ids[id] = &rec;
        const int nameSlot = byName.Add(&rec);
        EXPECT_EQ(byName.Value(nameSlot), &rec);
        names[rec.Name] = &rec;

        const int32_t probe = RandomId(rng);
        const int found = byId.FindId(probe);
        const auto it = ids.find(probe);
        // Presence is asserted before the value is read, since a negative result is not a slot.
        ASSERT_EQ(found >= 0, it != ids.end());
        if (found >= 0) {
            EXPECT_EQ(byId.Value(found), it->second);
        }
        const String key = RandomKey(rng);
        TRec* got = nullptr;
        const auto nt = names.find(key);
        ASSERT_EQ(byName.TryGetValue(key, got), nt != names.end());
        if (got) {
            EXPECT_EQ(got, nt->second);
        }

        ASSERT_EQ(byId.Count(), int(ids.size()));
        ASSERT_EQ(byName.Count(), int(names.size()));
        qztest::ExpectConsistent(byId);
        qztest::ExpectConsistent(byName);
        if (HasFatalFailure())
            return;
    }
    for (const auto& [id, p] : ids)
        EXPECT_EQ(byId.Value(byId.FindId(id)), p);
    for (const auto& [name, p] : names) {
        TRec* got = nullptr;
        EXPECT_TRUE(byName.TryGetValueP(name.data(), int(name.size()), got));
        EXPECT_EQ(got, p);
    }
}
