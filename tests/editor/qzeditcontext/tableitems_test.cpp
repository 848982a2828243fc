/*
 * Drives the table items of the context toolbar in a headless editor, from the hover preview to
 * the committed table, and the cell, row and column operations on existing tables. TTableFixture
 * loads a page, places the caret and opens the drop-down; the tests then hover, press and click in
 * it as a user would. A preview must vanish without trace when the drop-down closes, while a
 * committed change must be one undo step. Both are checked by comparing the page's HTML with a
 * copy taken beforehand and by counting history entries.
 */
#include "contexttest.h"
#include "htmlcss/selector/csspseudo.h"
#include "qzresource/translation.h"
#include "qztables/tableelement.h"

namespace qz::test {

namespace {

// Build comes first and sets Item, then Open; Sub, Grid, Choice, Hover and Press look into the
// drop-down and need it open. Table, Body and SelectCells work on the page itself.
struct TTableFixture : TToolbarFixture {
    TQzEditContextAddTable* Item = nullptr;
    void Build(const plat::String& Html, const plat::String& At)
    {
        Show(Html);
        Bar->Add(ItemClass<TQzEditContextAddTable>());
        Item = static_cast<TQzEditContextAddTable*>(Bar->GetItem(0));
        // The caret is placed before the bar is shown, because the items on the bar and their
        // titles depend on the caret and the selection at that moment.
        Ed->CarettoElement(Text(At), 2, true, false);
        Bar->Show(100, 100);
    }
    void Open()
    {
        Click(*Bar, ById(*Bar, u"addtable"));
        ASSERT_TRUE(Item->SubmenuShown());
    }
    TQzEditContextPanel& Sub() { return *Item->Submenu(); }
    // The grid cell of the column and row (1-based).
    TElement* Grid(int Col, int Row)
    {
        // QzGridCellPosition counts from 0, so Grid(3, 2) looks for column 2, row 1. The result is
        // null outside the 10 x 8 grid, and also when the drop-down shows no grid because cells
        // are selected.
        for (TElement* e = Sub().Document(); e; e = e->NextElement()) {
            int c = 0, r = 0;
            if (QzGridCellPosition(e, c, r) && c == Col - 1 && r == Row - 1)
                return e;
        }
        return nullptr;
    }
    void Hover(int Col, int Row) { Sub().OnElementEnter(Grid(Col, Row)); }
    // The n-th element of the drop-down with the id (ids repeat).
    TElement* Choice(const plat::String& Id, int N = 0)
    {
        // N goes down only on elements whose id matches, as the right side of && is not evaluated
        // for the others. Choice(u"r2", 2) therefore passes over two matches and returns the
        // third.
        for (TElement* e = Sub().Document(); e; e = e->NextElement())
            if (e->GetAttribute(u"id") == Id && N-- == 0)
                return e;
        return nullptr;
    }
    void Press(const plat::String& Id, int N = 0)
    {
        TElement* e = Choice(Id, N);
        ASSERT_TRUE(e) << plat::StringToUTF8(Id);
        Click(Sub(), e);
    }
    // CurrentPC is a bit set of the pseudo-classes in force. A null element or one without a style
    // counts as unchecked, so CheckedGridCells can sum over the grid without testing for either.
    bool IsChecked(TElement* E) { return E && E->BaseStyle() && (E->BaseStyle()->CurrentPC & (1u << pcChecked)); }
    int CheckedGridCells()
    {
        int n = 0;
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 10; ++c)
                n += IsChecked(Grid(c, r));
        return n;
    }
    TTableElement* Table()
    {
        // Returns the first table in document order. On a page that already has one, a table
        // nested in its cell comes later and is not the one found here.
        for (TElement* e = &Doc(); e; e = e->NextElement())
            if (auto* t = dynamic_cast<TTableElement*>(e))
                return t;
        return nullptr;
    }
    std::string Body() { return plat::StringToUTF8(BodyHtml()); }
    void SelectCells(const char16_t* From, const char16_t* To)
    {
        TDocSelection& sel = *Doc().Selection;
        // The two texts must stand directly in their cells, since their parents are taken as the
        // ends of the selection. From and To may be the same text, which selects a single cell.
        Ed->CarettoElement(Text(From), 1, true, false);
        sel.SetStartElement(Text(From)->Parent());
        sel.SetEndElement(Text(To)->Parent());
        sel.CellMode = true;
        sel.SingleTable = true;
    }
};

} // namespace

TEST(TableItems, GridPreviewShowsTheTableAndLeavingRestoresByteForByte)
{
    TTableFixture f;
    f.Build(u"<p>before</p><p>caret <b>here</b></p><p>after</p>", u"caret");
    const plat::String before = f.Html();
    f.Open();
    EXPECT_TRUE(f.Grid(10, 8));
    EXPECT_FALSE(f.Grid(11, 1));

    f.Hover(3, 2);
    // The title gives columns before rows. Hovering column 3, row 2 checks the rectangle from the
    // top left corner, 3 * 2 = 6 cells, so column 4 of the first row stays unchecked.
    EXPECT_EQ(plat::StringToUTF8(f.Choice(u"title")->InnerHTML()), "3 x 2");
    EXPECT_EQ(f.CheckedGridCells(), 6);
    EXPECT_TRUE(f.IsChecked(f.Grid(3, 2)));
    EXPECT_FALSE(f.IsChecked(f.Grid(4, 1)));
    TTableElement* t = f.Table();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RowCount(), 2);
    EXPECT_EQ(t->ColCount(), 3);
    // The caret's paragraph became the first cell, the caret with it.
    EXPECT_EQ(plat::StringToUTF8(t->GetCells(0, 0)->InnerHTML()), "caret <b>here</b>");
    EXPECT_TRUE(f.Ed->Current()->HasAsParent(t->GetCells(0, 0)));
    // The page already holds the table here, yet nothing is recorded: a preview is not an undo
    // step.
    EXPECT_EQ(f.Ed->History->Count(), 0);

    // Moving to a smaller size must shrink the preview, not nest a second table in the first. The
    // table is looked up again because the pointer from the earlier hover may no longer be the one
    // in the page.
    f.Hover(1, 1);
    t = f.Table();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RowCount(), 1);
    EXPECT_EQ(t->ColCount(), 1);
    EXPECT_EQ(f.CheckedGridCells(), 1);
    EXPECT_EQ(plat::StringToUTF8(t->GetCells(0, 0)->InnerHTML()), "caret <b>here</b>");

    f.Click(*f.Bar, f.ById(*f.Bar, u"addtable")); // closes without a choice
    EXPECT_FALSE(f.Item->SubmenuShown());
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    // The preview must also give back the editor's state: history recording is on again, and the
    // document does not count as modified although its content changed for a while.
    EXPECT_FALSE(f.Ed->DisableHistory);
    EXPECT_FALSE(f.Ed->Modified());
}

TEST(TableItems, ThePreviewTakesThePlaceOrTheContentOfTheCaretsBlock)
{
    // The block decides where the table goes. A heading gives up its tag and its content moves
    // into the cell, a div is wrapped whole, a list item or a cell keeps its tag and takes the
    // table inside, and bare text is wrapped as it stands.
    struct TCase {
        const char16_t* Page;
        const char16_t* At;
        // The body with the 1 x 1 table, its start tag left out.
        const char* Body;
    } cases[] = {
        { u"<h2>head</h2><p>z</p>", u"head", "<table>head</table><p>z</p>" },
        { u"<div class=\"k\">box</div>", u"box", "<table><div class=\"k\">box</div></table>" },
        { u"<ul><li>item</li></ul>", u"item", "<ul><li><table>item</table></li></ul>" },
        { u"<table><tr><td>cell</td></tr></table>", u"cell",
            "<table><tbody><tr><td><table>cell</table></td></tr></tbody></table>" },
        { u"bare text", u"bare", "<table>bare text</table>" },
    };
    for (const TCase& c : cases) {
        TTableFixture f;
        f.Build(c.Page, c.At);
        const plat::String before = f.Html();
        f.Open();
        f.Hover(1, 1);
        // Only the new table's own markup is cut down to its cell content.
        std::string body = f.Body();
        // The trailing space picks out the new table, which has attributes, from the page's own
        // plain one. In the nested case the search thus lands on the inner table.
        const size_t open = body.rfind("<table ");
        const size_t cell = body.find("<td>", open);
        const size_t end = body.find("</td></tr></tbody></table>", cell);
        ASSERT_TRUE(open != std::string::npos && cell != std::string::npos && end != std::string::npos) << body;
        // 4 is the length of the opening cell tag and 26 that of the four closing tags searched
        // for above (5 + 5 + 8 + 8). What lies between them is the cell's content, here put
        // between bare table tags.
        body = body.substr(0, open) + "<table>" + body.substr(cell + 4, end - cell - 4) + "</table>"
            + body.substr(end + 26);
        EXPECT_EQ(body, c.Body);
        f.Click(*f.Bar, f.ById(*f.Bar, u"addtable"));
        EXPECT_EQ(f.Html(), before) << c.Body;
    }
}

TEST(TableItems, AClickInsertsTheTableWithItsPropertiesAsOneStep)
{
    TTableFixture f;
    f.Build(u"<p>one</p><p>two</p>", u"two");
    const plat::String before = f.Html();
    f.Open();
    f.Hover(2, 2);
    // The choices are made while the 2 x 2 preview stands. The next hover builds a 2 x 3 table,
    // which must still have them, so they belong to the item and not to one preview.
    f.Press(u"w75");
    f.Press(u"s2");
    EXPECT_TRUE(f.IsChecked(f.Choice(u"w75")));
    EXPECT_FALSE(f.IsChecked(f.Choice(u"w100")));
    EXPECT_TRUE(f.IsChecked(f.Choice(u"s2")));
    // Panel choices neither close nor commit.
    EXPECT_TRUE(f.Item->SubmenuShown());
    f.Hover(2, 3);
    f.Click(f.Sub(), f.Grid(2, 3));
    EXPECT_FALSE(f.Item->SubmenuShown());
    // Two columns and three rows give six cells: the first takes the paragraph's text, and the
    // other five get a non-breaking space. The width comes from w75 and the border from s2.
    EXPECT_EQ(f.Body(),
        "<p>one</p><table border=\"2\" bordercolor=\"#000000\" cellpadding=\"2\" cellspacing=\"0\" "
        "style=\"table-layout:fixed;border-collapse:collapse;border-color: #000000;\" "
        "width=\"75%\"><tbody><tr><td>two</td><td>&nbsp;</td></tr><tr><td>"
        "&nbsp;</td><td>&nbsp;</td></tr><tr><td>&nbsp;</td><td>&nbsp;</td></tr></tbody></table>");
    TTableElement* t = f.Table();
    EXPECT_EQ(t->CellBorderWidth, 2);
    EXPECT_EQ(t->CellPadding, 2);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    EXPECT_TRUE(f.Ed->Modified());
    // One undo has to lead back to the page as it was before the drop-down opened, not to one of
    // the previews in between.
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test

namespace qz::test {

TEST(TableItems, OnSelectedCellsOnlyThePanelShowsAndEachChoiceIsOneStep)
{
    TTableFixture f;
    f.Build(u"<table cellpadding=\"5\" cellspacing=\"2\" border=\"1\" style=\"width: 300px\"><tr><td>a1</td><td>b1</td>"
            u"</tr><tr><td>a2</td><td>b2</td></tr></table><p>after</p>",
        u"after");
    f.SelectCells(u"a1", u"b2");
    // The bar was built with the caret outside the table. Its state is refreshed and it is shown
    // again so that the title follows the new selection.
    f.Bar->UpdateItemsState();
    f.Bar->Show(100, 100);
    EXPECT_EQ(plat::StringToUTF8(f.ById(*f.Bar, u"addtable")->GetAttribute(u"title")), "Table properties");
    const plat::String before = f.Html();
    f.Open();
    EXPECT_FALSE(f.Grid(1, 1));
    EXPECT_FALSE(f.Choice(u"title"));
    EXPECT_EQ(f.Item->EditorElement, f.Table());
    // The table's values, a width in pixels marking none of the widths.
    EXPECT_TRUE(f.IsChecked(f.Choice(u"s1")));
    // The page's table has padding 5 and spacing 2, which m3 and the first r2 stand for. As the id
    // r2 repeats, the second one is checked too, to show that only the matching one is marked.
    EXPECT_TRUE(f.IsChecked(f.Choice(u"m3")));
    EXPECT_TRUE(f.IsChecked(f.Choice(u"r2", 0)));
    EXPECT_FALSE(f.IsChecked(f.Choice(u"r2", 1)));
    for (const char16_t* w : { u"w50", u"w75", u"w100", u"wauto" })
        EXPECT_FALSE(f.IsChecked(f.Choice(w))) << plat::StringToUTF8(w);

    // A choice already made changes nothing and leaves no step.
    f.Press(u"s1");
    EXPECT_EQ(f.Ed->History->Count(), 0);
    EXPECT_EQ(f.Html(), before);
    // "+" raises the padding past the offered values.
    f.Press(u"pp");
    f.Press(u"pp");
    // Two presses take the padding from 5 to 9, which is no longer the value of m3, so that mark
    // goes.
    EXPECT_EQ(f.Item->CurrentPadding, 9);
    EXPECT_EQ(f.Table()->CellPadding, 9);
    EXPECT_FALSE(f.IsChecked(f.Choice(u"m3")));
    f.Press(u"w50");
    // Two presses of "+" and one of w50 make three steps; the earlier press of s1 added none.
    EXPECT_EQ(f.Ed->History->Count(), 3);
    EXPECT_TRUE(f.Item->SubmenuShown());
    const plat::String changed = f.Html();
    EXPECT_NE(changed.find(u"width=\"50%\""), plat::String::npos);
    // The pixel width has to leave the style when the attribute is set, since a style declaration
    // overrides a width attribute and the table would stay at 300 pixels.
    EXPECT_EQ(changed.find(u"300px"), plat::String::npos);
    f.Click(*f.Bar, f.ById(*f.Bar, u"addtable"));
    EXPECT_FALSE(f.Item->SubmenuShown());
    // Closing keeps what the choices did.
    EXPECT_EQ(f.Html(), changed);
    for (int i = 0; i < 3; ++i)
        f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(TableItems, NoBorderAndAutomaticWidthTakeTheAttributesBack)
{
    TTableFixture f;
    f.Build(u"<p>x</p>", u"x");
    f.Open();
    f.Hover(1, 1);
    // A border and then none, so that s0 has something to take back. The markup below must have
    // neither a border nor a width attribute, only a border style of none.
    f.Press(u"s3");
    f.Press(u"s0");
    f.Press(u"wauto");
    // The third r2 gives a cell spacing of 6. The style then has no collapsed borders, unlike the
    // table with spacing 0 in the test above, because collapsed borders leave no room for spacing.
    f.Press(u"r2", 2);
    f.Click(f.Sub(), f.Grid(1, 1));
    TTableElement* t = f.Table();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->CellBorderWidth, 0);
    EXPECT_TRUE(t->BaseStyle()->Width().GetAuto());
    EXPECT_EQ(t->BaseStyle()->BorderTopStyle(), lsNone);
    EXPECT_EQ(f.Body(),
        "<table bordercolor=\"#000000\" cellpadding=\"2\" cellspacing=\"6\" "
        "style=\"table-layout:fixed;border-style:none;border-color: "
        "#000000;\"><tbody><tr><td>x</td></tr></tbody></table>");
}

TEST(TableItems, ABorderComesBackAfterNoBorderAndAUserBorderStaysOtherwise)
{
    TTableFixture f;
    f.Build(u"<p>x</p>", u"x");
    f.Open();
    f.Hover(1, 1);
    f.Press(u"s3");
    f.Press(u"s0");
    // s0 left a border style of none on the table. It has to go again when s2 sets a width, or the
    // border would stay invisible; hence the search for "none" in the whole page.
    f.Press(u"s2");
    f.Click(f.Sub(), f.Grid(1, 1));
    EXPECT_EQ(f.Table()->CellBorderWidth, 2);
    EXPECT_EQ(f.Table()->BaseStyle()->BorderTopStyle(), lsSolid);
    EXPECT_EQ(f.Html().find(u"none"), plat::String::npos);

    // A choice on a table of the page keeps its own border declaration.
    TTableFixture g;
    g.Build(u"<table style=\"border: dashed red 3px\"><tr><td>a</td></tr></table>", u"a");
    g.SelectCells(u"a", u"a");
    g.Open();
    // Only the padding is chosen here, so the dashed border from the page's style must come
    // through untouched.
    g.Press(u"m5");
    EXPECT_NE(g.Html().find(u"dashed"), plat::String::npos);
    EXPECT_NE(g.Html().find(u"cellpadding=\"12\""), plat::String::npos);
    EXPECT_EQ(g.Ed->History->Count(), 1);
}

TEST(TableItems, AClickWithoutHoverInsertsAndTableRowsGetNoPreview)
{
    TTableFixture f;
    f.Build(u"<p>x</p><p>y</p>", u"y");
    f.Open();
    // No preview exists yet, so the click itself has to build the 2 x 1 table and commit it as one
    // step.
    f.Click(f.Sub(), f.Grid(2, 1));
    ASSERT_TRUE(f.Table());
    EXPECT_EQ(f.Table()->ColCount(), 2);
    EXPECT_EQ(f.Ed->History->Count(), 1);

    // Over a selection: the table goes around the caret's block, the
    // selection goes, and leaving brings both paragraphs back.
    TTableFixture s;
    s.Build(u"<p>first word</p><p>second</p>", u"second");
    // Selecting in the first paragraph moves the caret there from "second", which is why the table
    // takes "first word" into its cell. The whole block goes in, not just the five selected
    // characters.
    s.Select(u"first", 0, u"first", 5);
    const plat::String selected = s.Html();
    s.Open();
    s.Hover(2, 2);
    EXPECT_FALSE(s.Ed->Selected());
    EXPECT_EQ(plat::StringToUTF8(s.Table()->GetCells(0, 0)->InnerHTML()), "first word");
    s.Click(*s.Bar, s.ById(*s.Bar, u"addtable"));
    EXPECT_EQ(s.Html(), selected);

    // A caret whose block is a row: nothing to wrap, nothing changes.
    TTableFixture g;
    g.Build(u"<table><tr style=\"display: table-row\">r<td>c</td></tr></table>", u"c");
    // The text's parent is the cell and the cell's parent is the row, so the caret ends up on the
    // row itself.
    g.Ed->CarettoElement(g.Text(u"c")->Parent()->Parent(), 0, true, false);
    const plat::String before = g.Html();
    g.Open();
    g.Hover(2, 2);
    g.Click(g.Sub(), g.Grid(2, 2));
    EXPECT_EQ(g.Html(), before);
    EXPECT_EQ(g.Ed->History->Count(), 0);
}

TEST(TableItems, CellButtonsShowOnlyOverSelectedCellsAndAreOneStepEach)
{
    TToolbarFixture f;
    f.Show(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table><p>after</p>");
    for (CQzEditContextItem c : { ItemClass<TQzEditContextMergeCells>(), ItemClass<TQzEditContexAlignTop>(),
             ItemClass<TQzEditContexAlignMiddle>(), ItemClass<TQzEditContexAlignBottom>() })
        f.Bar->Add(c);
    f.Ed->CarettoElement(f.Text(u"a"), 1, true, false);
    f.Bar->Show(100, 100);
    for (const char16_t* id : { u"mergecells", u"aligntop", u"alignmiddle", u"alignbottom" })
        EXPECT_FALSE(f.ById(*f.Bar, id)) << plat::StringToUTF8(id);

    const plat::String before = f.Html();
    TDocSelection& sel = *f.Doc().Selection;
    // From a to c is the first column, so b and d must keep their markup when the alignment is
    // set.
    sel.SetStartElement(f.Text(u"a")->Parent());
    sel.SetEndElement(f.Text(u"c")->Parent());
    sel.CellMode = true;
    // Shown again because the items were left out while there was only a caret; the buttons exist
    // in the bar only after this call.
    f.Bar->Show(100, 100);
    ASSERT_TRUE(f.ById(*f.Bar, u"alignbottom"));
    f.Click(*f.Bar, f.ById(*f.Bar, u"alignbottom"));
    EXPECT_EQ(f.Ed->History->Count(), 1);
    const std::string valigned = plat::StringToUTF8(f.BodyHtml());
    EXPECT_EQ(valigned,
        "<table><tbody><tr><td style=\"vertical-align:bottom;\">a</td><td>b</td></tr><tr><td style=\"vertical-align:"
        "bottom;\">c</td><td>d</td></tr></tbody></table><p>after</p>");
    f.Bar->UpdateItemsState();
    EXPECT_TRUE(f.ById(*f.Bar, u"alignbottom")->HasClass(u"active"));
    EXPECT_FALSE(f.ById(*f.Bar, u"aligntop")->HasClass(u"active"));

    // The cells of a and c lie one above the other, so merging them gives a cell that spans two
    // rows. The alignment before it stays a step of its own, which is why two undos follow.
    f.Click(*f.Bar, f.ById(*f.Bar, u"mergecells"));
    EXPECT_EQ(f.Ed->History->Count(), 2);
    EXPECT_NE(f.Html().find(u"rowspan=\"2\""), plat::String::npos);
    f.Ed->Undo();
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(TableItems, RowAndColumnOperationsAreOneStepUndoneByteForByte)
{
    // Two pages are enough: the square keeps a row or column after a deletion, while the single
    // column leaves nothing and the table has to go with it.
    const char16_t* const square
        = u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table><p>after</p>";
    const char16_t* const column = u"<p>before</p><table><tr><td>a</td></tr><tr><td>c</td></tr></table><p>after</p>";
    struct TCase {
        const char16_t* Page;
        TQzTableOperation Op;
        const char16_t* At;
        const char* Body;
        // Where the caret ends: the start of this text.
        const char* Caret;
    } cases[] = {
        { square, toRowAbove, u"c",
            "<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr><td>c</td><td>d</td>"
            "</tr></tbody></table><p>after</p>",
            "c" },
        { square, toRowBelow, u"c",
            "<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr><tr><td>&nbsp;</td><td>&nbsp;</td>"
            "</tr></tbody></table><p>after</p>",
            "c" },
        { square, toColLeft, u"b",
            "<table><tbody><tr><td>a</td><td>&nbsp;</td><td>b</td></tr><tr><td>c</td><td>&nbsp;</td><td>d</td></tr>"
            "</tbody></table><p>after</p>",
            "b" },
        { square, toColRight, u"b",
            "<table><tbody><tr><td>a</td><td>b</td><td>&nbsp;</td></tr><tr><td>c</td><td>d</td><td>&nbsp;</td></tr>"
            "</tbody></table><p>after</p>",
            "b" },
        { square, toDeleteRow, u"a", "<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table><p>after</p>", "c" },
        { square, toDeleteCol, u"b", "<table><tbody><tr><td>a</td></tr><tr><td>c</td></tr></tbody></table><p>after</p>",
            "a" },
        // The only column: the table goes, the caret to what follows.
        { column, toDeleteCol, u"c", "<p>before</p><p>after</p>", "after" },
    };
    for (const TCase& c : cases) {
        TToolbarFixture f;
        f.Show(c.Page);
        f.Ed->CarettoElement(f.Text(c.At), 1, true, false);
        // The expected bodies have a tbody that the page sources lack, so undo is measured against
        // what the editor writes and not against c.Page.
        const plat::String before = f.Html();
        QzApplyTableOperation(*f.Ed, c.Op);
        EXPECT_EQ(plat::StringToUTF8(f.BodyHtml()), c.Body) << int(c.Op);
        EXPECT_EQ(f.Ed->History->Count(), 1) << int(c.Op);
        // After an insertion the caret stays with its text. After a deletion it moves to a
        // neighbour: from a to c when the first row goes, and from b to a when the second column
        // goes.
        EXPECT_EQ(plat::StringToUTF8(f.CurrentContent()), c.Caret) << int(c.Op);
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << int(c.Op);
    }
}

TEST(TableItems, TranslatedTitlesAreEscaped)
{
    // The table is global and has to be in place before the bar renders its titles. It is reset at
    // the end so that later tests see the built-in titles again.
    QzTranslationTable = std::make_unique<TQzTranslationTable>();
    QzTranslationTable->Add(TranslationLanguageId(),
        std::make_unique<TQzXMLNode>(u"<lang><t name=\"insert table\" value=\"&quot;&gt;&lt;b&gt;T\"/>"
                                     u"<t name=\"merge cells\" value=\"M&quot; x=&quot;\"/>"
                                     u"<t name=\"delete row\" value=\"&lt;i&gt;\"/></lang>"));
    TToolbarFixture f;
    f.Show(u"<table><tr><td>a</td></tr></table>");
    f.Bar->Add(ItemClass<TQzEditContextAddTable>())
        .Add(ItemClass<TQzEditContextMergeCells>())
        .Add(ItemClass<TQzEditContextDeleteRow>());
    f.Ed->CarettoElement(f.Text(u"a"), 1, true, false);
    TDocSelection& sel = *f.Doc().Selection;
    sel.SetStartElement(f.Text(u"a")->Parent());
    sel.SetEndElement(f.Text(u"a")->Parent());
    sel.CellMode = true;
    sel.SingleTable = true;
    f.Bar->Show(100, 100);
    // The selected cell's table makes the first title "Table properties".
    EXPECT_EQ(f.ById(*f.Bar, u"addtable")->GetAttribute(u"title"), u"Table properties");
    // Put into the markup unescaped, this value would close the title and start an attribute x.
    // Reading the title back whole, with no x on the element, shows that the quotes were escaped.
    EXPECT_EQ(f.ById(*f.Bar, u"mergecells")->GetAttribute(u"title"), u"M\" x=\"");
    EXPECT_FALSE(f.ById(*f.Bar, u"mergecells")->HasAttribute(u"x"));
    EXPECT_EQ(f.ById(*f.Bar, u"deleterow")->GetAttribute(u"title"), u"<i>");
    // Without cell mode the first item offers to insert a table again. Its title now comes from
    // the translation, whose quote and angle bracket would otherwise end the tag early.
    sel.CellMode = false;
    f.Bar->Show(100, 100);
    EXPECT_EQ(f.ById(*f.Bar, u"addtable")->GetAttribute(u"title"), u"\"><b>T");
    EXPECT_FALSE(f.ById(*f.Bar, u"mergecells"));
    QzTranslationTable.reset();
}

} // namespace qz::test
