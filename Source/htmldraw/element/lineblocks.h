#pragma once
// Line blocks: the pieces of an element that take part in line layout (a
// word or blank run of a text element, the markers of an inline element, the
// one block of a block-level child ...). An element owns its blocks; the
// flow of its container only chains them. Here are the block record and the
// owning list; the operations on them come with line layout.

#include "htmlcss/cssenums.h"
#include "qzcanvas/text/textruns.h"
#include "qzutils/objectlist.h"

namespace qz {

class TElement;

class TQzLineBlock : public TQzTextRun {
public:
    // The chain of the enclosing flow.
    TQzLineBlock* NextBlock = nullptr;
    TQzLineBlock* PreviousBlock = nullptr;
    // The element the block belongs to; not owned.
    TElement* E = nullptr;
    // In the coordinates of the flow's owner.
    float Left = 0, Top = 0;
    float LogicalHeight = 0;
    float Ascent = 0;
    TVAlign VAlign = vaBaseLine;
};

// Owns its blocks.
class TQzLineBlocks : public TQzObjectListOf<TQzLineBlock> {
public:
    TQzLineBlocks()
        : TQzObjectListOf<TQzLineBlock>(true)
    {
    }
};

} // namespace qz
