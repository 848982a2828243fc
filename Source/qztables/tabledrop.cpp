// A header cell dragged by the designer: onto another header cell of its
// table it moves its column there; into a group box it groups the table by
// its column and leaves a "group-tag" copy of itself in the box, which can
// be dragged back onto the header to ungroup.
//
// The copy is made from the cell's HTML with the HTML reader, never as
// XML: a cell's content is HTML ("&nbsp;", unclosed tags, bare
// ampersands), which an XML reader rejects.

#include "htmldraw/document/document.h"
#include "htmldraw/element/lineblocks.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"

namespace qz {

namespace {

// A "div" holding Cell's content and attributes, with class "group-tag"
// and the first link's click handler emptied; added to Box.
void AddGroupTag(TElement& Box, TTableCell& Cell)
{
    TElement* tag = tables::NewElement(u"div");
    Box.Add(tag);
    tag->SetInnerHTML(Cell.InnerHTML());
    if (const TQzAttributes* a = Cell.Attributes())
        for (int i = 0; i < a->Count(); ++i) {
            const TQzAttribute& at = a->List()[i];
            if (at.Name == u"style")
                tag->SetSelfStyle(at.Value);
            else if (at.Name != u"class" && at.Name != u"rowspan" && at.Name != u"colspan")
                tag->SetAttr(at.Name, at.Value);
        }
    tag->SetStyleClass(u"group-tag");
    for (TQzNode* n = tag->Count() > 0 ? tag->GetNode(0) : nullptr; n; n = n->NextSibling())
        if (TElement* e = ElementCast(n); e && !e->IsText() && e->Tag() == u"a") {
            e->SetAttr(u"onclick", u"");
            break;
        }
}

} // namespace

bool TTableCell::DropHeader(TElement* HeaderTarget, TElement* GroupBox)
{
    TTableElement* T = Table();
    if (!T || Tag() != u"th")
        return false;
    auto* target = dynamic_cast<TTableCell*>(HeaderTarget);
    if (target && target != this && target->Table() == T) {
        T->MoveColumn(Col, target->Col);
        return true;
    }
    if (!GroupBox || !GroupBox->HasClass(u"table-group-box") || GroupBox->Count() > 1)
        return false;
    // The copy first: grouping turns the header cell into a description.
    AddGroupTag(*GroupBox, *this);
    T->Group(Col);
    if (Document) {
        Document->SetChanged(true);
        Document->SetNeedRecalc(true);
    }
    return true;
}

void TTableCell::EndDrag(int X, int Y)
{
    TElement::EndDrag(X, Y);
    if (!Document || Tag() != u"th")
        return;
    TQzLineBlock* header = nullptr;
    Document->GetLineBlockAt(float(X), float(Y), u"th", u"", header);
    TQzLineBlock* box = nullptr;
    if (!header)
        Document->GetLineBlockAt(float(X), float(Y), u"div", u"table-group-box", box);
    DropHeader(header ? header->E : nullptr, box ? box->E : nullptr);
}

} // namespace qz
