#pragma once
// Dictionaries keyed by a 32-bit id: objects (owned on request) or plain
// record pointers (never freed).

#include <cstdint>

#include "platform/core/object.h"
#include "qzdictionary/hashtable.h"

namespace qz {

class TQzIdObjectDictionary : public TQzCustomDictionary {
public:
    // An owning table frees its objects on delete, replace, clear and
    // destruction.
    TQzIdObjectDictionary(int ACapacity, bool AOwnsObjects);
    ~TQzIdObjectDictionary() override;

    bool OwnsObjects() const { return FOwnsObjects; }
    // The object of a slot found by a lookup.
    plat::TObject* Value(int Slot) const { return static_cast<plat::TObject*>(Slots()[Slot].Value); }

    // Frees the objects when owning (from the last slot down), empties the
    // table and resizes it for `ACapacity` when that gives another size.
    void Clear(int ACapacity = 0);
    // Inserts and returns the slot; when `Id` is already present nothing is
    // stored (the object stays the caller's) and the result is the
    // complement of the slot holding it.
    int AddId(int32_t Id, plat::TObject* Obj);
    // Removes the entry and hands its object back unfreed; nullptr when absent.
    plat::TObject* ExtractId(int32_t Id);
    void DeleteId(int32_t Id);
    // Enumeration in slot order, starting with Index = 0; nullptr (and
    // Index = Size()) after the last entry.
    plat::TObject* GetNext(int& Index) const { return static_cast<plat::TObject*>(NextValue(Index)); }

protected:
    void DisposeObject(plat::TObject* Obj)
    {
        if (FOwnsObjects)
            delete Obj;
    }
    plat::TObject* ExtractSlot(int Slot) { return static_cast<plat::TObject*>(RemoveAt(Slot)); }
    // Stores `Obj` in an occupied slot, freeing the previous object when
    // owning (unless it is `Obj` itself).
    void ReplaceValue(int Slot, plat::TObject* Obj);

private:
    bool FOwnsObjects;
};

class TQzIdPointerDictionary : public TQzCustomDictionary {
public:
    explicit TQzIdPointerDictionary(int ACapacity);

    void* Value(int Slot) const { return Slots()[Slot].Value; }

    // Empties the table; the slot array is replaced only when the size for
    // `ACapacity` differs.
    void Clear(int ACapacity = 0);
    // Inserts, or replaces the pointer of an id already present; returns the
    // slot either way.
    int AddId(int32_t Id, void* P);
};

} // namespace qz
