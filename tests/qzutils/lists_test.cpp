/*
 * Checks list containers for ordering, duplicates, index errors and, above all, who frees the
 * stored objects. Counted raises a caller's counter when built and lowers it when destroyed, so
 * the tests follow ownership by reading that counter after each step. ListErrorOf turns a raised
 * list error into its message, which lets error cases be compared as plain values. TCompactVector
 * is instead run side by side with a std::vector given the same operations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "qzutils/compactvector.h"
#include "qzutils/faststringlist.h"
#include "qzutils/idlist.h"
#include "qzutils/objectlist.h"

using namespace qz;
using plat::String;

namespace {

// The counter belongs to the test and must outlive every Counted, since the destructor writes to
// it. The destructor is virtual, so deletion through a TObject pointer is counted as well.
struct Counted : plat::TObject {
    explicit Counted(int* alive, int value = 0)
        : FAlive(alive)
        , FValue(value)
    {
        ++*FAlive;
    }
    ~Counted() override { --*FAlive; }
    int* FAlive;
    int FValue;
};

std::vector<int32_t> Ids(const TIDList& l)
{
    std::vector<int32_t> r;
    for (int i = 0; i < l.Count(); ++i)
        r.push_back(l.Get(i));
    return r;
}

// Only EStringListError is caught. Any other exception escapes and fails the test, and a normal
// return gives a text that matches no expected message.
template <class F> String ListErrorOf(F f)
{
    try {
        f();
    } catch (const plat::EStringListError& e) {
        return e.Message();
    }
    return u"(no error)";
}

} // namespace

TEST(IDList, SortedAddPutsNewItemsAfterTheirEquals)
{
    TIDList l;
    EXPECT_TRUE(l.Sorted());
    // Only the addresses of these variables serve as tags, so their values are never read.
    int a, b, c;
    l.AddObject(5, &a);
    l.AddObject(5, &b);
    EXPECT_EQ(l.AddObject(5, &c), 2);
    EXPECT_EQ(l.GetObject(2), &c);
    EXPECT_EQ(l.Add(1), 0);
    // The list holds 1, 5, 5, 5 at this point, so 9 goes to index 4. The 7 added next takes index
    // 4 as well and pushes 9 to 5.
    EXPECT_EQ(l.Add(9), 4);
    EXPECT_EQ(l.Add(7), 4);
    EXPECT_EQ(Ids(l), (std::vector<int32_t> { 1, 5, 5, 5, 7, 9 }));
    EXPECT_EQ(l.IndexOf(5), 1); // the first of equals
    EXPECT_EQ(l.IndexOf(6), -1);
    int i = -1;
    // A miss still sets the index, to the place where the item would be inserted: 6 belongs before
    // 7, at 4.
    EXPECT_FALSE(l.Find(6, i));
    EXPECT_EQ(i, 4);
    EXPECT_EQ(l.IndexOfObject(&b), 2);
    EXPECT_EQ(l.IndexOfObject(&i), -1);

    // Ignore still inserts; Error raises and leaves the list as it was.
    l.SetDuplicates(plat::TDuplicates::dupIgnore);
    // The second 1 lands after the first, at index 1, and brings the count to 7. The two refused
    // adds below must leave that count alone.
    EXPECT_EQ(l.Add(1), 1);
    l.SetDuplicates(plat::TDuplicates::dupError);
    EXPECT_EQ(ListErrorOf([&] { l.Add(5); }), u"SDuplicateString");
    EXPECT_EQ(ListErrorOf([&] { l.Add(1); }), u"SDuplicateString");
    EXPECT_EQ(l.Count(), 7);
    EXPECT_EQ(l.Add(-3), 0); // not present: no error
}

TEST(IDList, Errors)
{
    TIDList l;
    l.Add(1);
    EXPECT_EQ(ListErrorOf([&] { l.Insert(0, 2); }), u"SSortedListError");
    EXPECT_EQ(ListErrorOf([&] { l.Put(5, 2); }), u"SSortedListError"); // checked before the index
    EXPECT_EQ(ListErrorOf([&] { l.Exchange(0, 0); }), u"SSortedListError");
    // With one item in the list, -1 and 1 are the nearest indexes outside it.
    for (int bad : { -1, 1 }) {
        EXPECT_EQ(ListErrorOf([&] { l.Get(bad); }), u"SListIndexError");
        EXPECT_EQ(ListErrorOf([&] { l.GetObject(bad); }), u"SListIndexError");
        EXPECT_EQ(ListErrorOf([&] { l.PutObject(bad, nullptr); }), u"SListIndexError");
        EXPECT_EQ(ListErrorOf([&] { l.Delete(bad); }), u"SListIndexError");
    }
    // The sorted check comes before the index check, so index errors of Insert and Put can only be
    // seen once sorting is off.
    l.SetSorted(false);
    EXPECT_EQ(ListErrorOf([&] { l.Insert(2, 2); }), u"SListIndexError");
    EXPECT_EQ(ListErrorOf([&] { l.Put(1, 2); }), u"SListIndexError");
    // The capacity may not drop below the current count of 1.
    EXPECT_EQ(ListErrorOf([&] { l.SetCapacity(0); }), u"SListCapacityError");

    int x;
    l.InsertObject(0, 2, &x);
    // An index equal to the count appends, while the index 2 tried earlier lay one past that, with
    // only one item present.
    l.Insert(2, 0);
    l.Put(2, 3);
    EXPECT_EQ(Ids(l), (std::vector<int32_t> { 2, 1, 3 }));
    l.Exchange(0, 2);
    EXPECT_EQ(Ids(l), (std::vector<int32_t> { 3, 1, 2 }));
    // Exchange moves the object along with its id: x was stored with 2, which went from index 0 to
    // 2.
    EXPECT_EQ(l.GetObject(2), &x);
    l.Delete(1);
    EXPECT_EQ(Ids(l), (std::vector<int32_t> { 3, 2 }));
}

TEST(IDList, SortingCarriesObjectsAndOrdersUnsigned)
{
    TIDList l;
    l.SetSorted(false);
    std::vector<int> tags(6);
    const int32_t ids[] = { 40, 7, INT32_MIN, 7, 0, INT32_MAX };
    for (int k = 0; k < 6; ++k)
        l.AddObject(ids[k], &tags[size_t(k)]);
    l.SetSorted(true);
    // INT32_MIN is 0x80000000 as an unsigned number, so it sorts after INT32_MAX.
    EXPECT_EQ(Ids(l), (std::vector<int32_t> { 0, 7, 7, 40, INT32_MAX, INT32_MIN }));
    for (int i = 0; i < l.Count(); ++i) {
        // The distance from the start of tags gives back the index the item was added with.
        // Comparing ids through it proves that the pairs stayed together without fixing the order
        // of the two 7s.
        int k = int(static_cast<int*>(l.GetObject(i)) - tags.data());
        EXPECT_EQ(ids[k], l.Get(i));
    }
    int i = -1;
    EXPECT_TRUE(l.FindCardinal(0x80000000u, i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(l.FindCardinal(7, i));
    EXPECT_EQ(i, 1);
    // On a miss the index is again the insertion point: 8 belongs between the second 7 and 40, at
    // 3.
    EXPECT_FALSE(l.FindCardinal(8, i));
    EXPECT_EQ(i, 3);

    // Larger input: sorted by the unsigned order, every item kept.
    TIDList big;
    big.SetSorted(false);
    // A fixed seed repeats the same input on each run. After the shift and the remainder the ids
    // lie in 0..49, so 1000 items contain many duplicates.
    uint32_t seed = 12345;
    for (int k = 0; k < 1000; ++k) {
        seed = seed * 1103515245u + 12345u;
        big.Add(int32_t(seed >> 8) % 50);
    }
    big.SetSorted(true);
    ASSERT_EQ(big.Count(), 1000);
    for (int k = 1; k < big.Count(); ++k)
        ASSERT_LE(uint32_t(big.Get(k - 1)), uint32_t(big.Get(k)));
}

TEST(IDList, CapacityAndObjects)
{
    TIDList l(2);
    EXPECT_EQ(l.Capacity(), 2);
    std::vector<int> caps;
    for (int k = 0; k < 100; ++k) {
        l.Add(k);
        if (caps.empty() || caps.back() != l.Capacity())
            caps.push_back(l.Capacity());
    }
    // Growth is by 4 from 2 and 6, by 16 from 10 up to 58, and by a quarter after that: 74 + 18 =
    // 92 and 92 + 23 = 115.
    EXPECT_EQ(caps, (std::vector<int> { 2, 6, 10, 26, 42, 58, 74, 92, 115 }));
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    // Clear keeps the buffer for reuse. Only setting the capacity to 0 gives it back, after which
    // List returns null.
    EXPECT_EQ(l.Capacity(), 115);
    l.SetCapacity(0);
    EXPECT_EQ(l.List(), nullptr);

    int alive = 0;
    l.AddObject(1, new Counted(&alive));
    l.AddObject(2, new Counted(&alive));
    l.Add(3); // no object
    l.FreeObjects();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(l.Count(), 3); // items stay
}

TEST(FastStringList, OrdinalComparisonFoldsASCIIOnly)
{
    TFastStringList l;
    // No duplicate mode is set here, so the ignored "B" and "A" also pin the default.
    l.SetSorted(true);
    for (auto s : { u"b", u"\u00c9", u"B", u"a", u"\u00e9", u"A" })
        l.Add(s);
    EXPECT_EQ(l.Count(), 4); // "B" and "A" were ignored duplicates
    EXPECT_EQ(l[0], u"a");
    EXPECT_EQ(l[1], u"b");
    EXPECT_EQ(l[2], u"\u00c9"); // no folding beyond A-Z
    EXPECT_EQ(l[3], u"\u00e9");
    int i = -1;
    EXPECT_TRUE(l.Find(u"A", i));
    EXPECT_EQ(i, 0);
    // "c" would go after "b", so the miss reports 2.
    EXPECT_FALSE(l.Find(u"c", i));
    EXPECT_EQ(i, 2);
    l.SetDuplicates(plat::TDuplicates::dupError);
    EXPECT_THROW(l.Add(u"B"), plat::EStringListError);
    l.SetDuplicates(plat::TDuplicates::dupAccept);
    l.Add(u"A");
    EXPECT_TRUE(l.Find(u"a", i));
    EXPECT_EQ(i, 0); // the first of equals
    EXPECT_EQ(l.IndexOf(u"\u00c9"), 3);

    TFastStringList cs;
    // Set before sorting, because the order depends on it: by code unit the capitals come before
    // the small letters.
    cs.SetCaseSensitive(true);
    for (auto s : { u"b", u"B", u"a", u"A" })
        cs.Add(s);
    cs.SetSorted(true);
    EXPECT_EQ(cs.Text(), u"A\r\nB\r\na\r\nb\r\n");
    EXPECT_EQ(cs.List().size(), 4u);
}

TEST(FastStringList, FindPCharIsOrdinal)
{
    TFastStringList l;
    for (auto s : { u"ab", u"abc", u"b", u"ba" })
        l.Add(s);
    l.SetSorted(true);
    const char16_t text[] = u"xbay";
    int i = -1;
    // The length decides where the text ends, not a terminator: here "ba" is followed by "y".
    EXPECT_TRUE(l.FindPChar(text + 1, 2, i)); // "ba"
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(l.FindPChar(text + 1, 1, i)); // "b"
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(l.FindPChar(u"abc", 2, i));
    EXPECT_EQ(i, 0);
    // Unlike Find, a failed FindPChar leaves the index untouched, which the value 77 makes
    // visible.
    i = 77;
    EXPECT_FALSE(l.FindPChar(u"AB", 2, i)); // case counts, whatever the list says
    EXPECT_FALSE(l.FindPChar(u"a", 1, i));
    EXPECT_FALSE(l.FindPChar(u"", 0, i));
    EXPECT_EQ(i, 77);
}

TEST(FastStringList, FreesObjects)
{
    int alive = 0;
    {
        TFastStringList owning(true);
        owning.AddObject(u"a", new Counted(&alive));
        owning.AddObject(u"b", new Counted(&alive));
        FreeStringsObjects(owning);
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(owning.Count(), 2);
        // The slot is set to null once its object is freed, otherwise the owning list would free
        // it a second time in its destructor.
        EXPECT_EQ(owning.GetObject(0), nullptr);
        owning.AddObject(u"c", new Counted(&alive));
    } // the destructor frees "c" only
    EXPECT_EQ(alive, 0);

    TFastStringList plain;
    plain.AddObject(u"a", new Counted(&alive));
    plain.AddObject(u"b", nullptr);
    FreeStringsObjects(plain);
    EXPECT_EQ(alive, 0);
    plain.AddObject(u"c", new Counted(&alive));
    // Unlike FreeStringsObjects, this also empties the list.
    plain.FreeListObjects();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(plain.Count(), 0);
}

TEST(QzObjectList, OwningListFreesAllButExtracted)
{
    int alive = 0;
    Counted* kept;
    {
        TQzObjectList l; // owning unless told otherwise
        EXPECT_TRUE(l.OwnsObjects());
        for (int k = 0; k < 6; ++k)
            l.Add(new Counted(&alive, k));
        l.Delete(0);
        EXPECT_EQ(alive, 5);
        // Extract hands the object over without freeing it, so the test owns value 1 from here on.
        // The list keeps 2, 3, 4 and 5.
        kept = static_cast<Counted*>(l.Extract(l[0]));
        EXPECT_EQ(alive, 5);
        EXPECT_EQ(l.Count(), 4);
        EXPECT_EQ(l.Remove(l[1]), 1);
        EXPECT_EQ(alive, 4);
        // Replacing an item frees the old one, so one object goes and one comes and the counter
        // stays at 4.
        l.Put(0, new Counted(&alive, 9));
        EXPECT_EQ(alive, 4);
        // Shrinking from 4 items to 2 frees the two cut off: values 4 and 5 would go if the list
        // still held both along with 9, but 3 was removed above.
        l.SetCount(2);
        EXPECT_EQ(alive, 3);
        l.Clear();
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(l.Count(), 0);
        l.Add(new Counted(&alive));
        // A null entry must pass through the destructor without harm to the counter.
        l.Insert(0, nullptr);
    } // the destructor frees what is left
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(kept->FValue, 1);
    delete kept;

    // These objects live on the stack, so a list that tried to free them would break the program.
    // The count of 2 shows that it left them alone.
    Counted a(&alive), b(&alive);
    {
        TQzObjectList borrowed(false);
        borrowed.Add(&a);
        borrowed.Add(&b);
        borrowed.Delete(0);
        borrowed.Clear();
        borrowed.Add(&a);
    }
    EXPECT_EQ(alive, 2);
}

TEST(QzObjectList, BaseClearAndDestructionThroughBasePointers)
{
    int alive = 0;
    plat::TList* base = new TQzObjectListOf<Counted>();
    base->Add(static_cast<plat::TObject*>(new Counted(&alive)));
    base->Add(static_cast<plat::TObject*>(new Counted(&alive)));
    // Reaching zero here needs Clear to be virtual, and the delete below needs a virtual
    // destructor in the same way.
    base->Clear(); // the list's own Clear through the base
    EXPECT_EQ(alive, 0);
    base->Add(static_cast<plat::TObject*>(new Counted(&alive)));
    delete base;
    EXPECT_EQ(alive, 0);

    // A descendant's item, found by the typed list.
    struct Item : Counted {
        using Counted::Counted;
    };
    TQzObjectListOf<Counted> typed;
    Item* it = new Item(&alive, 4);
    typed.Add(new Counted(&alive, 3));
    typed.Add(it);
    EXPECT_EQ(typed.IndexOf(it), 1);
    EXPECT_EQ(typed.Last()->FValue, 4);
    EXPECT_EQ(typed.First()->FValue, 3);
    // The extracted object is no longer freed by the list, so the test deletes it. The remaining
    // item goes with typed, which is destroyed before alive.
    delete typed.Extract(typed[0]);
    EXPECT_EQ(alive, 1);
}

TEST(CompactVector, GrowsInsertsAndCopiesLikeAVector)
{
    // Strings, so that a missed move, copy or destructor shows (as a wrong
    // value, or a leak under the sanitizer).
    TCompactVector<std::string> v;
    std::vector<std::string> ref;
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.begin(), v.end());
    // Forty characters exceed the inline buffer of common std::string implementations, so each
    // item owns heap memory and a lost destructor call shows as a leak.
    const std::string longWord(40, 'x');
    for (int i = 0; i < 9; ++i) {
        v.push_back(longWord + std::to_string(i));
        ref.push_back(longWord + std::to_string(i));
    }
    // A value taken from the vector itself while it grows.
    v.push_back(v[0]);
    ref.push_back(ref[0]);
    v.insert(v.begin(), "first");
    ref.insert(ref.begin(), "first");
    v.insert(v.begin() + 5, "middle");
    ref.insert(ref.begin() + 5, "middle");
    v.insert(v.end(), "last");
    ref.insert(ref.end(), "last");
    EXPECT_TRUE(v == ref);
    EXPECT_EQ(std::vector<std::string>(v), ref);
    EXPECT_EQ(*v.rbegin(), "last");
    TCompactVector<std::string> copy = v;
    TCompactVector<std::string> moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(moved == v);
    moved = v; // over items of its own
    EXPECT_TRUE(moved == ref);
    // The argument refers to an item that assign is about to replace, so its value must survive
    // until both copies are made.
    v.assign(2, v[1]); // again a value of its own
    EXPECT_TRUE(v == std::vector<std::string>(2, ref[1]));
    v.clear();
    // Unlike std::vector, clear gives the storage back. The object is one pointer in size, so the
    // count and capacity cannot be members beside it.
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(sizeof(v), sizeof(void*));
}
