#pragma once
// A layout for a view of fixed height may stop laying out a flow's lines
// once they are wholly below the view, where what it leaves out can be
// shown never to paint into the view (internal to the layout files).

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace qz {
class TElement;
class TFlow;
class TQzDocument;
class TQzLineBlock;
}

namespace qz::layout {

inline constexpr float kNoBound = std::numeric_limits<float>::infinity();

// What the view may still show below its bottom edge: glyphs above their
// line box (a tight line-height), shadows and outlines of the first boxes
// left out, small negative margins. A box that paints more than half of
// this above itself is never left out; the other half is for the margins.
inline constexpr float kBoundSlack = 256;

// What a bounded layout finds out about the tree once, kept for the
// layout (the tree does not change during it).
struct TBoundAnswers {
    explicit TBoundAnswers(TQzDocument& Doc);
    // The negative vertical margins of the whole page add up to less than
    // half the slack: none of them, nor all together, pulls anything left
    // out into the view.
    bool SmallMargins = false;
    // Per flow, the blocks at its end none of which may paint above itself.
    std::unordered_map<const TFlow*, std::unordered_set<const TQzLineBlock*>> CleanTails;
    // Per box: it and every box around it hold the bound; what follows it
    // in the flows around it stays below.
    std::unordered_map<const TElement*, bool> Holds, FollowingBelow;
    // Boxes whose subtree's box pass waits until the layout reaches them
    // (a long page's boxes below the view are then never made), with what
    // the box pass gave the box, for the subtree's pass then.
    struct TWaitingBoxes {
        float InnerWidth, MinW, MaxW;
        uint32_t SizeFlags;
    };
    std::unordered_map<const TElement*, TWaitingBoxes> BoxesWaiting;
};

// True when no box out of the flow is placed by the height of its
// containing box (a bottom offset, a percentage top or height): a layout
// that leaves out the end of a flow shortens every box around it, and
// such a box would move.
bool BoundKeepsPositionedBoxes(TQzDocument& Doc);

// The bound in Owner's flow coordinates for this layout: the lines of its
// flow that start below it may be left out. kNoBound when the layout has
// no bound, or when Owner or a box around it sizes or paints from its
// whole content (tables, flex boxes, columns, floats, scrolling boxes,
// backgrounds with images, rounded corners, offsets, transforms, vertical
// writing).
float FlowBound(TElement& Owner);

// E's subtree may wait for its box pass until the layout reaches E: E
// and every box around it hold the bound, so that no size of theirs
// follows what E holds (the widths of its content are asked of nothing
// but E's own lines).
bool BoxesMayWait(TElement& E);
// E's subtree waits for its box pass in this layout; Take also ends the
// wait, for the caller who makes the boxes now.
bool BoxesWaiting(const TElement& E);
bool TakeWaitingBoxes(const TElement& E, TBoundAnswers::TWaitingBoxes& Sizes);

// Nothing from From to the flow's end may paint above the top of From's
// line: offsets, negative margins, transforms, fixed boxes, boxes placed
// from a containing box outside, shadows and outlines reaching further
// than the slack. Blocks made after the flow was first asked (a word cut
// at a line's end) are taken to reach up.
bool RestStaysBelow(TFlow& F, TQzLineBlock* From);

// Nothing that follows Owner's box in the flows around it may paint above
// where it is: a box that ends early moves what follows it up, and that
// must stay below the view as well.
bool FollowingStaysBelow(TElement& Owner);

} // namespace qz::layout
