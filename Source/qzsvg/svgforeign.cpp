#include "qzsvg/svgforeign.h"

#include <algorithm>

#include "htmlcss/value/transform.h"
#include "htmldraw/document/document.h"
#include "qzsvg/svgbase.h"
#include "qzsvg/svgroot.h"

namespace qz {

namespace {

// The viewport of N's svg in user units as the style pass knows it: the
// view box, else a root svg's width and height when they are lengths.
// False when it waits for the layout (a size in percentages or auto).
bool ViewportForStyle(const TQzNode* N, TSVGViewport& VP)
{
    TSVGElement* svg = NearestSVGRoot(N);
    if (!svg)
        return false;
    if (svg->HasViewBox) {
        VP = svg->ContentViewport();
        return true;
    }
    TBaseElementStyle* s = svg->BaseStyle();
    if (!s || svg->Nested || !s->Present(cspWidth) || !s->Present(cspHeight))
        return false;
    TMeasure w = s->Width(), h = s->Height();
    if (w.GetAuto() || h.GetAuto() || w.FMUnit == muPercent || h.FMUnit == muPercent || w.Calc || h.Calc)
        return false;
    VP = { w.AsPixels(), h.AsPixels() };
    return true;
}

} // namespace

TQzNodeClass TSVGForeignObject::ClassType() const
{
    return ElementClassOf<TSVGForeignObject>();
}

void TSVGForeignObject::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TElement::ParseAttribute(Param, Value);
    static constexpr plat::StringView kPresentation[]
        = { u"display", u"font-size", u"opacity", u"transform", u"text-anchor" };
    if (std::find(std::begin(kPresentation), std::end(kPresentation), Param) != std::end(kPresentation))
        AddVirtualCSS2(Param, Value);
    else if (Param == u"font-family")
        AddVirtualCSS2(u"font-family", u"'" + plat::String(Value) + u"'");
    else if (Param == u"width" || Param == u"height") {
        (Param == u"width" ? FWidthAttr : FHeightAttr) = Value;
        (Param == u"width" ? FWidthDeclared : FHeightDeclared) = Value;
    } else if (Param == u"x")
        AddVirtualCSS2(u"left", Value);
    else if (Param == u"y")
        AddVirtualCSS2(u"top", Value);
}

bool TSVGForeignObject::CalcStyle(TCSSStyleSheet& Styles)
{
    // Its x and y, as SVG's presentation attributes, rank below every rule.
    DeclareSizes();
    std::unique_ptr<TCSSStyleSheet> dropped;
    LoadSVGSelfSheet(*this, dropped);
    const bool changed = TElement::CalcStyle(Styles);
    // Whatever the style sheets say, the content is placed at its left and
    // top inside the svg's user space, out of any flow around it.
    if (TElementStyle* s = Style())
        s->SetPosition(epAbsolute);
    return changed;
}

void TSVGForeignObject::DeclareSizes()
{
    // SVG takes a percentage of the viewport, in user units. Where the
    // style pass knows the viewport, the attributes' percentages become
    // lengths here, and the page's layout counts the object's size as
    // fixed, whatever the box around the svg waits for; percentages from
    // rules, and those the viewport is not known for yet, are taken of the
    // viewport when the layout asks for the object's containing block.
    TSVGViewport vp;
    const bool known = ViewportForStyle(this, vp);
    const auto declare = [&](plat::StringView Name, const plat::String& Attr, float Ref, plat::String& Declared) {
        plat::String value = Attr;
        if (known && !Attr.empty()) {
            TMeasure m;
            m.Init(BaseStyle());
            m.Parse(Attr);
            if (m.FMUnit == muPercent && !m.Calc)
                value = plat::FloatToStr(double(Ref) * m.FValue / 100) + u"px";
        }
        if (value == Declared)
            return;
        Declared = value;
        AddVirtualCSS2(Name, value);
        // Built again below, so the attribute keeps its rank under rules.
        Flags.Exclude(efSelfStyleProcessed);
    };
    declare(u"width", FWidthAttr, vp.Width, FWidthDeclared);
    declare(u"height", FHeightAttr, vp.Height, FHeightDeclared);
}

void TSVGForeignObject::CalcContainer()
{
    TakeSVGContainer(*this);
}

void TSVGForeignObject::ResolvePositioning()
{
    TElement::ResolvePositioning();
    if (TElementStyle* s = Style())
        s->ZIndex = 0;
}

void TSVGForeignObject::CalcDrawOrigin(TQzDrawInfo& DI)
{
    DI.CX = DI.CY = DI.ACX = DI.ACY = 0;
    TElement::CalcDrawOrigin(DI);
}

void TSVGForeignObject::GetTransformOrigin(float& OX, float& OY, float CX, float CY, TTransform& T)
{
    // CX, CY is where the svg's user space starts in the coordinates the
    // transform is applied in (the box lies at x, y of that space).
    TBaseElementStyle* s = BaseStyle();
    float x = 0, y = 0;
    if (s && s->Present(cspTransformOrigin))
        SVGViewBoxOrigin(this, T, x, y);
    // The percentages of the transform itself (translate(10%)) refer to
    // the same box as its origin: the viewport, not the object's own box.
    const TSVGViewport vp = SVGViewportOf(this);
    T.RefWidth = vp.Width;
    T.RefHeight = vp.Height;
    OX = CX + x;
    OY = CY + y;
}

bool TSVGForeignObject::ContainingBlockOf(TElement& E, plat::TRectF& Block)
{
    if (E.ClassType() != ElementClassOf<TSVGForeignObject>())
        return false;
    const TSVGViewport vp = SVGViewportOf(&E);
    Block = { 0, 0, vp.Width, vp.Height };
    return true;
}

void TSVGForeignObject::LayOutContent()
{
    TElementStyle* s = Style();
    if (!s || s->Display() == dsNone || !Document)
        return;
    // As a page's running header is: boxes without a flow around them,
    // lines, then the box (and what is positioned inside it) put in place.
    CalcBoxes(nullptr);
    BeforeCalcLayout();
    CalcLayout();
    PositionOutOfFlow();
}

void TSVGForeignObject::PositionBox(TFlow* Flow)
{
    TElement::PositionBox(Flow);
    TElementStyle* s = Style();
    if (!s || LineBlocks.Count() == 0)
        return;
    // The page placed the box by its CSS left and top in a containing block
    // of the page: right for lengths, which are user units here, but a
    // percentage is of the svg's viewport in user units.
    const TSVGViewport vp = SVGViewportOf(this);
    const auto at = [s](TCSSProperty Near, TCSSProperty Far, float Laid, float Ref) {
        const auto given = [s](TCSSProperty P) {
            return P == cspLeft ? s->Left() : P == cspRight ? s->Right() : P == cspTop ? s->Top() : s->Bottom();
        };
        if (s->Present(Near)) {
            const TMeasure m = given(Near);
            if (!m.GetAuto())
                return m.FMUnit == muPercent ? SVGLength(m, Ref) : Laid;
        }
        if (s->Present(Far) && !given(Far).GetAuto())
            return Laid;
        return 0.0f;
    };
    MoveOuterTo(at(cspLeft, cspRight, FOuterRect.Left, vp.Width), at(cspTop, cspBottom, FOuterRect.Top, vp.Height));
}

} // namespace qz
