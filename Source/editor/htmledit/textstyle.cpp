#include "htmledit/textstyle.h"

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "qzcanvas/paint/font.h"

namespace qz {

namespace {

TElement* NearestBlock(TElement* E)
{
    return E ? ElementCast(E->NearestBlockParent()) : nullptr;
}

bool IsBlockDisplay(TDisplayStyle D)
{
    return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}

TElement* UpToTags(TElement* E, std::initializer_list<plat::StringView> Tags)
{
    return E ? ElementCast(E->UpTo(Tags)) : nullptr;
}

} // namespace

void TQzEditorTextStyle::Init(THtmlEditor* Editor)
{
    fEditor = Editor;
    FontSizeValue.fEditor = Editor;
}

void TQzEditorTextStyle::Assign(TElement* E)
{
    if (!E || !E->BaseStyle())
        return;
    TBaseElementStyle& s = *E->BaseStyle();
    const TQzFontStyles ts = s.CalculatedTextStyle;
    fBold = ts.Contains(TQzFontStyle::qfsBold);
    fItalic = ts.Contains(TQzFontStyle::qfsItalic);
    fUnderline = ts.Contains(TQzFontStyle::qfsUnderline);
    fStrikeout = ts.Contains(TQzFontStyle::qfsStrikeOut);
    fColor = s.TextColor();
    fBgColor = s.BackgroundColor();
    TQzFont* font = nullptr;
    if (E->IsText())
        font = static_cast<TTextElement*>(E)->Font.Get();
    fFontName = font ? font->RealName : s.FontFamily();
    TDocSelection* sel = E->Document ? E->Document->Selection.get() : nullptr;
    if (sel && !sel->Empty() && sel->SelectedFontCount(2) > 1)
        fFontName.clear();

    TElement* b = nullptr;
    if (sel && !sel->Empty())
        b = sel->TopElement();
    else if (E->IsText())
        b = NearestBlock(E);
    else
        b = IsBlockDisplay(s.Display()) ? E : NearestBlock(E);
    if (!b || (E->Document && b == E->Document->Body()))
        b = E;
    fBorderColor = 0;
    if (TBaseElementStyle* bs = b->BaseStyle()) {
        if (bs->BorderTopStyle() != lsNone)
            fBorderColor = bs->BorderTopColor();
        else if (bs->BorderRightStyle() != lsNone)
            fBorderColor = bs->BorderRightColor();
        else if (bs->BorderBottomStyle() != lsNone)
            fBorderColor = bs->BorderBottomColor();
        else if (bs->BorderLeftStyle() != lsNone)
            fBorderColor = bs->BorderLeftColor();
    }

    fFontSize = s.FontSize();
    switch (fFontSize.FMUnit) {
    case muPX:
    case muIN:
    case muMM:
    case muPt:
    case muCM:
    case muEX:
    case muPC:
        break;
    default: {
        const float px = fFontSize.AsPixels();
        fFontSize = TMeasure {};
        fFontSize.FValue = px;
        fFontSize.FMUnit = muPX;
        fFontSize.Flags.Include(mfNotAuto);
    }
    }
    fSubscript = s.VerticalAlign() == vaSub;
    fSuperscript = s.VerticalAlign() == vaSuper;
    fTextTransform = s.TextTransform();
    fParaAlign = s.TextAlign();
    if (E->IsReplacedElement()) {
        if (s.Float() == fLeft)
            fParaAlign = thLeft;
        else if (s.Float() == fRight)
            fParaAlign = thRight;
    }
    TElement* list = UpToTags(E, { u"ul", u"ol" });
    fOrderedList = list && list->Tag() == u"ol";
    fUnorderedList = list && list->Tag() == u"ul";
    TElement* para = UpToTags(E, { u"p" });
    if (!para)
        para = NearestBlock(E);
    fLeftMargin.clear();
    if (para && para->BaseStyle()) {
        TMeasure m = para->BaseStyle()->MarginLeft();
        if (m.FValue != 0)
            fLeftMargin = m.AsString();
    }
    TElement* cell = UpToTags(E, { u"td", u"th" });
    fVAlign = cell && cell->BaseStyle() ? cell->BaseStyle()->VerticalAlign() : vaTop;
    fStyleChanged = false;
}

void TQzEditorTextStyle::Assign(const TQzEditorTextStyle& TS)
{
    fFontName = TS.fFontName;
    fFontSize = TS.fFontSize;
    fBold = TS.fBold;
    fItalic = TS.fItalic;
    fUnderline = TS.fUnderline;
    fStrikeout = TS.fStrikeout;
    fSubscript = TS.fSubscript;
    fSuperscript = TS.fSuperscript;
    fColor = TS.fColor;
    fBgColor = TS.fBgColor;
    fBorderColor = TS.fBorderColor;
    selempty = TS.selempty;
    fTextTransform = TS.fTextTransform;
    fParaAlign = TS.fParaAlign;
    fLeftMargin = TS.fLeftMargin;
    fOrderedList = TS.fOrderedList;
    fUnorderedList = TS.fUnorderedList;
    fVAlign = TS.fVAlign;
}

float TQzEditorTextStyle::FontSizePixels()
{
    return fFontSize.AsPixels();
}

} // namespace qz
