#pragma once
// The fieldset: its first "legend" child straddles the top border (the
// built-in sheet places it absolutely, lifted by part of its height), is
// painted before the rest of the content, and the border leaves a gap
// where it sits.

#include "htmldraw/element/element.h"

namespace qz {

class TFieldSetElement : public TElement {
public:
    TQzNodeClass ClassType() const override;

    // The legend the fieldset draws and leaves room for: its first child
    // tagged "legend" as the last box pass found it, nil without one (or
    // when that child has left the fieldset since).
    TElement* Legend() const;

    void CalcBoxes(TFlow* Flow) override;
    void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI) override;
    void DrawBorder(const TQzDrawInfo& DI) override;

private:
    // Not owned. Only ever compared with the children before it is
    // followed, so a legend removed or freed since is never touched.
    TElement* FLegend = nullptr;
    bool IsLegendChild(const TElement* E) const;
    // The ends of the border's gap, as distances from the border box's
    // left edge.
    void GapEnds(TElement& L, float& X1, float& X2);
};

} // namespace qz
