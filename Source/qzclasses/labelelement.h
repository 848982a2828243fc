#pragma once
// The label element: presses, releases and hover over the label go on to
// the input it names: the element whose id is its "for" attribute, or
// without one the first input inside it.

#include "htmldraw/element/element.h"

namespace qz {

class TQzLabelElement : public TElement {
public:
    TQzNodeClass ClassType() const override;

    // Nil when the label names nothing that exists.
    TElement* Target();

    void DoMouseDown(int X, int Y, bool Down, bool& Ignore, plat::TShiftState Shift) override;
    bool MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI) override;
    void MouseEnter(int X, int Y, plat::TShiftState Shift) override;
    void MouseLeave(int X, int Y, plat::TShiftState Shift) override;
    void StyleChanged(bool ForceRecalc) override;

private:
    // Set while a press goes on to the target: labels naming each other
    // pass it on once, not for ever.
    bool FForwarding = false;

    // The target's :hover follows the label's (the flag alone, without a
    // restyle).
    void ForwardHover();
};

} // namespace qz
