/*
 * Drives an HTML editor through mouse input and checks where the caret, the selection and the page
 * end up. Some tests send clicks and drags through the fixture's window, so coordinates have to be
 * worked out from the laid-out page first. Others set the selection, the table mark or the image
 * style by hand and then call the editor's release, drag-end or resize-end handler directly. Where
 * the page changes, Undo must bring back the serialised markup taken before.
 */
#include "editortest.h"
#include "qztables/tableelement.h"

namespace qz::test {

namespace {

// Frac runs along the width of the line block, from 0 at its left edge to 1 at its right, and the
// height is the middle of the line. Callers stay a little inside the edges (0.0 plus one pixel, or
// 0.99) so that the point still falls on the text.
plat::TPoint PointIn(TTextElement* T, int Block, float Frac)
{
    const plat::TRectF r = T->LineBlocks[Block]->RealRect();
    return { int(r.Left + (r.Right - r.Left) * Frac), int((r.Top + r.Bottom) / 2) };
}

} // namespace

TEST(EditorMouse, ClickPlacesTheCaretAndDragSelects)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta</p><p>gamma delta</p>");
    TTextElement* a = f.Text(u"alpha");
    TTextElement* g = f.Text(u"gamma");
    const plat::TPoint p1 = PointIn(a, 0, 0.0f), p2 = PointIn(g, 0, 0.99f);
    f.Win().Click(p1.X + 1, p1.Y);
    EXPECT_EQ(f.Ed->Current(), a);
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 1);
    f.Win().MouseDown(plat::mbLeft, {}, p1.X + 1, p1.Y);
    // The first move is already at the height of the second paragraph, halfway across, so the
    // selection has to cross blocks before the final move.
    f.Win().MouseMove({ plat::ssLeft }, (p1.X + p2.X) / 2, p2.Y);
    f.Win().MouseMove({ plat::ssLeft }, p2.X, p2.Y);
    // The caret follows the selection's end while the button is held.
    EXPECT_EQ(f.Ed->Current(), g);
    f.Win().MouseUp(plat::mbLeft, {}, p2.X, p2.Y);
    EXPECT_TRUE(f.Ed->Selected());
    EXPECT_EQ(f.Ed->Selection()->RealStartElement(), a);
    EXPECT_EQ(f.Ed->Selection()->RealEndElement(), g);
}

TEST(EditorMouse, ClickInAnEmptyCellFillsIt)
{
    TEditorFixture f;
    f.Show(u"<table border=1><tr><td style='width:80px;height:30px'></td><td>b</td></tr></table>");
    // Taken from the editor and not from the literal above, because serialising may write the same
    // page differently.
    const plat::String before = f.Html();
    TElement* td = nullptr;
    for (TElement* e = &f.Doc(); e && !td; e = e->NextElement())
        if (e->Tag() == u"td")
            td = e;
    ASSERT_NE(td, nullptr);
    const plat::TRectF r = td->GetBoundingClientRect();
    // The cell has no text whose line could be aimed at, so the point is ten pixels inside its own
    // box, which is styled 80 by 30.
    f.Win().Click(int(r.Left + 10), int(r.Top + 10));
    ASSERT_TRUE(f.Ed->CurrentIsText());
    EXPECT_EQ(f.Ed->Current()->Parent(), td);
    EXPECT_EQ(f.CurrentContent(), u"\u00A0");
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorMouse, ASelectionEndingAfterALineBreakIsShortened)
{
    TEditorFixture f;
    f.Show(u"<p>first<br>second</p>");
    TTextElement* first = f.Text(u"first");
    TElement* br = first->NextLineElement();
    ASSERT_TRUE(br->IsLineBreak());
    TDocSelection& sel = *f.Ed->Selection();
    sel.SetStartElement(first);
    sel.StartPos = 1;
    sel.SetEndElement(br);
    sel.EndPos = 2;
    // No button press came before, so this exercises the release alone on the selection set above.
    f.Ed->MouseUp(plat::mbLeft, {}, 1, 1);
    EXPECT_EQ(sel.RealEndElement(), first);
    // Positions count from 1, so 6 is the place after the fifth letter of "first".
    EXPECT_EQ(sel.RealEndPos(), 6);
}

TEST(EditorMouse, AddRowMarkInsertsARowWithAnUndoStep)
{
    TEditorFixture f;
    f.Show(u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table>");
    const plat::String before = f.Html();
    auto* table = dynamic_cast<TTableElement*>(ElementCast(f.Text(u"a")->UpTo(u"table")));
    ASSERT_NE(table, nullptr);
    f.Doc().ActiveTable = table;
    // With the table made active, a mark of 1 puts the new row between the first and second rows,
    // which is why it is looked for as the next sibling of row a.
    table->AddRowMark = 1;
    f.Ed->MouseUp(plat::mbLeft, {}, 1, 1);
    // The new cell holds a blank (not the text "&nbsp;") and is laid out
    // as tall as its neighbours.
    const std::string html = plat::StringToUTF8(f.Html());
    EXPECT_NE(html.find("<tr><td>&nbsp;</td></tr>"), std::string::npos) << html;
    EXPECT_EQ(html.find("&amp;"), std::string::npos) << html;
    TElement* rowA = ElementCast(f.Text(u"a")->UpTo(u"tr"));
    TElement* rowNew = ElementCast(rowA->NextSibling());
    ASSERT_TRUE(rowNew && rowNew->Tag() == u"tr");
    EXPECT_FLOAT_EQ(rowNew->BorderRect().Height(), rowA->BorderRect().Height());
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorMouse, DroppingAFloatNearAnEdgeMovesItThere)
{
    TEditorFixture f;
    f.Show(u"<p><img style='float:left' width=20 height=20>text</p>");
    TElement* img = ElementCast(f.Text(u"text")->Parent()->FirstChildTag());
    ASSERT_EQ(img->Tag(), u"img");
    const int w = f.Doc().DocumentWidth;
    f.Ed->DoElementDragEnd(img, { int(w * 0.8), 5 });
    EXPECT_EQ(img->BaseStyle()->Float(), fRight);
    // The image started as a left float, so coming back from the right shows that the left edge is
    // acted on too.
    f.Ed->DoElementDragEnd(img, { 10, 5 });
    EXPECT_EQ(img->BaseStyle()->Float(), fLeft);
}

} // namespace qz::test

namespace qz::test {

TEST(EditorMouse, ASizedImageKeepsItsSizeInItsStyleOnly)
{
    TEditorFixture f;
    f.Show(u"<p><img width=20 height=30>text</p>");
    TElement* img = ElementCast(f.Text(u"text")->Parent()->FirstChildTag());
    // The sizing handle leaves the new width in the style.
    img->SetSelfStyle(u"width: 40px");
    f.Ed->DoElementResizeEnd(img);
    // The style now gives a width, so that attribute goes; the style says nothing of a height, so
    // the height attribute has to stay.
    EXPECT_FALSE(img->HasAttribute(u"width"));
    EXPECT_TRUE(img->HasAttribute(u"height"));
}

} // namespace qz::test
