// The table model: row lists and groups, the grid with its spans and
// limits, attributes, cell style fix-ups and navigation.

#include "tables.h"

#include <functional>

#include "../htmlcss/styletree.h"
#include "platform/core/exceptions.h"

namespace qz::test {
namespace {

std::string RowTexts(const std::vector<TTableRow*>& Rows)
{
    std::string s;
    for (TTableRow* r : Rows) {
        if (!s.empty())
            s += ' ';
        s += U8(plat::Trim(r->InnerText()));
    }
    return s;
}

TEST(TableModel, ClassesComeFromTheRegistry)
{
    auto d = MakeTable(u"<table><tr><th>h</th><td>d</td></tr></table>");
    EXPECT_NE(dynamic_cast<TTableRow*>(d->Row(0)), nullptr);
    EXPECT_NE(dynamic_cast<TTableCell*>(&CellOf(*d.Table, "h")), nullptr);
    // A cell made by the document has no parent and no table.
    TElement* td = d.Doc->CreateElement(u"TD");
    auto* cell = dynamic_cast<TTableCell*>(td);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Parent(), nullptr);
    EXPECT_EQ(cell->Table(), nullptr);
    EXPECT_EQ(cell->RowSpan(), 1);
    delete td;
}

TEST(TableModel, RowListsAndGroups)
{
    // The thead follows the tbody in the source; its rows still come first,
    // and the tfoot rows join the body where the tfoot stands.
    auto d = MakeTable(u"<table><caption>c</caption><tbody><tr><td>b1</td></tr></tbody>"
                       u"<tfoot><tr><td>f</td></tr></tfoot><thead><tr><th>h</th></tr></thead>"
                       u"<tbody><tr><td>b2</td></tr></tbody></table>");
    EXPECT_EQ(RowTexts(d->Header), "h");
    EXPECT_EQ(RowTexts(d->Body), "b1 f b2");
    EXPECT_EQ(d->RowCount(), 4);
    EXPECT_EQ(d->Row(0)->Row, 0);
    EXPECT_EQ(d->Row(1)->Row, 1);
    EXPECT_EQ(U8(plat::Trim(d->Row(1)->InnerText())), "b1");
    ASSERT_NE(d->THead, nullptr);
    ASSERT_NE(d->TFoot, nullptr);
    EXPECT_EQ(d->TBodies.size(), 2u);
    ASSERT_NE(d->Caption, nullptr);
    EXPECT_EQ(d->Caption->Tag(), u"caption");
    EXPECT_EQ(d->THead->Style()->Display(), dsTableRowGroup);
}

TEST(TableModel, BareRowsGetAGeneratedBody)
{
    auto d = MakeTable(u"<div id=x></div>");
    auto& t = dynamic_cast<TTableElement&>(*d.Doc->CreateElement(u"table"));
    d.Doc->Body()->Add(&t);
    for (const char16_t* text : { u"r1", u"r2" }) {
        auto* row = new TTableRow();
        row->SetTag(u"tr");
        t.Add(row);
        row->AddCell(text);
    }
    t.Prepare();
    ASSERT_EQ(t.TBodies.size(), 1u);
    EXPECT_EQ(t.TBodies[0]->Parent(), &t);
    EXPECT_EQ(t.TBodies[0]->Count(), 2);
    EXPECT_EQ(RowTexts(t.Body), "r1 r2");
    EXPECT_EQ(t.Body[0]->Table, &t);
    EXPECT_EQ(t.Body[0]->Parent(), t.TBodies[0]);
}

TEST(TableModel, GridPlacesSpansAndCountsColumns)
{
    const struct {
        const char16_t* Html;
        const char* Grid;
        int ColCount;
    } cases[] = {
        // Column 0 of the second row is covered by A.
        { u"<tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr>", "A:0^2 B:1 | C:1", 2 },
        // A span past the last cell start counts only with col elements.
        { u"<tr><td colspan=3>A</td></tr>", "A:0+3", 1 },
        { u"<col><col><col><tr><td colspan=3>A</td></tr>", "A:0+3", 3 },
        { u"<colgroup><col span=2><col></colgroup><tr><td>A</td></tr>", "A:0", 3 },
        // A span runs to the rows there are; spans that are no number count 1.
        { u"<tr><td>A</td></tr><tr><td rowspan=5>B</td></tr>", "A:0 | B:0", 1 },
        { u"<tr><td rowspan=0>A</td><td rowspan=x>B</td><td rowspan=2x>C</td></tr><tr><td>D</td><td>E</td></tr>",
            "A:0 B:1 C:2^2 | D:0 E:1", 3 },
        { u"<tr><td colspan=5000>A</td></tr>", "A:0+1024", 1 },
        { u"<tr><td colspan=0>A</td><td colspan=abc>B</td><td colspan=-3>C</td></tr>", "A:0 B:1 C:2", 3 },
        // A hidden cell takes no place in the grid.
        { u"<tr><td style='display:none'>A</td><td>B</td></tr>", "B:0", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.Html));
        auto d = MakeTable(plat::String(u"<table>") + c.Html + u"</table>");
        EXPECT_EQ(Grid(*d.Table), c.Grid);
        EXPECT_EQ(d->ColCount(), c.ColCount);
    }
}

TEST(TableModel, SpanFlagsFollowTheGrid)
{
    auto d = MakeTable(u"<table><tr><td colspan=2>A</td></tr><tr><td rowspan=2>B</td><td>C</td></tr><tr><td>D</td></tr></table>");
    EXPECT_TRUE(d->TableFlags.Contains(tfHasColspans));
    EXPECT_TRUE(d->TableFlags.Contains(tfHasRowspans));
    auto plain = MakeTable(u"<table><tr><td>A</td></tr></table>");
    EXPECT_FALSE(plain->TableFlags.Contains(tfHasColspans));
    EXPECT_FALSE(plain->TableFlags.Contains(tfHasRowspans));
}

std::u16string Cells(int N)
{
    std::u16string s = u"<table><tr>";
    for (int i = 0; i < N; ++i)
        s += u"<td></td>";
    return s + u"</tr></table>";
}

TEST(TableModel, ColumnLimit)
{
    auto d = MakeTable(Cells(kMaxTableColumns - 1));
    EXPECT_EQ(d->ColCount(), kMaxTableColumns - 1);
    // A table from the page keeps its first columns; the cells past them
    // are left out and hidden, also when the grid is built again (sorting,
    // moving columns).
    auto wide = MakeTable(Cells(kMaxTableColumns + 5));
    EXPECT_EQ(wide->ColCount(), kMaxTableColumns - 1);
    TTableRow& row = *wide->Row(0);
    auto* last = dynamic_cast<TTableCell*>(row.GetNode(kMaxTableColumns - 2));
    auto* past = dynamic_cast<TTableCell*>(row.GetNode(kMaxTableColumns - 1));
    ASSERT_TRUE(last && past);
    EXPECT_FALSE(last->OutsideGrid);
    EXPECT_EQ(last->Col, kMaxTableColumns - 2);
    EXPECT_TRUE(past->OutsideGrid);
    EXPECT_EQ(past->Style()->Display(), dsNone);
    EXPECT_EQ(row.Cells(kMaxTableColumns - 2), last);
    wide->Sort(0, true);
    EXPECT_EQ(wide->ColCount(), kMaxTableColumns - 1);
    EXPECT_TRUE(past->OutsideGrid);
    // An operation that grows a table within the limit past it raises the
    // limit's message.
    d->Row(0)->AddCell(u"");
    try {
        d->BuildGrid();
        FAIL() << "no error";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(U8(e.Message()), "Too many table columns");
    }
    // col elements count too; a huge span allocates nothing for it.
    auto cols = MakeTable(u"<table><col span=2000000000><tr><td></td></tr></table>");
    EXPECT_EQ(cols->ColCount(), kMaxTableColumns - 1);
    EXPECT_NO_THROW(cols->Sort(0, true));
}

TEST(TableModel, RowIndexOutOfRangeIsARangeError)
{
    auto d = MakeTable(u"<table><tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr></table>");
    EXPECT_EQ(d->GetCells(0, 1), nullptr); // covered from row 0
    EXPECT_EQ(CellText(*d->GetCells(1, 1)), "C");
    for (int row : { 2, -1 }) {
        try {
            d->GetCells(0, row);
            FAIL() << "no error for row " << row;
        } catch (const plat::ERangeError& e) {
            EXPECT_EQ(U8(e.Message()), "Table row index out of range");
        }
    }
}

TEST(TableModel, TableAttributes)
{
    auto d = MakeTable(u"<table border><tr><td>A</td></tr></table>");
    EXPECT_EQ(d->CellBorderWidth, 1);
    EXPECT_EQ(d->Style()->BorderTopStyle(), lsSolid);
    EXPECT_EQ(d->Style()->BorderTopWidthPx(), 1);
    // The cells get the width on sides without a border style of their own.
    TTableCell& a = CellOf(*d.Table, "A");
    EXPECT_EQ(a.BorderLeft, 1);
    EXPECT_EQ(a.Style()->BorderLeftStyle(), lsSolid);

    const struct {
        const char16_t* Attr;
        int Border;
    } borders[] = { { u"border=0", 0 }, { u"border=3", 3 }, { u"border=x", 0 }, { u"border=-2", 0 } };
    for (const auto& b : borders) {
        auto t = MakeTable(plat::String(u"<table ") + b.Attr + u"><tr><td>A</td></tr></table>");
        EXPECT_EQ(t->CellBorderWidth, b.Border) << U8(b.Attr);
    }
    auto spaced = MakeTable(u"<table cellspacing=5 cellpadding=x><tr><td>A</td></tr></table>");
    spaced->CalcCellSpacing();
    EXPECT_EQ(spaced->HCellSpacing, 5);
    EXPECT_EQ(spaced->CellPadding, 1);
}

TEST(TableModel, CellPaddingOnUnsetSidesOnly)
{
    auto d = MakeTable(u"<table cellpadding=4><tr><td id=a>A</td><td style='padding-left:10px'>B</td></tr></table>");
    TTableCell& a = CellOf(*d.Table, "A");
    TTableCell& b = CellOf(*d.Table, "B");
    EXPECT_EQ(a.PaddingTop, 4);
    EXPECT_EQ(a.PaddingLeft(), 4);
    EXPECT_EQ(a.InnerDeltaX(), 8);
    EXPECT_EQ(b.PaddingLeft(), 10);
    EXPECT_EQ(b.PaddingRight(), 4);
    // No cellpadding: the default 1; cellpadding 0 leaves the style sheets.
    auto plain = MakeTable(u"<table><tr><td>A</td></tr></table>");
    EXPECT_EQ(CellOf(*plain.Table, "A").InnerDeltaX(), 2);
    auto zero = MakeTable(u"<table cellpadding=0><tr><td>A</td></tr></table>", u"td {padding-top: 3px}");
    EXPECT_EQ(CellOf(*zero.Table, "A").InnerDeltaX(), 0);
    EXPECT_EQ(CellOf(*zero.Table, "A").PaddingTop, 3);
}

TEST(TableModel, CellStyleFixUps)
{
    auto d = MakeTable(u"<table style='border-top-color:#123456'><tr><th>H</th>"
                       u"<td style='margin:7px;float:left'>D</td></tr></table><div><td>X</td></div>");
    TTableCell& h = CellOf(*d.Doc, "H");
    TTableCell& c = CellOf(*d.Doc, "D");
    EXPECT_EQ(h.GetDefaultTextAlign(), thCenter);
    EXPECT_EQ(c.GetDefaultTextAlign(), d.Doc->DefaultTextAlign);
    EXPECT_EQ(c.GetDefaultBorderColor(), 0xFF123456u);
    EXPECT_EQ(c.Style()->Display(), dsTableCell);
    EXPECT_EQ(c.Style()->Float(), fNone);
    EXPECT_EQ(c.MarginLeft, 0);
    EXPECT_FALSE(c.Style()->Present(cspMargin));
    // Outside a table a cell is a block with the default border colour.
    TTableCell& x = CellOf(*d.Doc, "X");
    EXPECT_EQ(x.Table(), nullptr);
    EXPECT_EQ(x.Style()->Display(), dsBlock);
    EXPECT_EQ(x.GetDefaultBorderColor(), 0xFF808080u);
}

TEST(TableModel, RowsIgnoreWidthAndPercentageHeight)
{
    auto d = MakeTable(u"<table><tr style='width:50px;height:50%'><td>A</td></tr>"
                       u"<tr style='height:30px'><td>B</td></tr></table>");
    EXPECT_TRUE(d->Row(0)->Style()->Width().GetAuto());
    EXPECT_TRUE(d->Row(0)->Style()->Height().GetAuto());
    EXPECT_EQ(d->Row(1)->Style()->Height().AsPixels(), 30);
    // The width attribute's 0 is no width; a CSS width of 0 is one.
    auto zero = MakeTable(u"<table width='0'><tr><td>A</td></tr></table>");
    EXPECT_TRUE(zero->Style()->Width().GetAuto());
    auto css = MakeTable(u"<table style='width:0'><tr><td>A</td></tr></table>");
    EXPECT_FALSE(css->Style()->Width().GetAuto());
}

// A row whose style is kept still has its display and its dropped
// properties asserted on every pass; only a real change may count as a
// style edit, which voids what every layout kept by style.
TEST(TableModel, ARowKeepingItsStyleCountsNoStyleEdit)
{
    struct TCase {
        const char* Name;
        std::function<void(TElementStyle&, test::TRules&)> Before;
        bool Edits;
    };
    const TCase cases[] = {
        { "no change", [](TElementStyle&, test::TRules&) {}, false },
        { "display changed", [](TElementStyle& S, test::TRules&) { S.SetDisplay(dsBlock); }, true },
        { "width to drop", [](TElementStyle& S, test::TRules& R) { S.LoadProps(R.Compiled(u"width: 40px"), true); },
            true },
    };
    for (const TCase& c : cases) {
        auto d = MakeTable(u"<table><tr><td>A</td></tr><tr><td>B</td></tr></table>");
        d.Doc->CalcSize(800, 600);
        TTableRow* row = d->Row(0);
        TElementStyle& S = *row->Style();
        test::TRules rules;
        c.Before(S, rules);
        const uint64_t edits = StyleEditCount();
        row->CalcStyle(*d.Doc->Styles);
        EXPECT_EQ(StyleEditCount() != edits, c.Edits) << c.Name;
        EXPECT_EQ(S.Display(), dsTableRow) << c.Name;
        EXPECT_FALSE(S.Present(cspWidth)) << c.Name;
    }
}

// Rows written straight into a table are styled inside their generated
// body from the first pass on: a width that flips a query on the cells
// restyles the cells alone, not every row with all it holds, and the
// styles are those of a document given the rules outright.
TEST(TableModel, BareRowsAreStyledInTheirBodyOnce)
{
    constexpr int kRows = 30;
    plat::String html = u"<table>";
    for (int i = 0; i < kRows; ++i)
        html += u"<tr><td id=c" + plat::IntToStr(i) + u"><p id=p" + plat::IntToStr(i) + u">x</p></td></tr>";
    html += u"</table>";
    const plat::String base = u"tbody > tr > td p { color: #ff0000 } ";
    const plat::String rules = u"td { padding-left: 7px }";
    auto d = MakeTable(html, base + u"@media (min-width: 600px) { " + rules + u" }");
    ASSERT_EQ(d->TBodies.size(), 1u);
    EXPECT_EQ(d->Row(0)->Parent(), d->TBodies[0]);
    const int64_t before = d.Doc->StyledElementCount;
    d.Doc->CalcSize(800, 600);
    // The cells the query selects; their rows and paragraphs keep theirs.
    EXPECT_EQ(d.Doc->StyledElementCount - before, kRows);
    auto fresh = MakeTable(html, base + rules);
    fresh.Doc->CalcSize(800, 600);
    for (int i : { 0, kRows - 1 }) {
        const std::string c = "c" + std::to_string(i), p = "p" + std::to_string(i);
        EXPECT_FLOAT_EQ(ById(*d.Doc, c).Style()->PaddingLeftPx(), 7) << i;
        EXPECT_EQ(ById(*d.Doc, p).Style()->TextColor(), 0xFFFF0000u) << i;
        EXPECT_FLOAT_EQ(ById(*d.Doc, p).FOuterRect.Left, ById(*fresh.Doc, p).FOuterRect.Left) << i;
    }
    EXPECT_EQ(d.Doc->DocumentHeight, fresh.Doc->DocumentHeight);
}

TEST(TableModel, HiddenRowRebuildsTheModel)
{
    auto d = MakeTable(u"<table><tr id=a><td>A</td></tr><tr><td>B</td></tr></table>");
    ASSERT_EQ(d->RowCount(), 2);
    d->Row(0)->SetSelfStyle(u"display:none");
    d.Doc->RecalcStyles();
    EXPECT_EQ(RowTexts(d->Body), "B");
    EXPECT_EQ(d->RowCount(), 1);
}

TEST(TableModel, Navigation)
{
    auto d = MakeTable(u"<table><thead><tr><th>H1</th><th>H2</th></tr></thead>"
                       u"<tr><td>A</td><td>B</td></tr><tr><td colspan=2>C</td></tr></table>");
    TTableElement& t = *d.Table;
    TTableCell& b = CellOf(t, "B");
    EXPECT_EQ(CellText(*b.PreviousRowCell()), "A");
    EXPECT_EQ(b.NextRowCell(), nullptr);
    EXPECT_EQ(CellText(*b.NextCell()), "C");
    EXPECT_EQ(CellText(*CellOf(t, "A").PreviousCell()), "H2");
    EXPECT_EQ(CellOf(t, "C").NextCell(), nullptr);
    EXPECT_EQ(CellText(*t.LastCell()), "C");
    EXPECT_EQ(CellText(*t.HeaderCell(1)), "H2");
    EXPECT_EQ(CellText(*t.BodyCell(1)), "C");
    EXPECT_EQ(b.Row(), 1);
    EXPECT_EQ(b.Table(), &t);
}

TEST(TableModel, CellsCountAsOneTextPosition)
{
    auto d = MakeTable(u"<table><tr><td></td><td></td></tr><tr><td id=c></td></tr></table>");
    auto* c = dynamic_cast<TElement*>(d.Doc->FindNodebyAttr(u"", u"id", u"c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->AbsoluteLinePosition(), 2);
}

TEST(TableModel, RowsLeavingTheTreeLeaveTheLists)
{
    auto d = MakeTable(u"<table><tr><td>A</td></tr><tr><td>B</td></tr></table><div id=x></div>");
    TTableElement& t = *d.Table;
    TTableRow* a = t.Row(0);
    a->Parent()->DeleteChild(a);
    EXPECT_EQ(RowTexts(t.Body), "B");
    EXPECT_EQ(t.RowCount(), 1);
    // A row moved out of the table forgets it, and the table going first
    // leaves the row nothing to reach back into.
    TTableRow* b = t.Row(0);
    auto* x = dynamic_cast<TElement*>(d.Doc->FindNodebyAttr(u"", u"id", u"x"));
    x->Add(b);
    EXPECT_EQ(b->Table, nullptr);
    t.Parent()->DeleteChild(&t);
    d.Doc->RecalcStyles();
    EXPECT_EQ(b->Parent(), x);
}

TEST(TableModel, GroupsDeletedThroughTheTableRebuildTheModel)
{
    auto d = MakeTable(u"<table><col><thead><tr><th>h</th></tr></thead><tbody><tr><td>a</td></tr></tbody>"
                       u"<tbody><tr><td>b</td></tr></tbody></table>");
    TTableElement& t = *d.Table;
    t.DeleteChild(t.THead);
    t.DeleteChild(t.TBodies[0]);
    t.DeleteChild(t.NodebyName(u"col"));
    d.Doc->RecalcStyles();
    EXPECT_EQ(t.THead, nullptr);
    EXPECT_EQ(t.TBodies.size(), 1u);
    EXPECT_EQ(t.ColDescCount, 0);
    EXPECT_EQ(Grid(t), "b:0");
}

} // namespace
} // namespace qz::test
