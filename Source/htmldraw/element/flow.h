#pragma once
// The formatting context of one element's content: the chain of the line
// blocks of its children and the lines they are broken into. Here is the
// part that the element tree and the document keep and reset; the box pass
// and line layout fill in the rest.

#include "platform/geometry.h"

namespace qz {

class TElement;
class TQzLineBlock;

class TFlow {
public:
    explicit TFlow(TElement* AOwner)
        : Owner(AOwner)
    {
    }
    TFlow(const TFlow&) = delete;
    TFlow& operator=(const TFlow&) = delete;

    // The element whose content this is; not owned.
    TElement* Owner;
    // The ends of the chain of blocks (the blocks belong to their elements).
    TQzLineBlock* FirstBlock = nullptr;
    TQzLineBlock* LastBlock = nullptr;
    float Bottom = 0;
    float MaxContentWidth = 0;
    float MinWidth = 0;
    plat::TRectF ContentRect {};

    // Forgets the chain and what was measured: the next box pass builds it.
    void Reset();
};

} // namespace qz
