// Selecting a run of texts by their computed style: the declarations asked
// for are read through a style sheet of their own, so that shorthands and
// keywords compile exactly as the page's own rules do.

#include <cmath>

#include "htmlcss/sheet/csssection.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/style/elementstyle.h"
#include "htmledit/htmleditor.h"

namespace qz {

namespace {

// Whether the text's computed value of the declared property agrees with
// the declaration. A property the style does not carry compares by the
// kind's own rule: lengths and texts match, numbers take the registry's
// default, colours and keywords must be declared as 0.
bool DeclarationMatches(TTextElement& T, const TCSSValue& D)
{
    const TCSSPropRec* prop = D.Prop;
    TElementStyle* st = T.Style();
    if (!prop || prop->ID == cspUnknown)
        return true;
    const int id = int(prop->ID);
    const bool inherit = prop->Inherited;
    switch (prop->PropType) {
    case cptLength: {
        if (!st || !st->FindProp(id, inherit))
            return true;
        TMeasure own;
        st->GetMeasureProp(id, own, st->GetPropParent(*prop), inherit, false);
        TMeasure declared = D.Measure();
        return std::lround(own.AsPixels()) == std::lround(declared.AsPixels());
    }
    case cptNumber: {
        float own = 0;
        if (st && st->GetNumberProp(id, own, inherit, false))
            return own == D.CompiledFloat();
        return D.CompiledFloat() == prop->DefaultValue;
    }
    case cptString: {
        const PCSSValue v = st ? st->FindProp(id, inherit) : nullptr;
        return !v || CSSValueHash(*v) == CSSValueHash(D);
    }
    case cptColor: {
        uint32_t own = 0;
        if (st && st->FindProp(id, inherit) && st->GetColorProp(id, own, inherit, false))
            return own == D.Compiled();
        return D.Compiled() == 0;
    }
    case cptEnum: {
        const PCSSValue v = st ? st->FindProp(id, inherit) : nullptr;
        return v ? v->Compiled() == D.Compiled() : D.Compiled() == 0;
    }
    case cptComplex: return true;
    }
    return true;
}

bool TextMatches(TTextElement& T, const TCSSValues& Decls)
{
    for (const TCSSValue& d : Decls)
        if (!DeclarationMatches(T, d))
            return false;
    return true;
}

bool IsVisibleText(TElement* E) { return E->IsText() && E->Visible(); }

} // namespace

void THtmlEditor::SelectTextbyStyle(const plat::String& CSS, TElement* FromElement)
{
    if (!FDoc)
        return;
    TCSSStyleSheet sheet;
    sheet.Parse(u"*{" + CSS + u"}");
    if (sheet.Sections().Count() == 0)
        return;
    const TCSSValues& decls = sheet.Sections()[0]->CompiledValues();
    TElement* e = FromElement ? FromElement->NextLineElement() : FDoc->Body();
    if (e && !FromElement && !e->IsLineElement())
        e = e->NextLineElement();
    TTextElement* first = nullptr;
    TTextElement* last = nullptr;
    for (; e; e = e->NextLineElement()) {
        if (!IsVisibleText(e))
            continue;
        auto* t = static_cast<TTextElement*>(e);
        if (TextMatches(*t, decls)) {
            if (!first)
                first = t;
            last = t;
        } else if (first)
            break;
    }
    if (!first)
        return;
    TDocSelection& sel = *FDoc->Selection;
    sel.SetStartElement(first);
    sel.StartPos = first->FirstChar();
    sel.SetEndElement(last);
    sel.EndPos = last->LastChar() + 1;
    Repaint();
}

} // namespace qz
