/*
 * Keeps items in one array that is replaced by a larger one when full, and finds them by halving
 * the range. Additions and insertions end in InsertItem, which makes room and writes the new item;
 * the pointer is stored afterwards in a separate step. The sorted flag decides whether the list
 * picks the place itself or the caller does. Objects stay the caller's unless FreeObjects is
 * called.
 */
#include "qzutils/idlist.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/core/exceptions.h"

namespace qz {

TIDList::TIDList(int capacity)
{
    // The list is still empty, so this only sets the flag.
    SetSorted(true);
    if (capacity != 0)
        SetCapacity(capacity);
}

TIDList::~TIDList()
{
    delete[] FList;
}

void TIDList::Error(plat::StringView msg)
{
    throw plat::EStringListError(plat::String(msg));
}

void TIDList::CheckIndex(int index) const
{
    if (index < 0 || index >= FCount)
        Error(u"SListIndexError");
}

void TIDList::SetCapacity(int value)
{
    // The count is at least 0, so this also rejects a negative value.
    if (value < FCount)
        Error(u"SListCapacityError");
    if (value == FCapacity)
        return;
    TIDItem* list = nullptr;
    if (value > 0) {
        try {
            list = new TIDItem[size_t(value)];
        } catch (const std::bad_alloc&) {
            plat::OutOfMemoryError();
        }
        std::copy(FList, FList + FCount, list);
    }
    delete[] FList;
    FList = list;
    FCapacity = value;
}

void TIDList::Grow()
{
    // From empty the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: small fixed steps first, then a
    // quarter more.
    int delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    SetCapacity(FCapacity + delta);
}

void TIDList::SetSorted(bool value)
{
    if (value == FSorted)
        return;
    // Sort does nothing once FSorted is true, so it has to run before the flag is set.
    if (value)
        Sort();
    FSorted = value;
}

int32_t TIDList::Get(int index) const
{
    CheckIndex(index);
    return FList[index].FID;
}

void TIDList::Put(int index, int32_t id)
{
    if (FSorted)
        Error(u"SSortedListError");
    CheckIndex(index);
    FList[index].FID = id;
}

void* TIDList::GetObject(int index) const
{
    CheckIndex(index);
    return FList[index].FObject;
}

void TIDList::PutObject(int index, void* pointer)
{
    CheckIndex(index);
    FList[index].FObject = pointer;
}

void TIDList::InsertItem(int index, int32_t id)
{
    if (FCount == FCapacity)
        Grow();
    // Moves from the back because the ranges overlap. The index is not checked here; callers pass
    // 0 to FCount, and FCount appends.
    std::move_backward(FList + index, FList + FCount, FList + FCount + 1);
    FList[index] = TIDItem { id, nullptr, 0 };
    ++FCount;
}

int TIDList::Add(int32_t id)
{
    int index;
    if (FCount == 0 || !FSorted) {
        index = FCount;
    } else if (id < FList[0].FID) {
        index = 0;
    } else if (id > FList[FCount - 1].FID) {
        index = FCount;
    } else {
        // Find gives the first equal item or the insertion place, and the loop then steps over
        // equals. Adding 5 to 3, 5, 5, 8 starts at 1 and inserts at 3.
        if (Find(id, index) && FDuplicates == plat::TDuplicates::dupError)
            Error(u"SDuplicateString");
        while (index < FCount && FList[index].FID == id)
            ++index;
    }
    InsertItem(index, id);
    return index;
}

int TIDList::AddObject(int32_t id, void* pointer)
{
    int index = Add(id);
    PutObject(index, pointer);
    return index;
}

void TIDList::Insert(int index, int32_t id)
{
    if (FSorted)
        Error(u"SSortedListError");
    if (index < 0 || index > FCount)
        Error(u"SListIndexError");
    InsertItem(index, id);
}

void TIDList::InsertObject(int index, int32_t id, void* pointer)
{
    Insert(index, id);
    PutObject(index, pointer);
}

void TIDList::Delete(int index)
{
    CheckIndex(index);
    // Closes the gap without freeing the item's object. The slot past the new end keeps its old
    // contents until an insertion overwrites it.
    std::move(FList + index + 1, FList + FCount, FList + index);
    --FCount;
}

void TIDList::Clear()
{
    FCount = 0;
}

void TIDList::Exchange(int index1, int index2)
{
    // As a swap through the accessors would: index errors first, then the
    // sorted-list error of Put.
    CheckIndex(index1);
    CheckIndex(index2);
    if (FSorted)
        Error(u"SSortedListError");
    std::swap(FList[index1], FList[index2]);
}

namespace {

// Searches in the order of Key. For 4 in 2, 4, 4, 7, mid 1 is a hit and hi becomes 0; mid 0 holds
// 2, so lo ends at 1. With no items the result is false and index 0.
template <class Key> bool BinarySearch(const TIDItem* list, int count, Key id, int& index)
{
    bool found = false;
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        Key v = Key(list[mid].FID);
        if (v < id) {
            lo = mid + 1;
        } else {
            // Going on to the left ends at the first of equal ids.
            hi = mid - 1;
            if (v == id)
                found = true;
        }
    }
    index = lo;
    return found;
}

} // namespace

bool TIDList::Find(int32_t id, int& index) const
{
    return BinarySearch<int32_t>(FList, FCount, id, index);
}

bool TIDList::FindCardinal(uint32_t id, int& index) const
{
    // As unsigned, a stored -1 is 4294967295 and belongs at the end, so items with the top bit set
    // must be in the order Sort makes.
    return BinarySearch<uint32_t>(FList, FCount, id, index);
}

int TIDList::IndexOf(int32_t id) const
{
    int index;
    return Find(id, index) ? index : -1;
}

int TIDList::IndexOfObject(const void* pointer) const
{
    for (int i = 0; i < FCount; ++i)
        if (FList[i].FObject == pointer)
            return i;
    return -1;
}

void TIDList::Sort()
{
    // FSorted is left as it is, so Put and Insert still work after a direct call.
    if (!FSorted && FCount > 1)
        QuickSort(0, FCount - 1);
}

void TIDList::QuickSort(int left, int right)
{
    int i;
    do {
        i = left;
        int j = right;
        // The pivot is copied because swaps may move its item. Items with equal ids may change
        // their relative order.
        uint32_t pivot = uint32_t(FList[(left + right) / 2].FID);
        do {
            while (uint32_t(FList[i].FID) < pivot)
                ++i;
            while (uint32_t(FList[j].FID) > pivot)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(FList[i], FList[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses into the left part only; the outer loop goes on with the right part.
        if (left < j)
            QuickSort(left, j);
        left = i;
    } while (i < right);
}

void TIDList::FreeObjects()
{
    for (int i = 0; i < FCount; ++i)
        delete static_cast<plat::TObject*>(FList[i].FObject);
}

} // namespace qz
