#pragma once
// A growable array of (id, pointer, tag) items kept in id order, with binary
// search. Descendants (weight and key-frame lists) reuse its virtual
// operations.

#include <cstdint>
#include <type_traits>

#include "platform/core/lists.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

struct TIDItem {
    int32_t FID = 0;
    void* FObject = nullptr; // never freed by the list except by FreeObjects
    uint32_t FTag = 0; // spare word for descendants; travels with its item
};

// Errors are EStringListError with the messages "SListIndexError",
// "SSortedListError", "SDuplicateString" and "SListCapacityError".
//
// Order: Add, Find and IndexOf compare ids as signed 32-bit values; Sort and
// FindCardinal compare them as unsigned (lists of weights that carry the top
// bit fill unsorted, then sort and search unsigned). The two orders agree for
// ids 0 .. 2^31-1.
class TIDList : public plat::TObject {
public:
    // Sorted; `capacity` items are allocated at once when not 0.
    explicit TIDList(int capacity = 0);
    ~TIDList() override;
    TIDList(const TIDList&) = delete;
    TIDList& operator=(const TIDList&) = delete;

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    // Exactly `value` items (0 frees the array); below Count is an error.
    virtual void SetCapacity(int value);
    bool Sorted() const { return FSorted; }
    // Sorts first when the value changes to true.
    void SetSorted(bool value);
    // With dupError, Add of a present id raises; dupIgnore and dupAccept
    // both insert the duplicate after its equals.
    plat::TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(plat::TDuplicates value) { FDuplicates = value; }
    const TIDItem* List() const { return FList; }
    // For the owner's use; the list never reads it.
    int Tag = 0;

    int32_t Get(int index) const;
    virtual void Put(int index, int32_t id);
    virtual void* GetObject(int index) const;
    virtual void PutObject(int index, void* pointer);
    template <class T> void PutObject(int index, T* object) { PutObject(index, Untyped(object)); }

    // Inserts after every item with an equal id on a sorted list, at the end
    // otherwise; returns the index.
    virtual int Add(int32_t id);
    int AddObject(int32_t id, void* pointer);
    template <class T> int AddObject(int32_t id, T* object) { return AddObject(id, Untyped(object)); }
    // Not allowed on a sorted list.
    virtual void Insert(int index, int32_t id);
    void InsertObject(int index, int32_t id, void* pointer);
    template <class T> void InsertObject(int index, int32_t id, T* object) { InsertObject(index, id, Untyped(object)); }
    virtual void Delete(int index);
    // Count 0; capacity and objects are kept.
    virtual void Clear();
    // Not allowed on a sorted list.
    virtual void Exchange(int index1, int index2);

    // Binary search (also on an unsorted list): the first item with this id
    // on a hit, else the insertion place.
    virtual bool Find(int32_t id, int& index) const;
    virtual bool FindCardinal(uint32_t id, int& index) const;
    virtual int IndexOf(int32_t id) const;
    int IndexOfObject(const void* pointer) const;
    template <class T> int IndexOfObject(const T* object) const { return IndexOfObject(Untyped(object)); }
    // Sorts by id (unsigned) unless the list is marked sorted already.
    virtual void Sort();

    // Deletes every item's object as a plat::TObject (store objects through
    // the typed overloads); neither nils the pointers nor removes the items.
    void FreeObjects();

protected:
    // Objects are kept as pointers to their plat::TObject part, so that
    // FreeObjects deletes what was stored.
    template <class T> static void* Untyped(T* p)
    {
        if constexpr (std::is_base_of_v<plat::TObject, std::remove_cv_t<T>>)
            return const_cast<void*>(static_cast<const void*>(static_cast<const plat::TObject*>(p)));
        else
            return const_cast<void*>(static_cast<const void*>(p));
    }
    void Grow();
    void InsertItem(int index, int32_t id);
    void CheckIndex(int index) const;
    [[noreturn]] static void Error(plat::StringView msg);

    TIDItem* FList = nullptr;
    int FCount = 0;
    int FCapacity = 0;
    bool FSorted = false;
    plat::TDuplicates FDuplicates = plat::TDuplicates::dupIgnore;

private:
    void QuickSort(int left, int right);
};

} // namespace qz
