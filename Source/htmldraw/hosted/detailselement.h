#pragma once
// The element of the tag "details": closed, it shows only its "summary"
// children; each release of a mouse button on it opens or closes it. Its
// open state is the :checked pseudo-class of its style.

#include "htmldraw/element/element.h"

namespace qz {

class TDetailsElement : public TElement {
public:
    TQzNodeClass ClassType() const override;

    bool Open() const;
    // Closed, every child but a displayed summary is hidden (its controls
    // too) for this box pass: its computed display becomes none until its
    // style is computed again.
    void CalcBoxes(TFlow* Flow) override;
    // What its box pass adds comes before the children's.
    bool ResetsWithBoxes() const override { return true; }
    // The release toggles the open state and asks for a new layout.
    void DoMouseDown(int X, int Y, bool Down, bool& Ignore, plat::TShiftState Shift) override;

private:
    void HideClosedContent();
};

} // namespace qz
