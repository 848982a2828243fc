#pragma once
// The classifications of displays and positions that the layout passes
// share (internal to the layout files).

#include <algorithm>
#include <initializer_list>

#include "htmlcss/property/cssenums.h"
#include "platform/geometry.h"

namespace qz::layout {

inline bool OneOf(TDisplayStyle d, std::initializer_list<TDisplayStyle> set)
{
    return std::find(set.begin(), set.end(), d) != set.end();
}

// Inline-level boxes laid out as one block: inline-block, inline-flex,
// inline-table.
inline bool IsAtomicInlineDisplay(TDisplayStyle d)
{
    return d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
}

inline bool OutOfFlowPosition(TElementPosition p)
{
    return p == epAbsolute || p == epFixed || p == epRunning;
}

inline plat::TRectF Moved(plat::TRectF R, float DX, float DY)
{
    return { R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY };
}

} // namespace qz::layout
