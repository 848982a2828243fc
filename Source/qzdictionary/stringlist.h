#pragma once
// Names with objects in an owning string-keyed dictionary.

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzdictionary/typeddictionary.h"

namespace qz {

class TQzNameObjectPair : public plat::TObject {
public:
    TQzNameObjectPair(plat::String AName, plat::TObject* AObject)
        : Name(std::move(AName))
        , Obj(AObject)
    {
    }

    plat::String Name;
    plat::TObject* Obj; // not owned by the pair
};

class TQzStringList : public TQzTypedObjectDictionary<TQzNameObjectPair, &TQzNameObjectPair::Name> {
public:
    explicit TQzStringList(int ACapacity);

    // Stores a new pair; a pair already stored under `Name` is replaced and
    // freed (its object is not).
    void AddObject(const plat::String& Name, plat::TObject* Obj);
    bool Contains(plat::StringView Name) const { return FindKey(Hash(Name), Name) >= 0; }
};

} // namespace qz
