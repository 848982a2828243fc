#pragma once
// The foreignObject element: HTML inside an SVG drawing. Its content is laid
// out by the document's own layout, as a box of its own placed at x and y
// of its svg root's user space (x and y become left and top; width and
// height its size), and painted and hit tested in that user space through
// the svg's content transform, like any shape beside it. It is no SVG shape:
// its children are HTML elements, and scripts in them run only as far as
// the document's script policy lets every script of the page run.

#include "htmldraw/element/element.h"

namespace qz {

class TSVGForeignObject : public TElement {
public:
    TQzNodeClass ClassType() const override;

    // Boxes, lines and the place in user space, run by the svg root after
    // its own layout: the content is laid out apart from the page's flows.
    void LayOutContent();

    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void CalcContainer() override;
    // Painted and hit in the pass of its svg, as every shape is: no z-index
    // layer of its own, whatever its position makes of it.
    void ResolvePositioning() override;
    // The svg root paints its content in its user space: the object's box
    // lies there, whatever offsets the page passes on.
    void CalcDrawOrigin(TQzDrawInfo& DI) override;
};

} // namespace qz
