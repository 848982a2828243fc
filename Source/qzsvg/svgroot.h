#pragma once
// The svg element. Inside an HTML page it is a replaced element: the page's
// layout gives it a box from its intrinsic size (300 x 150 without width,
// height and view box), and it maps its content, the SVG user space, into
// that box through its view box and preserveAspectRatio, with one canvas
// transform. It is the container of every SVG element below it. A nested
// svg (inside SVG content) takes its viewport from its x, y, width and
// height in its parent's user space.

#include "htmldraw/element/element.h"
#include "qzsvg/svgbase.h"

namespace qz {

// preserveAspectRatio's alignment of each axis.
enum TSVGAlign : uint8_t { saMin, saMid, saMax };

// The user space of a view box mapped into a viewport of Width x Height
// whose top-left corner is the origin: scale by the aspect rule, place by
// the alignment. No view box (empty): identity.
TQzMatrixData ViewBoxMatrix(const plat::TRectF& ViewBox, float Width, float Height, TPreserveAspectRatio Aspect,
    TSVGAlign AlignX, TSVGAlign AlignY);

class TSVGElement : public TElement {
public:
    TSVGElement();
    TQzNodeClass ClassType() const override;

    // Inside SVG content (an svg in a g or another svg).
    bool Nested = false;
    bool HasViewBox = false;
    // Left, top, right, bottom in user units.
    plat::TRectF ViewBox {};
    TPreserveAspectRatio PreserveAspect = paMeet;
    TSVGAlign AlignX = saMid, AlignY = saMid;
    // The content transform of the last painting: user space to the
    // canvas coordinates the svg was painted in.
    TQzMatrixData ContentMatrix;

    TSVGElementStyle* SVGStyle() const { return static_cast<TSVGElementStyle*>(Style()); }
    // The viewport the content's percentages refer to, in user units.
    TSVGViewport ContentViewport();
    void GetStats(TSVGStats& Stats);

    TElementStyleClass GetStyleClass() override;
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override;
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    void ParseAttributes(THtmlParser& HP) override;
    using TElement::ParseAttributes;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
    bool IsReplacedElement() override { return true; }
    int32_t AbsolutePositionDelta() override { return 1; }
    void CalcBoxes(TFlow* Flow) override;
    // What the svg asks of a container that sizes itself by its content.
    // A width in percentages gives way to the container down to nothing,
    // and asks for the natural size the box pass found; other sizes as any
    // box's (the drawing inside never widens it).
    float MinContentWidth() override;
    float MaxContentWidth() override;
    // The svg's own layout, then that of the foreignObject content below
    // it (inside groups and nested svg elements too).
    bool CalcLayout() override;
    void Draw(TFlow* Flow, const TQzDrawInfo& DI) override;
    void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI) override;
    void AddContentOffset(float& X, float& Y) override;
    void PointToLocal(plat::TPointF& P) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    bool HitCandidates(float X, float Y, std::vector<int>& Out) override;
    // A hit test of the picture is one pass for the budget of its uses.
    bool MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI) override;
    void MouseWheel(plat::TShiftState, int, plat::TPoint) override { }
    float SurfaceLeft() override { return Nested ? 0 : TElement::SurfaceLeft(); }
    float SurfaceTop() override { return Nested ? 0 : TElement::SurfaceTop(); }

private:
    // The viewport of a nested svg in its parent's user space: its x, y,
    // width and height, percentages of the parent's viewport, the size
    // 100 % of it when not given.
    plat::TRectF NestedViewport();
    void PaintContent(TFlow* Flow, const TQzMatrixData& Content);
    // The matrix from the svg's own box origin to its user space.
    TQzMatrixData BoxMatrix(float Width, float Height) const;
    // The last painting's transform from canvas to user space applies.
    bool FPainted = false;
    // The children by their boxes, for an svg of many; made at painting.
    std::unique_ptr<TSVGHitIndex> FHitIndex;
    // In the box pass, where the page measures what its boxes hold: a
    // width in percentages of a container whose width waits for that
    // measure counts as auto (the natural width), and is resolved once the
    // container is laid out.
    bool FMeasuring = false;
    // The debug output heard that uses of this picture went past their
    // budget.
    bool FUseBudgetSaid = false;
};

} // namespace qz
