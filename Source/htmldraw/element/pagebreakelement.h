#pragma once
// The element of the tag "doc-section": where it is drawn a new section of
// pages begins. Its attributes "size" (a page size text) and "margins" (top,
// right, bottom and left lengths) set up the section's pages; its "header"
// and "footer" children name, by their "ref" attribute, the running
// element ("id") to show on the section's pages, chosen by their page
// selectors.

#include "htmldraw/element/element.h"

namespace qz {

class TPageBreakElement : public TElement {
public:
    TQzNodeClass ClassType() const override;

    // The index of the section's first page.
    int FirstPage = 0;

    // The running element to use as this section's header or footer on the
    // current page; nil when neither this section nor an earlier one names
    // one.
    TElement* Header();
    TElement* Footer();

    // Makes the section current from the next page on; a section paints
    // nothing itself (what it holds is painted as usual).
    void Draw(TFlow* Flow, const TQzDrawInfo& DI) override;

private:
    // The section current before this one became current; asked when this
    // one names no header or footer for the page.
    TPageBreakElement* PreviousSection = nullptr;

    // The running element named by the winning "header" or "footer" child.
    TElement* RunningChild(plat::StringView Tag);
};

} // namespace qz
