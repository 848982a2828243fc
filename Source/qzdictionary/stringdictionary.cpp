/*
 * Finds stored values by a string key whose hash serves as the table id. The key is read out of
 * the stored value at each comparison, so it must not change while the value is in the table.
 * Adding replaces the value under an equal key, while different keys with one hash keep separate
 * entries.
 */
#include "qzdictionary/stringdictionary.h"

namespace qz {

TQzObjectDictionary::TQzObjectDictionary(
    int ACapacity, bool AOwnsObjects, TQzObjectKeyFunc AKeyFunc, TQzStringHashFunc AHashFunc)
    : TQzIdObjectDictionary(ACapacity, AOwnsObjects)
    , FKeyFunc(AKeyFunc)
    , FHashFunc(AHashFunc ? AHashFunc : static_cast<TQzStringHashFunc>(&DefaultStringHash))
{
}

bool TQzObjectDictionary::TryGetValue(plat::StringView Key, plat::TObject*& Obj) const
{
    const int k = FindKey(Hash(Key), Key);
    if (k < 0)
        return false;
    // Written only on a hit, and never with nil, since a nil entry matches no key.
    Obj = Value(k);
    return true;
}

int TQzObjectDictionary::AddHashed(int32_t Hash, plat::StringView Key, plat::TObject* Obj)
{
    GrowForInsert();
    int k = FindKey(Hash, Key);
    if (k >= 0) {
        ReplaceValue(k, Obj);
        return k;
    }
    // A miss at slot 5 comes back as -6, and ~(-6) is 5 again.
    k = ~k;
    InsertAt(k, Hash, Obj);
    return k;
}

plat::TObject* TQzObjectDictionary::AddObject(plat::TObject* Obj)
{
    const plat::String& key = FKeyFunc(Obj);
    AddHashed(Hash(key), key, Obj);
    return Obj;
}

plat::TObject* TQzObjectDictionary::ExtractHashed(int32_t Hash, plat::StringView Key)
{
    const int k = FindKey(Hash, Key);
    return k >= 0 ? ExtractSlot(k) : nullptr;
}

TQzPointerDictionary::TQzPointerDictionary(int ACapacity, TQzRecordKeyFunc AKeyFunc, TQzStringHashFunc AHashFunc)
    : TQzIdPointerDictionary(ACapacity)
    , FKeyFunc(AKeyFunc)
    , FHashFunc(AHashFunc ? AHashFunc : static_cast<TQzStringHashFunc>(&DefaultStringHash))
{
}

bool TQzPointerDictionary::TryGetValueP(const char16_t* P, int Len, void*& Rec) const
{
    const int k = FindKeyP(FHashFunc(P, Len), P, Len);
    if (k < 0)
        return false;
    Rec = Value(k);
    return true;
}

int TQzPointerDictionary::AddHashed(int32_t Hash, plat::StringView Key, void* P)
{
    GrowForInsert();
    // A replaced pointer is dropped without freeing its record.
    return Put(FindKey(Hash, Key), Hash, P);
}

} // namespace qz
