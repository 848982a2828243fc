#pragma once
// Typed front-ends over the string-keyed dictionaries: the key is a string
// member of the stored type, values come back as that type. They add only
// casts; the tables themselves stay one implementation.

#include "qzdictionary/stringdictionary.h"

namespace qz {

// T derives from plat::TObject (non-virtually); Key is a pointer to its
// plat::String key member, e.g. TQzTypedObjectDictionary<TItem, &TItem::FName>.
template <class T, auto Key> class TQzTypedObjectDictionary : public TQzObjectDictionary {
public:
    TQzTypedObjectDictionary(int ACapacity, bool AOwnsObjects, TQzStringHashFunc AHashFunc = nullptr)
        : TQzObjectDictionary(ACapacity, AOwnsObjects, &ObjectKey<T, Key>, AHashFunc)
    {
    }

    T* Value(int Slot) const { return static_cast<T*>(TQzObjectDictionary::Value(Slot)); }
    bool TryGetValue(plat::StringView AKey, T*& Obj) const
    {
        const int k = FindKey(Hash(AKey), AKey);
        if (k < 0)
            return false;
        Obj = Value(k);
        return true;
    }
    T* AddObject(T* Obj) { return static_cast<T*>(TQzObjectDictionary::AddObject(Obj)); }
    T* Extract(plat::StringView AKey) { return static_cast<T*>(TQzObjectDictionary::Extract(AKey)); }
    T* GetNext(int& Index) const { return static_cast<T*>(TQzObjectDictionary::GetNext(Index)); }
};

// Records of type T keyed by their plat::String member Key; never freed.
template <class T, auto Key> class TQzTypedPointerDictionary : public TQzPointerDictionary {
public:
    explicit TQzTypedPointerDictionary(int ACapacity, TQzStringHashFunc AHashFunc = nullptr)
        : TQzPointerDictionary(ACapacity, &RecordKey<T, Key>, AHashFunc)
    {
    }

    T* Value(int Slot) const { return static_cast<T*>(TQzPointerDictionary::Value(Slot)); }
    bool TryGetValue(plat::StringView AKey, T*& Rec) const { return TryGetValueP(AKey.data(), int(AKey.size()), Rec); }
    bool TryGetValueP(const char16_t* P, int Len, T*& Rec) const
    {
        const int k = FindKeyP(HashFunc()(P, Len), P, Len);
        if (k < 0)
            return false;
        Rec = Value(k);
        return true;
    }
    // Stores `Rec` under its own key; returns the slot.
    int Add(T* Rec)
    {
        const plat::String& k = Rec->*Key;
        return AddHashed(Hash(k), k, Rec);
    }
};

} // namespace qz
