#include "qzmathml/htmlmath.h"

#include <algorithm>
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
    FReadError.clear();
    try {
        FMathDocument = std::make_unique<TMathDocument>(OuterHTML());
    } catch (const plat::Exception& e) {
        // HTML that is not well-formed XML (an unclosed element the HTML
        // parser forgave, raw style or script text with a bare "<") gives
        // no formula; the page around it must not be lost with it.
        FReadError = e.Message();
        if (FReadError.empty())
            FReadError = u"Invalid MathML";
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
    } else if (!FReadError.empty()) {
        // The frame that stands for a formula that could not be read: one
        // em square, so that the reader sees where it was.
        TBaseElementStyle* s = BaseStyle();
        const int em = s ? std::max(s->FontSize().AsIntPixels(), 1) : 16;
        Width = Height = em;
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
    if ((!FMathDocument && FReadError.empty()) || !Document || !Document->Surface)
        return;
    TElementStyle* s = Style();
    if (!s || DI.ZIndex != s->ZIndex)
        return;
    TQzCanvas& C = *Document->Surface;
    const plat::TRectF content = InnerRect();
    if (!FMathDocument) {
        const float x = std::round(DI.CX + content.Left), y = std::round(DI.CY + content.Top);
        C.DrawRectangle(C.GetPen(0xFFDDDDDD, 1), x, y, content.Right - content.Left, content.Bottom - content.Top);
        return;
    }
    TQzCanvasStateGuard state(C);
    C.TranslateTransform(std::round(DI.CX + content.Left), std::round(DI.CY + content.Top));
    FMathDocument->Color = s->TextColor();
    FMathDocument->Paint(&C, plat::TRectF(0, 0, InnerWidth, InnerHeight));
}

} // namespace qz
