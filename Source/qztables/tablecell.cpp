// The table cell: its place in the grid, its row span, navigation between
// cells, and the style fix-ups that make it a table cell.

#include "qztables/tablecell.h"

#include <algorithm>

#include "htmlcss/sheet/cssstylesheet.h"
#include "htmldraw/style/elementstyle.h"
#include "qztables/tableelement.h"
#include "qztables/tableparts_p.h"

namespace qz {

int ParseColSpan(plat::StringView Value)
{
    int32_t n = 0;
    if (!plat::TryStrToInt(Value, n))
        return 0;
    // A number that parses never comes back as 0: "0" and "-3" give 1 and "5000" gives 1024. That
    // keeps 0 free to tell the caller that the text is no integer.
    return std::clamp(n, 1, 1024);
}

int LeadingSpan(plat::StringView Value)
{
    size_t i = 0;
    while (i < Value.size() && Value[i] <= u' ')
        ++i;
    bool negative = false;
    if (i < Value.size() && (Value[i] == u'+' || Value[i] == u'-'))
        negative = Value[i++] == u'-';
    int64_t n = 0;
    // The running value is capped before each further digit, so it stays small enough for the
    // 64-bit multiplication however long the digit string is. The loop stops at the first other
    // character: "3abc" gives 3.
    for (; i < Value.size() && Value[i] >= u'0' && Value[i] <= u'9'; ++i)
        n = std::min<int64_t>(n * 10 + (Value[i] - u'0'), INT32_MAX);
    // "-2", "0", "abc" and an empty text all come out as a span of 1.
    return negative || n < 1 ? 1 : int(n);
}

TTableCell::TTableCell()
{
    if (TElementStyle* s = Style())
        s->SetDisplay(dsBlock);
}

TQzNodeClass TTableCell::ClassType() const
{
    return ElementClassOf<TTableCell>();
}

// ---------------------------------------------------------------------------
// Place

TTableRow* TTableCell::ParentRow() const
{
    return dynamic_cast<TTableRow*>(FParent);
}

TTableElement* TTableCell::Table() const
{
    // The row's own pointer is the short way, taken only while the row is styled as a table row
    // and has its table set. Otherwise the ancestors are searched, and that can end in null, so
    // callers must check.
    if (TTableRow* r = ParentRow(); r && r->Style() && r->Style()->Display() == dsTableRow && r->Table)
        return r->Table;
    return dynamic_cast<TTableElement*>(UpTo(u"table"));
}

int TTableCell::Row() const
{
    const TTableRow* r = ParentRow();
    return r ? r->Row : 0;
}

// False means the cell has no table, and Place is then left untouched.
bool TTableCell::GetCellPlace(TQzCellPlace& Place) const
{
    TTableElement* t = Table();
    if (!t)
        return false;
    Place.Table = t;
    Place.Row = Row();
    Place.Col = Col;
    Place.RowSpan = RowSpan();
    Place.ColSpan = ColSpan();
    Place.RowCount = t->RowCount();
    Place.ColCount = t->ColCount();
    return true;
}

int TTableCell::RowSpan() const
{
    if (!HasAttribute(u"rowspan"))
        return 1;
    int span = LeadingSpan(GetAttribute(u"rowspan"));
    // In a table of 5 rows, a cell in row 3 with rowspan 10 gets 5 - 3 = 2. The inner maximum
    // keeps the span at 1 or more even if the row's number is not below the row count. Without a
    // proper table row as parent the attribute's number is not limited by the table.
    if (TTableRow* r = ParentRow(); r && r->Table && r->Style() && r->Style()->Display() == dsTableRow)
        span = std::min(span, std::max(1, r->Table->RowCount() - r->Row));
    return span;
}

TTableCell* TTableCell::NextRowCell() const
{
    // Siblings of other kinds, such as text between the cells, are stepped over.
    for (TQzNode* n = NextSibling(); n; n = n->NextSibling())
        if (auto* c = dynamic_cast<TTableCell*>(n))
            return c;
    return nullptr;
}

TTableCell* TTableCell::PreviousRowCell() const
{
    for (TQzNode* n = PreviousSibling(); n; n = n->PreviousSibling())
        if (auto* c = dynamic_cast<TTableCell*>(n))
            return c;
    return nullptr;
}

TTableCell* TTableCell::NextCell() const
{
    if (TTableCell* c = NextRowCell())
        return c;
    const TTableElement* t = Table();
    if (!t || Row() >= t->RowCount() - 1)
        return nullptr;
    // Just the one following row is asked. If it is null or has nothing to give at column 0, the
    // search does not go on to later rows.
    const TTableRow* next = t->Row(Row() + 1);
    return next ? next->Cells(0) : nullptr;
}

TTableCell* TTableCell::PreviousCell() const
{
    if (TTableCell* c = PreviousRowCell())
        return c;
    const TTableElement* t = Table();
    if (!t || Row() <= 0)
        return nullptr;
    const TTableRow* prev = t->Row(Row() - 1);
    return prev ? prev->Cells(t->ColCount() - 1) : nullptr;
}

// ---------------------------------------------------------------------------
// Style

bool TTableCell::CalcStyle(TCSSStyleSheet& Styles)
{
    // The base has to run first, because the display it computes would otherwise replace the none
    // set here.
    const bool result = TElement::CalcStyle(Styles);
    if (OutsideGrid)
        if (TElementStyle* s = Style())
            s->SetDisplay(dsNone);
    return result;
}

void TTableCell::ResetStyle()
{
    TElement::ResetStyle();
}

THAlign TTableCell::GetDefaultTextAlign()
{
    return Tag() == u"th" ? thCenter : TElement::GetDefaultTextAlign();
}

uint32_t TTableCell::GetDefaultBorderColor()
{
    uint32_t color = 0;
    // The color of the table's top border stands for all four sides of the cell.
    if (TTableElement* t = Table(); t && t->Style() && t->Style()->GetColorProp(cspBorderTopColor, color, false, false))
        return color;
    return TElement::GetDefaultBorderColor();
}

void TTableCell::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    // A width that is no number is no width (not a width of 0).
    if (Param == u"width" && !tables::IsLengthText(Value))
        return;
    TElement::ParseAttribute(Param, Value);
    if (Param == u"colspan") {
        // Text that is no whole number leaves the span as it was.
        if (const int span = ParseColSpan(Value))
            FColSpan = uint16_t(span);
    } else if (Param == u"bgcolor")
        AddVirtualCSS2(u"background-color", Value);
}

bool TTableCell::RelativeWidth()
{
    TTableElement* t = Table();
    TElementStyle* s = Style();
    // A width of the cell's own decides first: a pixel width is never relative, and a percentage
    // is relative only if the table's width is too. A cell with auto width simply follows its
    // table.
    if (s && !s->Width().GetAuto())
        return s->Width().FMUnit == muPercent && ParentElement() && t && t->RelativeWidth();
    return t && t->RelativeWidth();
}

namespace {

// The declarations without "width", as inline text; Changed tells whether
// there was one.
plat::String WithoutWidth(const plat::String& Declarations, bool& Changed)
{
    TCSSStyleSheet sheet;
    // The bare declarations are wrapped in a rule so that the sheet parser accepts them. Text
    // without a width is handed back exactly as it came in, not rewritten by the parser.
    sheet.Parse(u"*{" + Declarations + u"}", -1);
    Changed = !sheet.ValuebyName(u"width").empty();
    if (!Changed)
        return Declarations;
    sheet.RemoveProperty(u"width");
    return sheet.AsInlineString();
}

} // namespace

void TTableCell::ClearWidth()
{
    tables::ClearWidthOf(*this, EditVirtualSelfStyle());
}

// The width can sit in three places: the attribute, the presentational CSS in VirtualStyle and the
// style attribute. VirtualStyle is edited in place, so it must be the element's own string and not
// a copy.
void tables::ClearWidthOf(TElement& E, plat::String& VirtualStyle)
{
    if (TQzAttributes* a = E.Attributes())
        a->ClearAttr(u"width");
    // WithoutWidth overwrites changed on each call, so any collects the results. The element is
    // restyled only if one of the two declaration texts held a width.
    bool changed = false, any = false;
    if (!VirtualStyle.empty()) {
        VirtualStyle = WithoutWidth(VirtualStyle, changed);
        any = changed;
    }
    if (E.HasAttribute(u"style")) {
        const plat::String style = WithoutWidth(E.SelfStyle(), changed);
        if (changed)
            E.SetAttr(u"style", style);
        any = any || changed;
    }
    // The own sheet is built again from what is left.
    if (any) {
        E.ClearSelfStyle();
        E.StyleChanged(true);
    }
}

// Runs after the base has resolved the cell's own padding and borders, and overwrites just the
// sides the style leaves open. The cell must have a style; ResolvePositioning checks that before
// it calls.
void TTableCell::FixUpPaddingAndBorders(TTableElement& T)
{
    TElementStyle& s = *Style();
    if (T.CellPadding != 0) {
        const float p = float(T.CellPadding);
        // The shorthand blocks all four sides, a single property only its own. With a cell padding
        // of 5 and a "padding-left" of 1px, the left side keeps 1 and the other three get 5.
        const bool shorthand = s.Present(cspPadding);
        bool any = false;
        const auto pad = [&](int Prop, float& Field) {
            if (!s.Present(Prop) && !shorthand) {
                Field = p;
                any = true;
            }
        };
        pad(cspPaddingTop, PaddingTop);
        pad(cspPaddingLeft, FPaddingLeft);
        pad(cspPaddingRight, FPaddingRight);
        pad(cspPaddingBottom, PaddingBottom);
        if (any)
            s.GeneralProps.Include(cgPadding);
    }
    if (T.CellBorderWidth != 0) {
        const float w = float(T.CellBorderWidth);
        // A side that names its own border style keeps its border.
        const bool all = s.Present(cspBorder) || s.Present(cspBorderStyle);
        bool any = false;
        // With a table border width of 1 and only "border-top" given on the cell, the top keeps
        // its own border and the other sides get 1.
        const auto side = [&](int StyleProp, int Shorthand, float& Field) {
            if (!all && !s.Present(StyleProp) && !s.Present(Shorthand)) {
                Field = w;
                any = true;
            }
        };
        side(cspBorderTopStyle, cspBorderTop, BorderTop);
        side(cspBorderLeftStyle, cspBorderLeft, BorderLeft);
        side(cspBorderRightStyle, cspBorderRight, BorderRight);
        side(cspBorderBottomStyle, cspBorderBottom, BorderBottom);
        if (any)
            s.GeneralProps.Include(cgBorder);
    }
    // Copied last, so that they include the widths the table has just given. The seam widths are
    // computed from these copies.
    OwnBorderTop = BorderTop;
    OwnBorderRight = BorderRight;
    OwnBorderBottom = BorderBottom;
    OwnBorderLeft = BorderLeft;
}

void TTableCell::ResolvePositioning()
{
    TElement::ResolvePositioning();
    TElementStyle* s = Style();
    if (!s)
        return;
    // Cells have no margins.
    TCSSproperties margins;
    for (int id : { cspMarginLeft, cspMarginTop, cspMarginRight, cspMarginBottom, cspMargin })
        margins.Include(id);
    s->DeleteProps(margins);
    s->UpdateGeneralProps();
    // The base call may already have put margins into these fields, so deleting the properties
    // alone would not be enough.
    MarginLeft = MarginTop = MarginRight = MarginBottom = 0;
    TTableElement* t = Table();
    // A cell outside any table is treated as a plain block: it loses its margins but keeps its
    // float, and takes no padding or border from a table.
    if (!t) {
        if (s->Display() != dsNone)
            s->SetDisplay(dsBlock);
        return;
    }
    TCSSproperties floats;
    s->DeleteProps(floats.Include(cspFloat));
    // A cell that grouping took out of the columns stays hidden.
    if (Tag() == u"desc")
        s->SetDisplay(dsNone);
    else if (s->Display() != dsNone)
        s->SetDisplay(dsTableCell);
    FixUpPaddingAndBorders(*t);
}

} // namespace qz
