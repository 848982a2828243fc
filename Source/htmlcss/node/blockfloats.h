#pragma once
// Float bookkeeping of a block. Block layout places floated boxes and then
// flows lines and blocks around them; every block that has floats to respect
// owns one map with a list of bands per side. A band says, for a range of y,
// how far the floats on that side reach into the block from its edge. A
// float added to a block is passed on, translated, to the enclosing blocks
// up to the first one that starts a block formatting context, so that
// siblings further out flow around it too.
//
// Coordinates are pixels in the owner's content box: y grows downward, a
// left band's width is measured from the left content edge, a right band's
// from the right content edge.

#include <cstddef>
#include <limits>
#include <unordered_set>
#include <vector>

#include "htmlcss/cssforward.h"

namespace qz {

struct TBlockSideRec {
    // The band [Top, Bottom).
    float Top = 0;
    float Bottom = 0;
    float Width = 0;
    // The floated element that made or last changed the band; not owned.
    TStyledHTMLNode* Element = nullptr;
    // The smallest top of this band and those after it: bands may overlap,
    // so tops alone are not in order, and queries stop where it shows that
    // no later band can reach up to them.
    float MinTopOnward = 0;
};

// One side's bands, kept in ascending y order: bottoms never decrease along
// the list, which lets queries start at the first band below a y instead of
// scanning every float of a formatting context (a page can hold thousands).
class TBlockSide {
public:
    // Read freely; changed only through the members below, which keep the
    // order and the indexes.
    std::vector<TBlockSideRec> Items;
    // The largest top added since the last Clear.
    float MaxTop = 0;

    // Within [Top, Bottom) the new width replaces what was there (an
    // identical band keeps the larger width); outside it the old widths stay.
    void AddInterval(float Top, float Bottom, float Width, TStyledHTMLNode* Element);
    // Source's bands moved by (-DX, -DY); bands that no longer reach into the
    // block or end above it are dropped.
    void CopyFrom(const TBlockSide& Source, float DX, float DY);
    // Takes out the bands from the first one of a float in Of to the end,
    // which must all be of floats in Of, into Out: bands of floats that
    // move with the lines after an edit, put back one by one as each float
    // is placed again (PutBack). False, with nothing taken, where a band
    // of another float lies among them.
    bool TakeOut(const std::unordered_set<const TStyledHTMLNode*>& Of, std::vector<TBlockSideRec>& Out);
    // Band, its top moved down by DTop and its bottom by DBottom, goes back
    // after the last band: false where it would end above that one.
    bool PutBack(TBlockSideRec Band, float DTop, float DBottom);
    void Clear();
    // Where the side becomes free: the bottom of the last band, 0 without one.
    float ClearTop() const { return Items.empty() ? 0 : Items.back().Bottom; }
    // The first band bottom below Y, infinity when none lies below it.
    float NextBottomBelow(float Y) const
    {
        const size_t i = FirstEndingBelow(Y);
        return i < Items.size() ? Items[i].Bottom : std::numeric_limits<float>::infinity();
    }
    // The widest band meeting [Y1, Y2); an overlap of less than a pixel at
    // either end does not count.
    float WidthAt(float Y1, float Y2) const;
    struct TWidest {
        float Width = 0;
        float Bottom = 0;
    };
    // The band with the largest width (the last of equals).
    TWidest LowestFloat() const;
    // The first y from Y where a box fits beside this side's floats, the
    // other side being clear; W is the width of the floats beside it.
    float FindOnSide(float BoxWidth, float Y, float BoxHeight, float LineWidth, TStyledHTMLNode* Element,
        float& W) const;

private:
    // Every element that made a band since the last Clear (some of those
    // bands may be gone): most boxes placed have none, and need not look
    // through the bands above them for their own.
    std::unordered_set<const TStyledHTMLNode*> FElements;
    // LowestFloat's answer while no band it came from has shrunk or gone.
    mutable TWidest FWidest;
    mutable bool FWidestKnown = true;

    size_t FirstEndingBelow(float Y) const;
    void Added(const TBlockSideRec& Band);
    void Dropped(const TBlockSideRec& Band);
    // Renews MinTopOnward for the bands [First, Last] and as far up before
    // them as it changes.
    void Reindex(size_t First, size_t Last);
};

class TBlockFloats {
public:
    explicit TBlockFloats(TStyledHTMLNode* AOwner)
        : Owner(AOwner)
    {
    }

    TBlockSide LeftSide;
    TBlockSide RightSide;
    // The owner's inner width as of the last Clear, FindPlace or FreeWidth.
    float LineWidth = 0;
    TStyledHTMLNode* Owner;

    void Clear();
    // Adds a floated element's margin box (moved by its relative offsets
    // with ApplyRelative) and passes it on to the enclosing blocks.
    void AddFloat(TStyledHTMLNode* Element, bool ApplyRelative);
    void AddSide(float Top, float Bottom, float LeftWidth, float RightWidth, TStyledHTMLNode* Element);
    // Takes over the container's floats, in the owner's coordinates.
    void InheritFromContainer();
    bool Empty() const { return LeftSide.Items.empty() && RightSide.Items.empty(); }
    // The first y from Y where a box of this size fits between the floats,
    // below the cleared sides; LeftW and RightW are the float widths there.
    float FindPlace(float BoxWidth, float Y, float BoxHeight, TStyledHTMLNode* Element, float& LeftW, float& RightW,
        bool ClearLeft, bool ClearRight);
    // The width left between the floats over [Y, Y + Height).
    float FreeWidth(float Y, float Height, float& LeftW, float& RightW);
};

} // namespace qz
