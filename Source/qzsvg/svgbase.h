#pragma once
// The element classes of SVG content below the svg root. There is no SVG
// parser: the HTML parser builds SVG markup into the document tree, and each
// SVG tag becomes one of these element classes. TSVGBaseElement turns SVG
// attributes into style (presentation attributes become presentational CSS,
// below author rules and the style attribute), finds its svg root (its
// container), applies its transform around the user-space origin, paints
// its children, and answers hit tests through the shapes' point tests. The
// paint operations (fill brushes, stroke pens, paint servers, clip paths)
// are in svgpaint.cpp.
//
// Geometry of every SVG element is in the user space its svg root sets up
// with one canvas transform; the draw info offsets inside it are 0.

#include <memory>

#include "htmldraw/element/element.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/pen.h"
#include "qzsvg/svghitindex.h"
#include "qzsvg/svgstyle.h"

namespace qz {

class TSVGElement;
class TSVGClipPathElement;

// The id a clip-path value names: the text after its first "#" up to the
// ")" after it (url(#c1) and #c1 give c1); without "#" the text from its
// start, without ")" uncut.
plat::String ClipPathIdOf(plat::StringView Value);

// A transform list of SVG attributes outside CSS (gradientTransform,
// patternTransform) as a matrix, the first item of the text applied last.
// Bound to Style for em units; identity for text that is no transform.
TQzMatrixData ParseTransformList(plat::StringView Text, TBaseElementStyle* Style);

// The end of a linear gradient's line in user space that gives the stripes
// of the line from Start along (DX, DY) of the gradient's own space, which
// Transform and then a scale by (SX, SY) (the bounding box) map into user
// space; Start is already in user space.
plat::TPointF UserGradientEnd(
    plat::TPointF Start, float DX, float DY, const TQzMatrixData& Transform, float SX, float SY);

// SVG presentation attributes rank below every rule of the style sheets
// (the style attribute above them): builds E's own sheet that way when it
// is due. The sheet it replaces goes to Dropped, to be freed once the style
// pass no longer reads its declarations.
void LoadSVGSelfSheet(TElement& E, std::unique_ptr<TCSSStyleSheet>& Dropped);

// SVG's mixed-case attribute names (viewBox, gradientTransform ...) the
// parser read in lower case get their spelling back in E's attribute list,
// so that the markup written out is SVG; look-ups ignore case either way.
void RestoreSVGSpelling(TElement& E);

// A length in user units: a plain number as it stands, a percentage of
// Ref, other units in pixels; 0 for auto.
float SVGLength(TMeasure M, float Ref);

// The nearest svg element above N (N itself not counted); nil outside SVG
// content. SVG elements take it as their container.
TSVGElement* NearestSVGRoot(const TQzNode* N);

// What percentages of SVG content refer to: the viewport of the nearest svg
// above an element, in that svg's user units (its view box's size when it
// has one, else its own width and height). A length that is neither
// horizontal nor vertical (a circle's r) takes Diagonal, the size's
// normalised diagonal sqrt((W² + H²) / 2).
struct TSVGViewport {
    float Width = 0, Height = 0;
    float Diagonal() const;
};
// The viewport N's percentages refer to; 0 x 0 outside SVG content.
TSVGViewport SVGViewportOf(const TQzNode* N);
// A declared transform-origin of SVG content N in its user space: against
// the nearest svg's viewport (its view box when it has one).
void SVGViewBoxOrigin(const TQzNode* N, TTransform& T, float& OX, float& OY);
// E's container made that svg element (the document outside one), with
// the change announced when it is one.
void TakeSVGContainer(TElement& E);

// Looks up SVG's camelCase attribute names without regard to case: the HTML
// parser lower-cases them.
plat::String SVGAttr(const TElement& E, plat::StringView Name);
bool HasSVGAttr(const TElement& E, plat::StringView Name);

class TSVGBaseElement : public TElement {
public:
    TSVGBaseElement();
    ~TSVGBaseElement() override;
    TQzNodeClass ClassType() const override;

    // The clipPath element ClipPathId names, found below the svg root; not
    // owned, nil until resolved.
    TSVGClipPathElement* ClipPath = nullptr;
    plat::String ClipPathId;
    // The brush made from the paint server the fill names; made at the
    // first painting, owned.
    std::unique_ptr<TQzBrush> FillBrush;

    TSVGElementStyle* SVGStyle() const { return static_cast<TSVGElementStyle*>(Style()); }
    // The svg root this element belongs to; nil outside one.
    TSVGElement* SVGRoot() const;

    // Adds the element's geometry to a clip path; containers add their
    // children's.
    virtual void AddToPath(TQzPath& Path);
    // The box of the parent's space that holds every point the element's
    // hit test can answer True for, as last painted; False when not known
    // (the element is then always tested).
    virtual bool HitBounds(plat::TRectF& R);
    bool HitCandidates(float X, float Y, std::vector<int>& Out) override;
    virtual void GetStats(TSVGStats& Stats);

    // ---- Paint (svgpaint.cpp) ----

    float FillOpacity() const;
    // The fill colour with its alpha scaled by Opacity and fill-opacity; 0
    // without a fill.
    uint32_t FillColor(float Opacity);
    // The paint-server brush (owned by the element) or the canvas's solid
    // brush; nil when nothing fills.
    TQzBrush* GetFillBrush(float Opacity, const plat::TRectF& R);
    // The canvas's pen for the stroke; nil when nothing strokes.
    TQzPen* GetStrokePen(float Opacity);
    bool HasFill(float Opacity);
    // A stroke of a set width (a default one-pixel stroke does not count
    // for hit testing).
    bool HasStroke();
    std::unique_ptr<TQzBrush> CreatePaintServerBrush(const plat::TRectF& R);
    void ResolveClipPath();
    // Saves the canvas state and clips to the clip path; False (nothing
    // saved) without one.
    bool ApplyClipPath();

    // ---- Element overrides ----

    TElementStyleClass GetStyleClass() override;
    TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override;
    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    void ParseAttributes(THtmlParser& HP) override;
    using TElement::ParseAttributes;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void CalcContainer() override;
    void ResolvePositioning() override;
    void UpdateStyleFlags() override;
    void RefreshStyle() override;
    void CalcBoxes(TFlow* Flow) override;
    bool CalcLayout() override;
    bool IsReplacedElement() override { return true; }
    void Draw(TFlow* Flow, const TQzDrawInfo& DI) override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    void DrawBlock(TFlow* Flow, const TQzDrawInfo& DI) override { DrawInline(Flow, DI); }
    bool MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI) override;
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
    // The point the element's transform turns around: the user-space
    // origin, unless a transform-origin is declared (keywords and
    // percentages then refer to the element's box).
    void SVGTransformOrigin(float& OX, float& OY, TTransform& T);
    // M from the style's transform; False when it scales to nothing.
    bool CalcSVGMatrix();
    void PointToLocal(plat::TPointF& P) override { InverseTransformPoint(P); }
    void AddContentOffset(float& X, float& Y) override
    {
        X = 0;
        Y = 0;
    }

    // The element's transform applied to the canvas; False when it scales
    // to nothing (nothing may be painted). Restore with RestoreTransform.
    bool ApplySVGTransform();
    // A point of the svg root's user space mapped into the element's own
    // (through the inverse of its transform).
    plat::TPointF ToOwnSpace(float X, float Y);
    // The children that are SVG elements, painted in order.
    void DrawChildren(TFlow* Flow, const TQzDrawInfo& DI);
    // FStrokeWidth from the style's stroke-width.
    void ResolveStrokeWidth();
    // The stroke width in pixels (FStrokeWidth).
    float StrokeWidthPx() const { return SVGStyle() ? SVGStyle()->FStrokeWidth : 0; }
    // The element's own opacity, clamped to 1.
    float OwnOpacity() const;

protected:
    // The children, the last painted first: True at the first one hit.
    bool ChildrenHit(float X, float Y);
    // The box R of the element's own space in its parent's: through its
    // transform.
    plat::TRectF ToParentSpace(const plat::TRectF& R) const;
    // Adds what Add adds to Path, through the element's own transform.
    template <class F> void AddTransformed(TQzPath& Path, F&& Add);

private:
    // The children by their boxes, for containers of many; made at
    // painting.
    std::unique_ptr<TSVGHitIndex> FHitIndex;
    // What the paint-server brush was made for.
    plat::TRectF FFillBrushBox {};
    float FFillBrushOpacity = 1;
};

template <class F> void TSVGBaseElement::AddTransformed(TQzPath& Path, F&& Add)
{
    TSVGElementStyle* s = SVGStyle();
    if (!s || !s->HasTransform()) {
        Add(Path);
        return;
    }
    CalcSVGMatrix();
    std::unique_ptr<TQzPath> own = Path.ClassType()->Create(Path.ForClip());
    Add(*own);
    own->Transform(M());
    Path.AddPath(*own);
}

class TSVGDefsElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    void DrawInline(TFlow*, const TQzDrawInfo&) override { }
    bool IsPointInside(float, float, float, float, bool, bool) override { return false; }
};

class TSVGClipPathElement : public TSVGDefsElement {
public:
    TQzNodeClass ClassType() const override;
};

class TSVGGElement : public TSVGBaseElement {
public:
    TQzNodeClass ClassType() const override;
    bool IsReplacedElement() override { return false; }
    bool IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside) override;
};

// An a element inside SVG content: a group that is also a link.
class TSVGAElement : public TSVGGElement {
public:
    TQzNodeClass ClassType() const override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
};

} // namespace qz
