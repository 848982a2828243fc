#pragma once
// Frames and framesets, laid out as ordinary blocks. A frame shows the
// text of its "src" (it loads no document of its own); a frameset keeps
// its track list for the host application, which may fill the per-frame
// sizes and resize neighbouring frames through it. A frame that the user
// resizes reports its new size to its frameset.

#include <vector>

#include "htmlcss/value/measure.h"
#include "htmldraw/element/element.h"

namespace qz {

class TFrameElement : public TElement {
public:
    TQzNodeClass ClassType() const override;

    // "src" becomes the frame's text content; everything else as for any
    // element.
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    // The pointer-target search; when it changed the user size of the
    // frame, the parent frameset's UpdateSize gets the new size.
    bool MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI) override;
};

class TFrameSetElement : public TFrameElement {
public:
    TQzNodeClass ClassType() const override;

    // One measure per non-empty item of "rows" or "cols" (the later of the
    // two attributes counts), with the frameset's style, and its inner
    // height (rows) or width (cols) for percentages.
    std::vector<TMeasure> Rows;
    // Pixel size of each frame in frame order: heights when IsRows, widths
    // otherwise. Filled by the host application; nothing here does.
    std::vector<int> Sizes;
    bool IsRows = false;

    // The frames are the children that are frames (nested framesets
    // included). Frame's place among them; -1 when it is not a child.
    int FrameIndex(const TElement* Frame) const;
    // Frame's entry of Sizes; 0 without one.
    int FrameSize(const TElement* Frame) const;
    // The sum of the sizes of the frames before E; 0 when E is no child.
    int FrameLeft(const TElement* E) const;
    // Frame E takes the size h (rows) or W (cols) and the frame after it
    // the difference, so the sum stays; nothing for the last frame, for a
    // size of 0 or for an element that is no frame child.
    void UpdateSize(const TElement* E, int W, int h);

    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;

private:
    void ParseTrackList(plat::StringView Value, bool ARows);
};

} // namespace qz
