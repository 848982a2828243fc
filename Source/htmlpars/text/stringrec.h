#pragma once
// An interned name: the item parser and the style engine keep tag and
// attribute names as these records in their dictionaries, so that a name
// seen again shares the stored string and its hash.

#include <cstdint>

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzdictionary/stringhash.h"

namespace qz {

class TQzStringRec : public plat::TObject {
public:
    explicit TQzStringRec(plat::String AValue)
        : Value(std::move(AValue))
        , Hash(RSHash(Value))
    {
    }

    plat::String Value;
    int32_t Hash; // RSHash of Value
};

} // namespace qz
