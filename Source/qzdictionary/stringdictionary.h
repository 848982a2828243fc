#pragma once
// String-keyed dictionaries: id tables whose id is the hash of a key string
// that lives inside the stored object or record. Keys compare
// case-sensitively as whole UTF-16 strings; a key is compared only where the
// 32-bit hash matches, and entries with equal hashes stand side by side.

#include <cstdint>

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzdictionary/iddictionary.h"
#include "qzdictionary/stringhash.h"

namespace qz {

// Where the key of a stored object or record is.
using TQzObjectKeyFunc = const plat::String& (*)(const plat::TObject* Obj);
using TQzRecordKeyFunc = const plat::String& (*)(const void* Rec);

// Key accessors for a string member (also one of a base class):
// ObjectKey<TMyItem, &TMyItem::FName>.
template <class T, auto Key> const plat::String& ObjectKey(const plat::TObject* Obj)
{
    return static_cast<const T*>(Obj)->*Key;
}
template <class T, auto Key> const plat::String& RecordKey(const void* Rec)
{
    return static_cast<const T*>(Rec)->*Key;
}

// Whole-string key equality; the same string instance matches at once.
inline bool SameKey(const plat::String& Key, const char16_t* P, size_t Len)
{
    return Key.size() == Len && (Key.data() == P || std::char_traits<char16_t>::compare(Key.data(), P, Len) == 0);
}

class TQzObjectDictionary : public TQzIdObjectDictionary {
public:
    // A nil `AHashFunc` selects DefaultStringHash.
    TQzObjectDictionary(
        int ACapacity, bool AOwnsObjects, TQzObjectKeyFunc AKeyFunc, TQzStringHashFunc AHashFunc = nullptr);

    TQzObjectKeyFunc KeyFunc() const { return FKeyFunc; }
    TQzStringHashFunc HashFunc() const { return FHashFunc; }
    int32_t Hash(plat::StringView Key) const { return FHashFunc(Key.data(), int(Key.size())); }

    int FindKey(int32_t Hash, plat::StringView Key) const { return FindKeyP(Hash, Key.data(), int(Key.size())); }
    int FindKeyP(int32_t Hash, const char16_t* P, int Len) const
    {
        return FindMatch(Hash, [&](void* v) { return KeyMatches(static_cast<plat::TObject*>(v), P, size_t(Len)); });
    }
    bool TryGetValue(plat::StringView Key, plat::TObject*& Obj) const;

    // Replaces the object stored under `Key` (freeing the old one when
    // owning, unless it is `Obj` itself) or inserts a new entry with id
    // `Hash`; returns the slot.
    int AddHashed(int32_t Hash, plat::StringView Key, plat::TObject* Obj);
    // `Key` only finds the place; the entry's key is the one inside `Obj`,
    // which must equal it.
    int Add(plat::StringView Key, plat::TObject* Obj) { return AddHashed(Hash(Key), Key, Obj); }
    // Stores `Obj` under its own key and returns it.
    plat::TObject* AddObject(plat::TObject* Obj);

    // Removes the entry and hands its object back unfreed; nullptr when absent.
    plat::TObject* ExtractHashed(int32_t Hash, plat::StringView Key);
    plat::TObject* Extract(plat::StringView Key) { return ExtractHashed(Hash(Key), Key); }
    void Delete(plat::StringView Key) { DisposeObject(Extract(Key)); }

private:
    // A nil object (stored by a caller) matches no key.
    bool KeyMatches(const plat::TObject* Obj, const char16_t* P, size_t Len) const
    {
        return Obj && SameKey(FKeyFunc(Obj), P, Len);
    }

    TQzObjectKeyFunc FKeyFunc;
    TQzStringHashFunc FHashFunc;
};

class TQzPointerDictionary : public TQzIdPointerDictionary {
public:
    // A nil `AHashFunc` selects DefaultStringHash.
    TQzPointerDictionary(int ACapacity, TQzRecordKeyFunc AKeyFunc, TQzStringHashFunc AHashFunc = nullptr);

    TQzRecordKeyFunc KeyFunc() const { return FKeyFunc; }
    TQzStringHashFunc HashFunc() const { return FHashFunc; }
    int32_t Hash(plat::StringView Key) const { return FHashFunc(Key.data(), int(Key.size())); }

    int FindKey(int32_t Hash, plat::StringView Key) const { return FindKeyP(Hash, Key.data(), int(Key.size())); }
    int FindKeyP(int32_t Hash, const char16_t* P, int Len) const
    {
        return FindMatch(Hash, [&](void* v) { return KeyMatches(v, P, size_t(Len)); });
    }
    bool TryGetValue(plat::StringView Key, void*& P) const { return TryGetValueP(Key.data(), int(Key.size()), P); }
    // Looks up the `Len` characters at `P` without making a string.
    bool TryGetValueP(const char16_t* P, int Len, void*& Rec) const;
    // Replaces the pointer stored under `Key` or inserts; returns the slot.
    int AddHashed(int32_t Hash, plat::StringView Key, void* P);

private:
    bool KeyMatches(const void* Rec, const char16_t* P, size_t Len) const
    {
        return Rec && SameKey(FKeyFunc(Rec), P, Len);
    }

    TQzRecordKeyFunc FKeyFunc;
    TQzStringHashFunc FHashFunc;
};

} // namespace qz
