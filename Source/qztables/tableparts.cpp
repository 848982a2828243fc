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

int ColElementSpan(const TElement& Col)
{
    int32_t v = 1;
    return Col.HasAttribute(u"span") && plat::TryStrToInt(Col.GetAttribute(u"span"), v) ? v : 1;
}

float SideSpacing(const TTableElement& T)
{
    return T.CollapsedBorders() ? 0.0f : float(T.HCellSpacing);
}

float RowSeamWidth(const TTableCell& C, bool Right, float Own)
{
    // Cells stand in a row in column order: the neighbour is the nearest
    // displayed cell sibling, when it ends (or starts) at the seam.
    for (TQzNode* n = Right ? C.NextSibling() : C.PreviousSibling(); n;
         n = Right ? n->NextSibling() : n->PreviousSibling()) {
        auto* cell = dynamic_cast<TTableCell*>(n);
        TBaseElementStyle* s = cell ? cell->BaseStyle() : nullptr;
        if (!s || s->Display() == dsNone)
            continue;
        if (Right ? cell->Col != C.Col + C.ColSpan() : cell->Col + cell->ColSpan() != C.Col)
            return Own;
        if (!s->GeneralProps.Contains(cgBorder))
            return Own;
        return std::max(Own, Right ? cell->BorderLeft : cell->BorderRight);
    }
    return Own;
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
