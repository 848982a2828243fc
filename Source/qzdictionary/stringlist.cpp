/*
 * Wraps each object with its name, keeping hold of the pair until Add has returned without
 * raising.
 */
#include "qzdictionary/stringlist.h"

#include <memory>

namespace qz {

TQzStringList::TQzStringList(int ACapacity)
    : TQzTypedObjectDictionary(ACapacity, true)
{
}

void TQzStringList::AddObject(const plat::String& Name, plat::TObject* Obj)
{
    auto pair = std::make_unique<TQzNameObjectPair>(Name, Obj);
    Add(Name, pair.get());
    pair.release();
}

} // namespace qz
