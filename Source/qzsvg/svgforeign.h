#pragma once
// The foreignObject element: HTML inside an SVG drawing. Its content is laid
// out by the document's own layout, as a box of its own placed at x and y
// of its svg root's user space (x and y become left and top; width and
// height its size), and painted and hit tested in that user space through
// the svg's content transform, like any shape beside it; its own transform
// turns about the user-space origin, and percentages of its x, y, width
// and height refer to the svg's viewport, as a shape's do. It is no SVG shape:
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
    // The containing block of an object's own box, for the page's layout:
    // the svg's viewport in user units, which the box's percentages refer
    // to (false for every other element).
    static bool ContainingBlockOf(TElement& E, plat::TRectF& Block);

    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void CalcContainer() override;
    // Painted and hit in the pass of its svg, as every shape is: no z-index
    // layer of its own, whatever its position makes of it.
    void ResolvePositioning() override;
    // The svg root paints its content in its user space: the object's box
    // lies there, whatever offsets the page passes on.
    void CalcDrawOrigin(TQzDrawInfo& DI) override;
    // At its x and y of the svg's user space, whenever the page positions
    // its out-of-flow boxes: percentages of the svg's viewport, 0 without
    // them (no flow gives it a place to stay at).
    void PositionBox(TFlow* Flow) override;
    // The user-space origin, unless a transform-origin is declared: then
    // measured across the svg's viewport, as for a shape. The transform's
    // own percentages refer to that viewport too (T's reference box).
    void GetTransformOrigin(float& OX, float& OY, float CX, float CY, TTransform& T) override;

private:
    // The width and height attributes, and what they were last declared
    // as: percentages of the svg's viewport become user units once the
    // style pass knows the viewport.
    plat::String FWidthAttr, FHeightAttr, FWidthDeclared, FHeightDeclared;
    void DeclareSizes();
};

} // namespace qz
