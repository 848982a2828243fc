#pragma once
// The node list typed for elements: an element's child list, owning its
// children and not reference-counted.

#include "htmlpars/tree/nodelist.h"

namespace qz {

class TElement;

class TElementList : public TQzNodeList {
public:
    TElementList()
        : TQzNodeList(true, false)
    {
    }
    // Entry Index as an element (EListError out of range); nil for a node
    // of another class.
    TElement* GetElement(int Index) const;
};

} // namespace qz
