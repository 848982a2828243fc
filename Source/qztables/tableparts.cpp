#include "qztables/tableparts_p.h"

#include <algorithm>
#include <memory>

#include "htmldraw/element/element.h"
#include "htmldraw/element/elementregistry.h"
#include "qztables/tablecell.h"
#include "qztables/tableelement.h"
#include "qztables/tablerow.h"

namespace qz::tables {

TElement* NewElement(plat::StringView Tag)
{
    std::unique_ptr<TQzNode> n = GetElementClass(Tag)->Create();
    n->SetTag(plat::String(Tag));
    auto* e = dynamic_cast<TElement*>(n.get());
    if (e)
        n.release();
    return e;
}

TElement* NewText(const plat::String& Text)
{
    TElement* t = NewElement(u"");
    t->SetContent(Text);
    return t;
}

TTableCell* NewCell(plat::StringView Tag, const plat::String& Text)
{
    // The registry may give "td" another class: cells are table cells.
    TElement* e = NewElement(Tag);
    auto* c = dynamic_cast<TTableCell*>(e);
    if (!c) {
        delete e;
        c = new TTableCell();
        c->SetTag(plat::String(Tag));
    }
    if (!Text.empty())
        c->Add(NewText(Text));
    return c;
}

plat::String CellValueText(const TElement& Cell)
{
    plat::String text;
    // A run of blanks, tabs and line breaks in the text reads as one blank,
    // as the laid-out text shows it; none at the ends or beside a "br".
    bool blank = false;
    const auto add = [&](plat::StringView Content) {
        for (char16_t c : Content) {
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                blank = true;
                continue;
            }
            if (blank && !text.empty() && text.back() != u'\n')
                text += u' ';
            blank = false;
            text += c;
        }
    };
    WalkBelow(&Cell, [&](TQzNode* n) {
        using TT = THTMLTokenType;
        if (n->TagType == TT::htScript || n->TagType == TT::htStyle || n->TagType == TT::htComment
            || n->TagType == TT::htDirective)
            return TQzWalkStep::Skip;
        if (n->Tag() == u"br") {
            text += u"\r\n";
            blank = false;
        } else if (n->Tag().empty())
            add(n->Content());
        return TQzWalkStep::Descend;
    });
    return text;
}

bool IsLengthText(plat::StringView Value)
{
    size_t i = 0;
    while (i < Value.size() && Value[i] <= u' ')
        ++i;
    if (i < Value.size() && (Value[i] == u'+' || Value[i] == u'-'))
        ++i;
    return i < Value.size() && ((Value[i] >= u'0' && Value[i] <= u'9') || Value[i] == u'.');
}

bool IsZeroLengthText(plat::StringView Value)
{
    if (!IsLengthText(Value))
        return false;
    size_t i = 0;
    while (Value[i] <= u' ')
        ++i;
    if (Value[i] == u'+' || Value[i] == u'-')
        ++i;
    bool digit = false;
    for (; i < Value.size() && ((Value[i] >= u'0' && Value[i] <= u'9') || Value[i] == u'.'); ++i) {
        if (Value[i] >= u'1' && Value[i] <= u'9')
            return false;
        digit = digit || Value[i] == u'0';
    }
    return digit;
}

int ColElementSpan(const TElement& Col)
{
    int32_t v = 1;
    return Col.HasAttribute(u"span") && plat::TryStrToInt(Col.GetAttribute(u"span"), v) ? v : 1;
}

float SideSpacing(const TTableElement& T)
{
    return T.CollapsedBorders() ? 0.0f : float(T.HCellSpacing);
}

namespace {

bool Displayed(TTableCell& C)
{
    TBaseElementStyle* s = C.BaseStyle();
    return s && s->Display() != dsNone;
}

// A border that takes part in a seam: a side of an element whose style has
// borders.
float Facing(TElement& E, float Width)
{
    TBaseElementStyle* s = E.BaseStyle();
    return s && s->GeneralProps.Contains(cgBorder) ? Width : 0;
}

} // namespace

TTableCell* CoveringCell(const TTableElement& T, int Row, int Col)
{
    if (Row < 0 || Row >= T.RowCount() || Col < 0 || Col >= T.ColCount())
        return nullptr;
    // Rows above are searched only in a table with row spans, and only
    // while no cell of a row reaches the column.
    const bool spans = T.TableFlags.Contains(tfHasRowspans);
    for (int r = Row; r >= 0; --r) {
        const TTableRow* row = T.Row(r);
        if (!row)
            return nullptr;
        // A row's cells stand in column order: past the column, none of
        // them covers it.
        for (TQzNode* n = row->Count() > 0 ? row->GetNode(0) : nullptr; n; n = n->NextSibling()) {
            auto* c = dynamic_cast<TTableCell*>(n);
            if (!c || c->Col + c->ColSpan() <= Col || !Displayed(*c))
                continue;
            if (c->Col > Col)
                break;
            return r == Row || r + c->RowSpan() > Row ? c : nullptr;
        }
        if (!spans)
            return nullptr;
    }
    return nullptr;
}

void CoveringCells(TTableElement& T, int Row, std::vector<TTableCell*>& Out)
{
    const int n = T.ColCount();
    Out.assign(size_t(n), nullptr);
    const TTableRow* row = Row >= 0 && Row < T.RowCount() ? T.Row(Row) : nullptr;
    if (!row)
        return;
    for (TQzNode* node = row->Count() > 0 ? row->GetNode(0) : nullptr; node; node = node->NextSibling())
        if (auto* c = dynamic_cast<TTableCell*>(node); c && Displayed(*c))
            for (int k = c->Col; k < std::min(n, c->Col + c->ColSpan()); ++k)
                if (!Out[size_t(k)])
                    Out[size_t(k)] = c;
    if (T.TableFlags.Contains(tfHasRowspans))
        for (int k = 0; k < n; ++k)
            if (!Out[size_t(k)])
                Out[size_t(k)] = CoveringCell(T, Row, k);
}

float SeamWidth(TTableElement& T, TTableCell& C, TSide Side, float Own, int RowSpan,
    const std::vector<TTableCell*>* Beyond)
{
    const int row = C.Row(), col = C.Col;
    const int rows = std::max(1, RowSpan), cols = std::max(1, int(C.ColSpan()));
    float w = Own;
    const auto meet = [&](TTableCell* N, float TTableCell::*Width) {
        if (N && N != &C)
            w = std::max(w, Facing(*N, N->*Width));
    };
    switch (Side) {
    case TSide::Left:
    case TSide::Right: {
        const bool right = Side == TSide::Right;
        // Right to left, the next column lies on the left.
        const TElementStyle* ts = T.Style();
        const bool next = right != (ts && ts->Direction() == cdRTL);
        const int beside = next ? col + cols : col - 1;
        if (beside < 0 || beside >= T.ColCount())
            return std::max(w, Facing(T, right ? T.BorderRight : T.BorderLeft));
        // Within the cell's own row the neighbour is its nearest displayed
        // sibling when that one adjoins; otherwise (a gap left by a cell
        // spanning down from above) the grid is searched.
        TTableCell* sibling = nullptr;
        for (TQzNode* n = next ? C.NextSibling() : C.PreviousSibling(); n && !sibling;
             n = next ? n->NextSibling() : n->PreviousSibling())
            if (auto* c = dynamic_cast<TTableCell*>(n); c && Displayed(*c))
                sibling = c;
        if (sibling && (next ? sibling->Col == beside : sibling->Col + sibling->ColSpan() - 1 == beside))
            meet(sibling, right ? &TTableCell::OwnBorderLeft : &TTableCell::OwnBorderRight);
        else
            meet(CoveringCell(T, row, beside), right ? &TTableCell::OwnBorderLeft : &TTableCell::OwnBorderRight);
        for (int r = row + 1; r < std::min(row + rows, T.RowCount()); ++r)
            meet(CoveringCell(T, r, beside), right ? &TTableCell::OwnBorderLeft : &TTableCell::OwnBorderRight);
        return w;
    }
    case TSide::Top:
    case TSide::Bottom: {
        const bool bottom = Side == TSide::Bottom;
        const int next = bottom ? row + rows : row - 1;
        if (next < 0 || next >= T.RowCount())
            return std::max(w, Facing(T, bottom ? T.BorderBottom : T.BorderTop));
        const bool known = Beyond && int(Beyond->size()) == T.ColCount();
        for (int k = col; k < std::min(col + cols, T.ColCount()); ++k)
            meet(known ? (*Beyond)[size_t(k)] : CoveringCell(T, next, k),
                bottom ? &TTableCell::OwnBorderTop : &TTableCell::OwnBorderBottom);
        return w;
    }
    }
    return w;
}

void WriteSpanAttribute(TTableCell& C, plat::StringView Name, int Span)
{
    if (Span <= 1) {
        if (TQzAttributes* a = C.Attributes())
            a->ClearAttr(Name);
    } else
        C.SetAttr(Name, plat::IntToStr(Span));
}

void FirstAndLastRow(TElement& Group, TTableRow*& First, TTableRow*& Last)
{
    // From both ends: the layout of every page asks, and a group can hold
    // thousands of rows.
    First = Last = nullptr;
    const int n = Group.Count();
    for (int i = 0; i < n && !First; ++i)
        First = dynamic_cast<TTableRow*>(Group.GetNode(i));
    for (int i = n - 1; i >= 0 && !Last; --i)
        Last = dynamic_cast<TTableRow*>(Group.GetNode(i));
}

} // namespace qz::tables
