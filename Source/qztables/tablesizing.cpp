// The designer's resizing of columns and whole tables. A column's new width
// goes into the col elements (made for every column when the table has
// none), so that it is kept when the document is saved; resizing the last
// column turns every column into a pixel width and frees the table's own
// width, since a table width would otherwise take the change back. Tables
// sharing an "id" (one table split over several blocks of a report) keep
// their columns in step.

#include <cmath>

#include "htmldraw/document/document.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"

namespace qz {

namespace {

// Every table of the document with the id, but Except.
std::vector<TTableElement*> TablesWithId(TQzDocument& Doc, const plat::String& Id, const TTableElement* Except)
{
    std::vector<TTableElement*> out;
    WalkBelow(&Doc, [&](TQzNode* n) {
        if (auto* t = dynamic_cast<TTableElement*>(n); t && t != Except && t->GetAttribute(u"id") == Id)
            out.push_back(t);
        return TQzWalkStep::Descend;
    });
    return out;
}

} // namespace

void TTableElement::RemoveWidth()
{
    tables::ClearWidthOf(*this, EditVirtualSelfStyle());
}

void TTableCell::SetUserWidth(int Value)
{
    SetWidthFromCell(Value);
    TTableElement* T = Table();
    if (!T || !Document || ColSpan() != 1)
        return;
    const plat::String id = T->GetAttribute(u"id");
    if (id.empty())
        return;
    const int col = Col + ColSpan() - 1;
    for (TTableElement* other : TablesWithId(*Document, id, T)) {
        TTableCell* c = other->Header.empty() ? other->BodyCell(col) : other->HeaderCell(col);
        if (c)
            c->SetWidthFromCell(Value);
    }
}

void TTableCell::SetWidthFromCell(int Value)
{
    TTableElement* T = Table();
    if (!T || !T->Columns || Col >= T->Columns->Count())
        return;
    TTableColumns& cols = *T->Columns;
    if (!cols.Cols[Col].ColDesc)
        cols.PrepareColTags();
    if (Col + 1 == T->ColCount()) {
        for (TTableColumn& c : cols.Cols) {
            c.DefaultUnit = muPX;
            c.Width.SetIntPixels(int(std::lround(c.Pixels())));
            cols.UpdateColTags();
        }
        T->RemoveWidth();
    }
    const int last = std::min(Col + ColSpan() - 1, cols.Count() - 1);
    float width = float(Value) + InnerDeltaX();
    for (int i = Col; i < last; ++i)
        width -= cols.Cols[size_t(i)].Pixels();
    // A width from a broken measure is not written into the col elements.
    if (!std::isfinite(width))
        return;
    cols.SetColumnWidth(last, width);
    T->MarkChanged();
}

void TTableCell::ApplyUserSize()
{
    TTableElement* T = Table();
    if (T && Col + 1 == T->ColCount())
        T->RemoveWidth();
    NotifyChange(this, 1, 0);
}

void TTableElement::ApplyUserSize()
{
    TElement::ApplyUserSize();
    if (!Columns)
        return;
    Columns->PrepareColTags();
    const int n = Columns->Count();
    const float user = float(UserWidth());
    if (n > 0 && user > 0 && Columns->AutoCount() == 0 && Columns->PercentCount() == 0) {
        TTableColumn& last = Columns->Cols[size_t(n - 1)];
        const float width = std::max(last.MinWidth, user - Columns->TotalPixels() + last.Pixels());
        if (std::isfinite(width))
            Columns->SetColumnWidth(n - 1, width);
    }
    ClearCSS(u"width", true);
    ClearCSS(u"resize", true);
    MarkChanged();
}

} // namespace qz
