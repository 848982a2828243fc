#pragma once
// Where the document's fixed boxes paint in the view: a scroll keeps the
// moved pixels of everything else and repaints only these places, the
// ones the boxes' old pixels were carried to and the uncovered strip.

#include <vector>

#include "htmldraw/document/document.h"

namespace qz {

// The client-pixel rectangles (within Client) that cover all a fixed box
// of Doc and what it holds may paint as last laid out: border boxes,
// overflowing content, shadows, outlines, nested fixed boxes. False when
// that cannot be told from the boxes alone (a background fixed to the
// view, a transform inside or around a fixed box, a document that asks
// for full repaints): the caller repaints the whole view then.
bool QzFixedBoxExtents(TQzDocument& Doc, const plat::TRect& Client, std::vector<plat::TRect>& Out);

// The same, kept from one scroll to the next: a fixed box stays where it
// is in the view while the document scrolls, so its extent holds until a
// layout, an edit of the tree or of a style, or a repaint request (a box
// scrolled inside its overflow, a drag) says that it may have moved. A
// wheel step then walks no box.
class TQzFixedExtents {
public:
    bool Get(TQzDocument& Doc, const plat::TRect& Client, std::vector<plat::TRect>& Out);
    // The walks made so far (tests see that a scroll reuses the last one).
    int Walks() const { return FWalks; }

private:
    struct TKey {
        const TQzDocument* Doc;
        uint64_t Layouts, TreeEdits, StyleEdits, Repaints;
        float Scale;
        int DragX, DragY;
        bool operator==(const TKey&) const = default;
    };
    bool FValid = false;
    TKey FKey {};
    bool FBounded = false;
    // In the view's CSS pixels, independent of the scroll position.
    std::vector<plat::TRectF> FExtents;
    int FWalks = 0;
};

} // namespace qz
