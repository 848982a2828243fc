/*
 * Stores values by id in the base table's slots and settles what becomes of a value that leaves.
 * Adding makes room, looks the id up and inserts at the complement of a failed lookup. Only an
 * owning object table deletes values.
 */
#include "qzdictionary/iddictionary.h"

namespace qz {

TQzIdObjectDictionary::TQzIdObjectDictionary(int ACapacity, bool AOwnsObjects)
    : TQzCustomDictionary(ACapacity)
    , FOwnsObjects(AOwnsObjects)
{
}

TQzIdObjectDictionary::~TQzIdObjectDictionary()
{
    if (FOwnsObjects)
        Empty([](void* v) { delete static_cast<plat::TObject*>(v); });
}

void TQzIdObjectDictionary::Clear(int ACapacity)
{
    // Emptying comes first because Rehash shrinks only an empty table.
    Empty([this](void* v) { DisposeObject(static_cast<plat::TObject*>(v)); });
    Rehash(ACapacity);
}

int TQzIdObjectDictionary::AddId(int32_t Id, plat::TObject* Obj)
{
    // Growing moves entries to other slots, so it must precede the lookup whose slot is used
    // below.
    GrowForInsert();
    const int k = FindId(Id);
    if (k >= 0)
        return ~k;
    InsertAt(~k, Id, Obj);
    return ~k;
}

plat::TObject* TQzIdObjectDictionary::ExtractId(int32_t Id)
{
    const int k = FindId(Id);
    return k >= 0 ? ExtractSlot(k) : nullptr;
}

void TQzIdObjectDictionary::DeleteId(int32_t Id)
{
    DisposeObject(ExtractId(Id));
}

void TQzIdObjectDictionary::ReplaceValue(int Slot, plat::TObject* Obj)
{
    plat::TObject* old = Value(Slot);
    // The slot gets the new object first, so it never points at a freed one.
    SetValue(Slot, Obj);
    if (old != Obj)
        DisposeObject(old);
}

TQzIdPointerDictionary::TQzIdPointerDictionary(int ACapacity)
    : TQzCustomDictionary(ACapacity)
{
}

void TQzIdPointerDictionary::Clear(int ACapacity)
{
    Empty([](void*) {});
    Rehash(ACapacity);
}

int TQzIdPointerDictionary::AddId(int32_t Id, void* P)
{
    GrowForInsert();
    return Put(FindId(Id), Id, P);
}

} // namespace qz
