#pragma once
// The classifications of displays and positions that the layout passes
// share (internal to the layout files), and their stack room.

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "htmlcss/property/cssenums.h"
#include "platform/graphics/geometry.h"

namespace qz {
class TBaseElementStyle;
class TElement;
}

namespace qz::layout {

// A level of the passes that nest with the tree (a box laid out inside its
// container's line breaking, a class's own box pass) takes a few kilobytes
// of stack, more under the sanitizers; the margin leaves room for one level
// and whatever text measuring it calls, then a fresh stack of the given
// size takes the deeper levels.
inline constexpr size_t kStackMargin = 1 << 20;
inline constexpr size_t kFreshStackBytes = 16 << 20;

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

// The box whose padding box is the containing block of E, an absolute box
// with offsets: the nearest positioned, floated or transformed ancestor
// (the one whose origin paints it); nullptr for the initial containing
// block, the view at the document's origin.
TElement* AbsoluteContainingBox(TElement* E);

// How far a sticky box is moved, on one axis, from where the flow put it:
// so far that its border box stays inside its nearest scrollport (the view
// when no ancestor clips) by its insets, never so far that its margin box
// leaves its containing block. 0 for any other box and in paged output,
// where a sticky box is a relative one.
float StickyShift(TElement* E, bool Vertical);

// A table's row group: it keeps no box of its own, as the table places the
// group's rows in its own content coordinates, so the group adds no offset
// (not even its margins, borders or padding) to what lies in it.
bool IsRowGroup(TElement* E);

// How far the box shadow of a box with style S can paint beyond its border
// box (0 without one).
float BoxShadowReach(TBaseElementStyle& S);
// The same for its text shadow, beyond the text's own rectangle.
float TextShadowReach(TBaseElementStyle& S);
// How far its outline paints beyond the border box, the offset moving it
// out (0 without one).
float OutlineReach(TBaseElementStyle& S);

} // namespace qz::layout
