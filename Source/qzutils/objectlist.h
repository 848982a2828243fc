#pragma once
// The class library's pointer list over plat::TObject items that frees its
// items unless told otherwise: deleting, removing, overwriting and clearing
// free; extracting hands the item back without freeing it.

#include <type_traits>

#include "platform/core/lists.h"
#include "platform/core/object.h"

namespace qz {

class TQzObjectList : public plat::TList {
public:
    explicit TQzObjectList(bool ownsObjects = true);
    // The same with the list's array taken from `Resource`.
    TQzObjectList(bool ownsObjects, std::pmr::memory_resource* Resource);
    ~TQzObjectList() override;

    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }

    plat::TObject* Get(int index) const { return static_cast<plat::TObject*>(TList::Get(index)); }
    plat::TObject* operator[](int index) const { return Get(index); }
    plat::TObject* First() const { return Get(0); }
    plat::TObject* Last() const { return Get(Count() - 1); }
    void Put(int index, plat::TObject* item) { TList::Put(index, item); }
    int Add(plat::TObject* item) { return TList::Add(item); }
    void Insert(int index, plat::TObject* item) { TList::Insert(index, item); }
    int Remove(plat::TObject* item) { return TList::Remove(item); }
    plat::TObject* Extract(plat::TObject* item) { return static_cast<plat::TObject*>(TList::Extract(item)); }
    int IndexOf(const plat::TObject* item) const { return TList::IndexOf(const_cast<plat::TObject*>(item)); }

    // Frees every item in index order when owning, then empties the list.
    void Clear() override;

protected:
    void Notify(void* ptr, plat::TListNotification action) override;

private:
    bool FOwnsObjects;
};

// The same list typed for one item class.
template <class T> class TQzObjectListOf : public TQzObjectList {
    static_assert(std::is_base_of_v<plat::TObject, T>, "items must derive from plat::TObject");

public:
    using TQzObjectList::TQzObjectList;

    T* Get(int index) const { return static_cast<T*>(TQzObjectList::Get(index)); }
    T* operator[](int index) const { return Get(index); }
    T* First() const { return Get(0); }
    T* Last() const { return Get(Count() - 1); }
    void Put(int index, T* item) { TQzObjectList::Put(index, item); }
    int Add(T* item) { return TQzObjectList::Add(item); }
    void Insert(int index, T* item) { TQzObjectList::Insert(index, item); }
    int Remove(T* item) { return TQzObjectList::Remove(item); }
    T* Extract(T* item) { return static_cast<T*>(TQzObjectList::Extract(item)); }
    int IndexOf(const T* item) const { return TQzObjectList::IndexOf(item); }
};

} // namespace qz
