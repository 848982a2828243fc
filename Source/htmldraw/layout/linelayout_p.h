#pragma once
// What line breaking and line placement both ask of the boxes on a line.

#include <algorithm>
#include <initializer_list>

#include "htmldraw/element/element.h"

namespace qz::linelayout {

inline bool OneOf(TDisplayStyle d, std::initializer_list<TDisplayStyle> set)
{
    return std::find(set.begin(), set.end(), d) != set.end();
}

inline TDisplayStyle DisplayOf(TElement* E)
{
    TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
    return s ? s->Display() : dsInline;
}

// Inline-block, inline-flex or inline-table: laid out as one box on a line.
inline bool IsAtomicInlineBox(TElement* E)
{
    return OneOf(DisplayOf(E), { dsInlineBlock, dsInlineFlex, dsInlineTable });
}

} // namespace qz::linelayout
