#include "qzmathml/htmlmath.h"

#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/style/elementstyle.h"
#include "qzcanvas/canvas/stateguard.h"
#include "htmldraw/element/element.h"

namespace qz {

TQzMathElement::TQzMathElement() = default;

TQzMathElement::~TQzMathElement()
{
    // The formula goes before the element's own children and state.
    std::unique_ptr<TMathDocument> d = std::move(FMathDocument);
}

TQzNodeClass TQzMathElement::ClassType() const { return ElementClassOf<TQzMathElement>(); }

void TQzMathElement::Rebuild()
{
    FMathDocument.reset();
    try {
        FMathDocument = std::make_unique<TMathDocument>(OuterHTML());
    } catch (const EQzXML&) {
        // HTML that is not well-formed XML (an unclosed element the HTML
        // parser forgave) gives no formula, and the element stays empty.
    }
}

bool TQzMathElement::CalcStyle(TCSSStyleSheet& Styles)
{
    const bool result = TElement::CalcStyle(Styles);
    if (TElementStyle* s = Style(); s && s->Display() == dsInline)
        s->SetDisplay(dsInlineBlock);
    return result;
}

void TQzMathElement::AfterParse()
{
    TElement::AfterParse();
    Rebuild();
}

void TQzMathElement::SetInnerHTML(const plat::String& s)
{
    TElement::SetInnerHTML(s);
    Rebuild();
}

void TQzMathElement::CalcBoxes(TFlow* Flow)
{
    if (FMathDocument && Document) {
        if (TBaseElementStyle* s = BaseStyle()) {
            TMeasure size = s->FontSize();
            FMathDocument->InitialFontSize = size.AsIntPixels();
        }
        FMathDocument->Calc(Document->CanvasClass());
    }
    TElement::CalcBoxes(Flow);
}

float TQzMathElement::MinContentWidth()
{
    return FMathDocument ? std::round(FMathDocument->OuterWidth()) : 0;
}

float TQzMathElement::MaxContentWidth() { return MinContentWidth(); }

bool TQzMathElement::CalcLayout()
{
    const bool result = TElement::CalcLayout();
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
    return result;
}

bool TQzMathElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    if (FMathDocument) {
        Width = int(std::round(FMathDocument->OuterWidth()));
        Height = int(std::round(FMathDocument->InnerHeight));
        HasRatio = false;
    }
    return true;
}

bool TQzMathElement::ContentBaseline(float& Ascent)
{
    TMathDocument* d = FMathDocument.get();
    if (!d || !d->Font)
        return false;
    // Where Paint puts the formula in the content box, and its baseline
    // there; a formula without one (a lone fraction) sits by its axis where
    // a token's axis would.
    const float top = std::round((InnerHeight - d->InnerHeight) / 2);
    float base = d->Ascent;
    if (base == 0)
        base = d->Center + d->Font->Ascent - d->Font->LineHeight / 2;
    Ascent = top + base;
    return true;
}

void TQzMathElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    (void)Flow;
    if (!FMathDocument || !Document || !Document->Surface)
        return;
    TElementStyle* s = Style();
    if (!s || DI.ZIndex != s->ZIndex)
        return;
    TQzCanvas& C = *Document->Surface;
    const plat::TRectF content = InnerRect();
    TQzCanvasStateGuard state(C);
    C.TranslateTransform(std::round(DI.CX + content.Left), std::round(DI.CY + content.Top));
    FMathDocument->Color = s->TextColor();
    FMathDocument->Paint(&C, plat::TRectF(0, 0, InnerWidth, InnerHeight));
}

} // namespace qz
