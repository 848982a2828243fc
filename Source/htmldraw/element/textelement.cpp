#include "htmldraw/element/textelement.h"

#include "htmldraw/document/document.h"
#include "htmldraw/style/elementstyle.h"

namespace qz {

TTextElement::TTextElement()
    : TElement(TNoStyle {})
{
}

TTextElement::~TTextElement()
{
    // The style belongs to the parent.
    FStyle.reset();
}

TQzNodeClass TTextElement::ClassType() const
{
    return ElementClassOf<TTextElement>();
}

void TTextElement::SetParent(TQzNode* Value)
{
    TElement::SetParent(Value);
    auto* p = dynamic_cast<TStyledHTMLNode*>(Value);
    ShareStyle(p ? p->SharedStyle() : nullptr);
    if (Template.empty() && p && p->Tag() == u"xtemplate")
        Template = Content();
}

void TTextElement::SetContent(plat::String Value)
{
    TElement::SetContent(std::move(Value));
    TextFlags.Exclude(tfTextPrepared);
    if (FParent && FParent->Tag() == u"xtemplate")
        Template = Content();
}

TWhiteSpace TTextElement::WhiteSpace()
{
    if (Flags.Contains(efLineBreak))
        return wsPreLine;
    return FStyle ? FStyle->WhiteSpace : wsNormal;
}

bool TTextElement::Visible()
{
    if (Empty && TextFlags.Contains(tfNearBlock))
        return false;
    if (auto* p = dynamic_cast<TStyledHTMLNode*>(FParent); p && !p->Flags.Contains(efVisible))
        return false;
    return !(LineBlocks.Count() == 1 && LineBlocks[0]->Flags.Contains(TQzTextRunFlag::trfHidden));
}

bool TTextElement::CalcStyle(TCSSStyleSheet& Styles)
{
    (void)Styles;
    // Everything here follows from the parent's style: while the parent is
    // current, so is the text.
    if (StyleCalculated())
        if (const TElement* parent = ElementCast(FParent); parent && parent->StyleCalculated())
            return false;
    // The container: the nearest ancestor that is not an inline element
    // without a float of its own.
    TStyledHTMLNode* c = ParentElement();
    while (c) {
        TBaseElementStyle* s = c->BaseStyle();
        const bool floated = s && s->Present(cspFloat) && s->Float() != fNone;
        if (!s || s->Display() != dsInline || floated)
            break;
        c = c->ParentElement();
    }
    FContainer = c;
    if (!Tag().empty() && !Flags.Contains(efLineBreak)) {
        Flags.Include(efLineBreak);
        SetContent(u"\n");
        Empty = false;
    }
    TextFlags.Include(tfFontChanged);
    TextStyle.Reset();
    TBaseElementStyle* s = FStyle.get();
    if (!s)
        return false;
    TMeasure m = AutoMeasure(s);
    s->GetMeasureProp(cspWordSpacing, m, &s->IntFontSize, true, false);
    TextStyle.WordSpacing = m.AsPixels();
    m = AutoMeasure(s);
    s->GetMeasureProp(cspLetterSpacing, m, &s->IntFontSize, true, false);
    TextStyle.LetterSpacing = m.AsPixels();
    if (Document && Document->DefaultColorOnly) {
        TextStyle.Color = Document->DefaultTextColor;
        TextStyle.DecorationColor = Document->DefaultTextColor;
    } else {
        TextStyle.Color = s->TextColor();
        TextStyle.DecorationColor = s->TextDecorationColor();
    }
    TextStyle.Overflow = s->TextOverflow();
    TextStyle.RTL = s->CalculatedDirection == cdRTL;
    TextStyle.WritingMode = s->WritingMode();
    SetStyleCalculated(true);
    return false;
}

void TTextElement::ClearJointMatrices()
{
    TElement::ClearJointMatrices();
    Font = nullptr;
}

} // namespace qz
