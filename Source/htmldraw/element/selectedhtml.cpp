// The serialiser's selection mode: while the document writes its selection
// (SerializingSelection), each element writes only the part of itself that
// the selection holds, keeping or dropping its own tags so that the HTML
// stays balanced around what was selected.

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/textelement.h"

namespace qz {

namespace {

bool TagIn(const TElement& E, std::initializer_list<const char16_t*> Tags)
{
    for (const char16_t* t : Tags)
        if (E.Tag() == t)
            return true;
    return false;
}

bool IsInlineLevel(TDisplayStyle d)
{
    return d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
}

bool IsBlockLevel(TDisplayStyle d)
{
    return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem
        || d == dsFlex;
}

// Whether the element's own tags go around its selected children.
bool KeepsSelectedTags(TElement& E, TDocSelection& Sel)
{
    const TDisplayStyle d = (E.Style() ? E.Style()->Display() : dsInline);
    TElement* start = Sel.RealStartElement();
    TElement* end = Sel.RealEndElement();
    bool keep = (IsInlineLevel(d) || !TagIn(E, { u"p", u"div", u"td", u"th", u"tr" })) && start->Parent() == &E;
    if (TagIn(E, { u"p", u"li", u"blockquote" })) {
        if (start->Parent() == end->Parent())
            keep = keep || Sel.FullSelected(&E);
        else
            keep = true;
    }
    if (E.Tag() == u"table" && Sel.CellMode)
        keep = start->HasAsParent(&E) || keep || end->HasAsParent(&E);
    if (E.Tag() == u"col")
        keep = keep || Sel.CellMode;
    if (d == dsTableRow && Sel.CellMode) {
        // A row is kept when its cells lie in the selected rows.
        for (int i = 0; i < E.Count(); ++i) {
            TQzCellPlace p, s, t;
            TElement* c = ElementCast(E.GetNode(i));
            if (!c || !c->IsTableCellClass() || !c->GetCellPlace(p))
                continue;
            const bool hasS = start->IsTableCellClass() && start->GetCellPlace(s) && s.Table == p.Table;
            const bool hasT = end->IsTableCellClass() && end->GetCellPlace(t) && t.Table == p.Table;
            if (hasS && hasT)
                keep = keep || (p.Row >= s.Row && t.Row >= p.Row);
            else if (hasS)
                keep = keep || p.Row >= s.Row;
            else if (hasT)
                keep = keep || t.Row >= p.Row;
            break;
        }
    }
    return keep;
}

} // namespace

void TElement::FastSelectedHTML(TFastString& FS)
{
    TDocSelection& sel = *Document->Selection;
    if (!sel.PartiallyInSelection(this))
        return;
    const TDisplayStyle d = Style() ? Style()->Display() : dsInline;
    if (IsBlockLevel(d) && !sel.CellMode) {
        // The selection ends before the block's first line.
        TElement* line = NextLineElement();
        TElement* end = sel.RealEndElement();
        if (line && line->HasAsParent(this) && Document->CompareDocumentOrder(line, end) >= 0 && sel.RealEndPos() <= 1)
            return;
    }
    const bool keep = KeepsSelectedTags(*this, sel);
    if (!keep && (!sel.FullSelected(this) || this == Document->BodyElement)
        && !TagIn(*this, { u"span", u"b", u"i", u"u", u"s" })) {
        for (int i = 0; i < Count(); ++i)
            if (TElement* c = ElementCast(GetNode(i)))
                c->FastInnerHTML(FS);
        return;
    }
    TStyledHTMLNode::FastInnerHTML(FS);
}

} // namespace qz
