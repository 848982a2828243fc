#include "contexttest.h"
#include "htmlcss/selector/csspseudo.h"
#include "qztables/tableelement.h"

namespace qz::test {

namespace {

struct TTableFixture : TToolbarFixture {
    TQzEditContextAddTable* Item = nullptr;
    void Build(const plat::String& Html, const plat::String& At)
    {
        Show(Html);
        Bar->Add(ItemClass<TQzEditContextAddTable>());
        Item = static_cast<TQzEditContextAddTable*>(Bar->GetItem(0));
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
        for (TElement* e = &Doc(); e; e = e->NextElement())
            if (auto* t = dynamic_cast<TTableElement*>(e))
                return t;
        return nullptr;
    }
    std::string Body() { return plat::StringToUTF8(BodyHtml()); }
    void SelectCells(const char16_t* From, const char16_t* To)
    {
        TDocSelection& sel = *Doc().Selection;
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
    EXPECT_EQ(f.Ed->History->Count(), 0);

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
    EXPECT_FALSE(f.Ed->DisableHistory);
    EXPECT_FALSE(f.Ed->Modified());
}

TEST(TableItems, AClickInsertsTheTableWithItsPropertiesAsOneStep)
{
    TTableFixture f;
    f.Build(u"<p>one</p><p>two</p>", u"two");
    const plat::String before = f.Html();
    f.Open();
    f.Hover(2, 2);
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
    EXPECT_EQ(f.Body(),
        "<p>one</p><table border=\"2\" bordercolor=\"#000000\" cellpadding=\"2\" cellspacing=\"0\" "
        "style=\"border-collapse:collapse;border-color: #000000;\" width=\"75%\"><tbody><tr><td>two</td><td>&nbsp;</td></tr><tr><td>"
        "&nbsp;</td><td>&nbsp;</td></tr><tr><td>&nbsp;</td><td>&nbsp;</td></tr></tbody></table>");
    TTableElement* t = f.Table();
    EXPECT_EQ(t->CellBorderWidth, 2);
    EXPECT_EQ(t->CellPadding, 2);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    EXPECT_TRUE(f.Ed->Modified());
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
