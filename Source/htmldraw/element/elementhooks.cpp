// The element's answers to the styled node's hooks (its style class, its
// defaults, the document's viewport and page), and the class list after
// parsing (the attribute pass is in elementmarkup.cpp).

#include "htmldraw/document/document.h"
#include "htmldraw/document/global.h"
#include "htmldraw/element/element.h"
#include "htmldraw/style/elementstyle.h"

namespace qz {

// Answers the styled node's questions from the document the element belongs to, so the fonts,
// colours, viewport and page size are held once there and not in each element. Document may be
// null, and the getters then return a fixed fallback while the setters drop the value. The style
// hooks also need FStyle, which may be null too. After parsing, the element's class names are
// gathered into a list the whole document shares.
TElementStyleClass TElement::GetStyleClass()
{
    return ElementStyleClass<TElementStyle>();
}

void TElement::ContainerChanged()
{
    if (!FStyle)
        return;
    FStyle->BindElement(this);
    // IntFontSize is a stored pixel copy, so it is taken again whenever the container changes.
    FStyle->IntFontSize = FStyle->FontSize().AsPixels();
}

void TElement::ResetStyle()
{
    TStyledHTMLNode::ResetStyle();
    // Text style restarts from the body's; for the body itself this assigns the value to itself.
    if (FStyle && Document && Document->BodyElement && Document->BodyElement->FStyle)
        FStyle->CalculatedTextStyle = Document->BodyElement->FStyle->CalculatedTextStyle;
}

plat::String TElement::GetDefaultFontName()
{
    return Document ? Document->DefaultFontName : plat::String(u"Times New Roman");
}

THAlign TElement::GetDefaultTextAlign()
{
    return Document ? Document->DefaultTextAlign : thStart;
}

uint32_t TElement::GetDefaultTextColor()
{
    return Document ? Document->DefaultTextColor : 0xFF000000;
}

float TElement::PixelRatio()
{
    // A zero DPI would divide by zero below, so it counts as ratio 1.
    if (!Document || !Document->Surface || Document->Surface->DPI() == 0)
        return 1;
    // Scale factor 2 at 192 DPI gives 2 * 96 / 192 = 1; at 96 DPI it gives 2.
    return Document->Surface->ScaleFactor() * 96 / float(Document->Surface->DPI());
}

plat::TRectF TElement::GetViewport()
{
    return Document ? Document->ViewRect : FOuterRect;
}

// Points into the document, so it must not be kept beyond the document's life; null without one.
float* TElement::PageWidthRef()
{
    return Document ? &Document->PageWidthPixels : nullptr;
}

float* TElement::PageHeightRef()
{
    return Document ? &Document->PageHeightPixels : nullptr;
}

int TElement::UserWidth()
{
    // The document holds one sizing at a time, so other elements get 0.
    return Document && Document->SizingElement == this ? Document->SizingWidth : 0;
}

int TElement::UserHeight()
{
    return Document && Document->SizingElement == this ? Document->SizingHeight : 0;
}

void TElement::SetUserWidth(int Value)
{
    if (Document)
        Document->SizingWidth = Value;
}

void TElement::SetUserHeight(int Value)
{
    if (Document)
        Document->SizingHeight = Value;
}

bool TElement::IgnoreTagCase()
{
    return Document ? Document->QuirksMode() : true;
}

void TElement::SetSelfStyle(const plat::String& Value)
{
    TStyledHTMLNode::SetSelfStyle(Value);
    // New style text has not been processed yet, whatever the flag said of the old.
    Flags.Exclude(efSelfStyleProcessed);
}

// ---------------------------------------------------------------------------
// Markup

void TElement::AfterParse()
{
    TStyledHTMLNode::AfterParse();
    if (!Document)
        return;
    TQzStringList& classes = Document->DocumentClasses();
    // A name already listed by another element is skipped, so the list holds it once.
    for (const TCSSClassRec& c : ClassHashes())
        if (!classes.Contains(c.s))
            classes.AddObject(c.s, nullptr);
}

} // namespace qz
