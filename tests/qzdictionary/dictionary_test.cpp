/*
 * Pins down exact table behaviour: sizes and growth limits, the slot an entry lands in, who frees
 * an object, and fixed string hash values. The slot tests rest on one encoding: an entry with id
 * or hash h has its home at (h + 1) & (Size - 1), and colliding entries follow in home order,
 * wrapping past the last slot. A lookup returns the slot, or the complement of the slot where the
 * key would go, so a negative result means absent. The ownership tests read TItem's process-wide
 * registry, so a test that leaves items alive would disturb later ones.
 */
#include <gtest/gtest.h>

#include <memory>

#include "items.h"
#include "platform/core/exceptions.h"
#include "qzdictionary/qzdictionary.h"

using namespace qz;
using plat::String;
using qztest::TItem;

namespace {

// With hash 5 for each text, a table of 8 slots gives all keys the home (5 + 1) & 7 = 6, so that
// only comparing the texts can tell them apart.
int32_t ConstantHash(const char16_t*, int)
{
    return 5;
}

// An absent id yields its negative result instead of being skipped, so the slots line up with the
// ids one to one.
std::vector<int> SlotsOf(const TQzIdPointerDictionary& d, std::initializer_list<int32_t> ids)
{
    std::vector<int> slots;
    for (int32_t id : ids)
        slots.push_back(d.FindId(id));
    return slots;
}

} // namespace

TEST(DictionarySize, ForCapacityAndCount)
{
    struct Case {
        int capacity, count, size;
    };
    // Capacity must lie strictly below the growth limit of 3/4 of the size: 3 needs 8 slots
    // because 4 slots have the limit 3. The denser rule follows count, not capacity: capacity
    // 100001 gets 262144 slots since 3/4 of 131072 is only 98304, while count 100001 fits under
    // 7/8 of 131072, which is 114688. The last row is the cap, accepted although 3/4 of it is less
    // than the capacity.
    const Case cases[] = {
        { 0, 0, 4 },
        { 2, 0, 4 },
        { 3, 0, 8 },
        { 6, 0, 16 },
        { 100, 0, 256 }, // 192 is the first limit above 100
        { -5, 0, 4 },
        { 100001, 0, 262144 },
        { 0, 100001, 131072 }, // beyond 100,000 entries the load may reach 7/8
        { 1 << 30, 0, 1 << 30 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQzCustomDictionary::DictionarySize(c.capacity, c.count), c.size) << c.capacity << ", " << c.count;
    // The next power of two after 1 << 30 does not fit a signed 32-bit int, so one entry more is
    // refused, by the constructor too.
    EXPECT_THROW(TQzCustomDictionary::DictionarySize((1 << 30) + 1, 0), plat::EOutOfMemory);
    EXPECT_THROW(TQzIdPointerDictionary((1 << 30) + 1), plat::EOutOfMemory);
}

TEST(DictionaryGrowth, DoublesAtTheLimit)
{
    TQzIdPointerDictionary d(0);
    EXPECT_EQ(d.Size(), 4);
    EXPECT_EQ(d.GrowLimit(), 3);
    for (int id = 0; id < 3; ++id)
        d.AddId(id, nullptr);
    EXPECT_EQ(d.Size(), 4);
    // Three entries reach the limit without passing it; the fourth triggers the growth. The mask
    // goes from 3 to 7, under which id 3 has home 4 instead of 0, so the lookups below check that
    // entries were placed by the new mask.
    d.AddId(3, nullptr);
    EXPECT_EQ(d.Size(), 8);
    EXPECT_EQ(d.GrowLimit(), 6);
    for (int id = 0; id < 4; ++id)
        EXPECT_GE(d.FindId(id), 0);

    TQzIdPointerDictionary hundred(100);
    EXPECT_EQ(hundred.Size(), 256);
    EXPECT_EQ(hundred.GrowLimit(), 192);
}

TEST(DictionaryGrowth, DenseBeyondHundredThousand)
{
    TQzIdPointerDictionary d(0);
    int id = 0;
    // 229376 is 7/8 of 262144, the last count that size may hold. Ids count upwards, so each call
    // adds a new entry.
    while (d.Count() < 229376)
        d.AddId(id++, nullptr);
    EXPECT_EQ(d.Size(), 262144); // load 7/8
    d.AddId(id++, nullptr);
    EXPECT_EQ(d.Size(), 524288);
    EXPECT_EQ(d.GrowLimit(), 524288 - 65536);
    // A stride of 997 samples about 230 of the ids after the last growth. The final check uses the
    // next unused id, which must still be absent.
    for (int i = 0; i < id; i += 997)
        ASSERT_GE(d.FindId(i), 0) << i;
    ASSERT_LT(d.FindId(id), 0);
}

TEST(DictionaryGrowth, ShrinksOnlyWhenEmpty)
{
    TQzIdPointerDictionary d(100);
    d.AddId(1, nullptr);
    // An entry is present, so the request for a smaller table leaves the size at 256.
    d.Rehash(0);
    EXPECT_EQ(d.Size(), 256);
    d.Clear(100);
    EXPECT_EQ(d.Size(), 256);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_LT(d.FindId(1), 0);
    // Clear sizes the emptied table for its argument: 100 kept 256 slots above, 0 brings it down
    // to the minimum of 4.
    d.Clear(0);
    EXPECT_EQ(d.Size(), 4);
    d.Rehash(100);
    EXPECT_EQ(d.Size(), 256);
}

// Size 8 (mask 7); ids 6, 14 and 22 all have their home at slot 7, so their
// run wraps past the last slot.
TEST(DictionarySlots, RunsKeepHomeOrderAcrossTheWrap)
{
    TQzIdPointerDictionary d(3);
    ASSERT_EQ(d.Size(), 8);
    // Id 6 has home (6 + 1) & 7 = 7, the last slot, so the next entry with that home must wrap to
    // slot 0.
    EXPECT_EQ(d.AddId(6, nullptr), 7);
    EXPECT_EQ(d.AddId(0, nullptr), 1); // at its home
    EXPECT_EQ(d.AddId(14, nullptr), 0);
    // 22 belongs before 0 (home 1): 0 moves up one.
    EXPECT_EQ(d.AddId(22, nullptr), 1);
    EXPECT_EQ(SlotsOf(d, { 6, 14, 22, 0 }), (std::vector<int> { 7, 0, 1, 2 }));
    qztest::ExpectConsistent(d);
    // An absent id of the same home would go after the run's entries of that home.
    EXPECT_EQ(d.FindId(30), ~2);
    // Home 2 comes after the displaced 0 (home 1).
    EXPECT_EQ(d.FindId(1), ~3);
}

// Removing any entry of the run 6, 14, 22 (home 7) and 0 (home 1, pushed to
// slot 2) pulls the rest back, across the wrap, and 0 back home.
TEST(DictionarySlots, RemovalClosesTheGapAcrossTheWrap)
{
    const int32_t ids[] = { 6, 14, 22, 0 };
    struct Case {
        int removed; // index into ids
        int slots[4]; // of each id afterwards; -1 for the removed one
    };
    // In the first row 14 moves from slot 0 to 7, 22 from 1 to 0, and id 0 from 2 to its home 1.
    // In the last row nothing follows id 0, so the others stay put.
    const Case cases[] = {
        { 0, { -1, 7, 0, 1 } },
        { 1, { 7, -1, 0, 1 } },
        { 2, { 7, 0, -1, 1 } },
        { 3, { 7, 0, 1, -1 } },
    };
    for (const Case& c : cases) {
        TQzIdObjectDictionary d(3, false);
        TItem items[4];
        // The order 6, 0, 14, 22 matters: 22 arrives last and pushes id 0 from slot 1 to slot 2,
        // the starting position that each row assumes.
        for (int i : { 0, 3, 1, 2 })
            d.AddId(ids[i], &items[i]);
        ASSERT_EQ(d.FindId(0), 2);
        EXPECT_EQ(d.ExtractId(ids[c.removed]), &items[c.removed]);
        for (int i = 0; i < 4; ++i) {
            if (c.slots[i] < 0)
                EXPECT_LT(d.FindId(ids[i]), 0);
            else
                EXPECT_EQ(d.FindId(ids[i]), c.slots[i]) << "id " << ids[i] << " after removing " << ids[c.removed];
        }
        EXPECT_EQ(d.Count(), 3);
        qztest::ExpectConsistent(d);
        EXPECT_EQ(d.ExtractId(ids[c.removed]), nullptr);
    }
}

TEST(DictionarySlots, EqualHashesStandSideBySide)
{
    // Keys are read back from the stored records through RecordKey, so a record has to stay alive
    // with its name unchanged while the table points to it.
    TQzPointerDictionary d(3, &qz::RecordKey<qztest::TRec, &qztest::TRec::Name>, &ConstantHash);
    qztest::TRec a { u"a" }, b { u"b" };
    // AddHashed takes the hash as given. It has to equal what ConstantHash returns, or TryGetValue
    // would start its search at a different home.
    EXPECT_EQ(d.AddHashed(5, a.Name, &a), 6);
    EXPECT_EQ(d.AddHashed(5, b.Name, &b), 7);
    void* found = nullptr;
    ASSERT_TRUE(d.TryGetValue(u"b", found));
    EXPECT_EQ(found, &b);
    ASSERT_TRUE(d.TryGetValue(u"a", found));
    EXPECT_EQ(found, &a);
    EXPECT_FALSE(d.TryGetValue(u"c", found));
    // Slots 6 and 7 have the right hash but other texts, and the search then wraps to the free
    // slot 0, hence ~0.
    EXPECT_EQ(d.FindKey(5, u"c"), ~0);
    // A record's key looked up straight from a larger text.
    const char16_t* text = u"xbx";
    EXPECT_EQ(d.FindKeyP(5, text + 1, 1), 7);
    EXPECT_TRUE(d.TryGetValueP(text + 1, 1, found));
    EXPECT_FALSE(d.TryGetValueP(text, 2, found));
    // Adding under a present key replaces the pointer in its slot.
    qztest::TRec b2 { u"b" };
    EXPECT_EQ(d.AddHashed(5, b2.Name, &b2), 7);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.Value(7), &b2);
}

TEST(DictionarySlots, EnumerationInSlotOrder)
{
    TQzIdObjectDictionary d(3, false);
    TItem a, b, c;
    d.AddId(6, &a); // slot 7
    d.AddId(2, &b); // slot 3
    d.AddId(14, &c); // slot 0
    std::vector<plat::TObject*> seen;
    int index = 0;
    // GetNext moves index past the slot it returns, so the same variable must be passed on from
    // call to call; after the last entry it rests at Size.
    while (plat::TObject* o = d.GetNext(index))
        seen.push_back(o);
    EXPECT_EQ(seen, (std::vector<plat::TObject*> { &c, &b, &a }));
    EXPECT_EQ(index, d.Size());
    EXPECT_EQ(d.GetNext(index), nullptr);
}

TEST(DictionaryOwnership, IdTableFreesWhatItOwns)
{
    auto d = std::make_unique<TQzIdObjectDictionary>(0, true);
    auto* a = new TItem(u"", 1);
    auto* b = new TItem(u"", 2);
    EXPECT_GE(d->AddId(1, a), 0);
    // A present id stores nothing; the object stays the caller's.
    EXPECT_LT(d->AddId(1, b), 0);
    EXPECT_EQ(d->Value(d->FindId(1)), a);
    EXPECT_TRUE(TItem::IsLive(b));
    d->AddId(2, b);
    EXPECT_EQ(d->ExtractId(2), b);
    EXPECT_TRUE(TItem::IsLive(b));
    d->AddId(2, b);
    d->DeleteId(2);
    EXPECT_FALSE(TItem::IsLive(b));
    d->DeleteId(2); // absent: nothing happens
    // Destroying the table frees what it still holds, which is only a by now.
    d.reset();
    EXPECT_FALSE(TItem::IsLive(a));
    EXPECT_TRUE(TItem::Live().empty());
}

TEST(DictionaryOwnership, ClearFreesEachOnceFromTheLastSlotDown)
{
    TQzIdObjectDictionary d(3, true);
    for (int id : { 6, 0, 14, 3 })
        d.AddId(id, new TItem(u"", id)); // slots 7, 1, 0, 4
    // The log of freed ids is static and shared by all tests, so entries from earlier ones must go
    // before the order is compared.
    TItem::Freed().clear();
    d.Clear(0);
    EXPECT_EQ(TItem::Freed(), (std::vector<int> { 6, 3, 0, 14 }));
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.Size(), 4);
    EXPECT_TRUE(TItem::Live().empty());

    TQzIdObjectDictionary borrowing(0, false);
    TItem kept;
    borrowing.AddId(1, &kept);
    borrowing.Clear();
    EXPECT_TRUE(TItem::IsLive(&kept));
}

TEST(DictionaryOwnership, ReplaceUnderTheSameKey)
{
    qztest::TItemDictionary d(0, true);
    auto* first = new TItem(u"k");
    auto* second = new TItem(u"k");
    d.Add(u"k", first);
    d.Add(u"k", second);
    // IsLive only looks the address up in the registry, so it can be asked about an object that is
    // already freed.
    EXPECT_FALSE(TItem::IsLive(first));
    EXPECT_EQ(d.Count(), 1);
    // The very object again: kept, not freed.
    EXPECT_EQ(d.AddObject(second), second);
    EXPECT_TRUE(TItem::IsLive(second));
    TItem* found = nullptr;
    ASSERT_TRUE(d.TryGetValue(u"k", found));
    EXPECT_EQ(found, second);
    EXPECT_EQ(d.Extract(u"k"), second);
    EXPECT_TRUE(TItem::IsLive(second));
    EXPECT_EQ(d.Extract(u"k"), nullptr);
    d.AddObject(second);
    d.Delete(u"k");
    EXPECT_FALSE(TItem::IsLive(second));

    // A borrowing table never frees the replaced object.
    qztest::TItemDictionary borrowing(0, false);
    TItem x(u"x"), y(u"x");
    borrowing.AddObject(&x);
    borrowing.AddObject(&y);
    EXPECT_TRUE(TItem::IsLive(&x));
    EXPECT_EQ(borrowing.Count(), 1);
}

TEST(DictionaryOwnership, StringListReplacesPairsNotObjects)
{
    auto list = std::make_unique<TQzStringList>(0);
    TItem o1, o2;
    list->AddObject(u"x", &o1);
    list->AddObject(u"y", &o2);
    // The pair stored for x is replaced, while o1, which the old pair pointed to, must survive.
    list->AddObject(u"x", &o2);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_TRUE(list->Contains(u"x"));
    EXPECT_FALSE(list->Contains(u"z"));
    TQzNameObjectPair* pair = nullptr;
    ASSERT_TRUE(list->TryGetValue(u"x", pair));
    EXPECT_EQ(pair->Name, u"x");
    EXPECT_EQ(pair->Obj, &o2);
    list.reset(); // frees the pairs only
    EXPECT_TRUE(TItem::IsLive(&o1));
    EXPECT_TRUE(TItem::IsLive(&o2));
}

TEST(StringHashes, FixedValues)
{
    struct Case {
        const char16_t* s;
        int32_t defaultHash, rsHash;
    };
    // Hashes are signed 32-bit values and may be negative, as RSHash is for the text ab. The fixed
    // numbers make a change to either function visible.
    const Case cases[] = {
        { u"", 0, 0 },
        { u"a", 386701040, 97 },
        { u"ab", 1395278951, -2132316239 },
        { u"\uFFFF\uE000x", 1318358140, -649868191 },
        { u"div", 149728112, 185439667 },
        { u"background-color", 510721732, 1982358498 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultStringHash(c.s), c.defaultHash) << plat::StringToUTF8(c.s);
        EXPECT_EQ(RSHash(c.s), c.rsHash) << plat::StringToUTF8(c.s);
    }
    // A table without its own hash uses the default one.
    qztest::TItemDictionary d(0, false);
    TItem div(u"div");
    // An entry's Id is the hash of its key. A table of 4 slots takes three entries before growing,
    // so this first Add does not grow it, whichever of Slots() and Add runs first.
    EXPECT_EQ(d.Slots()[d.Add(u"div", &div)].Id, 149728112);
}
