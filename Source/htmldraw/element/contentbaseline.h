#pragma once

namespace qz {

// A replaced element whose content has a baseline of its own (a formula)
// derives from this too: where it is aligned to the baseline, the line
// stands it by that baseline. Other replaced elements stand on the line
// with their bottom margin edge.
class TContentBaseline {
public:
    virtual ~TContentBaseline() = default;
    // The baseline's distance from the top of the content box; False when
    // the content has none.
    virtual bool ContentBaseline(float& Ascent) = 0;
};

// The content baseline of an element that has one.
template <class TElementType> bool ContentBaselineOf(TElementType* Element, float& Ascent)
{
    auto* c = dynamic_cast<TContentBaseline*>(Element);
    return c && c->ContentBaseline(Ascent);
}

} // namespace qz
