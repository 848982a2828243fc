// The tree-grid: children made on demand, heights and the total they add
// up to, header sorting and width tracking, focus per cell and selection,
// check boxes, keyboard, scrolling that keeps pixels, hints and editing.

#include <gtest/gtest.h>

#include <map>

#include "htmlpanel/htmlpanel.h"
#include "platform/host/headless.h"
#include "treegrid/treegrid.h"

using namespace plat;

namespace {

// A tree whose node N of level L has the text "L.N" in column 0 and
// "c<column>" in the others; every node has Fanout children up to Depth.
struct TTreeFixture {
    // Members are built in this order and destroyed in reverse: the form and the tree need the
    // host, and the tree has to go before the form it sits in.
    THeadlessHost Host;
    std::unique_ptr<IHostWindow> Form = Host.CreateWindow(nullptr, 600, 400);
    TVirtualStringTree Tree { &Host };
    // The callbacks read both at the time they are called, so a test may change them after
    // construction. With a depth of 2, levels 0 and 1 have children and level 2 holds the leaves.
    int Fanout = 3, Depth = 2;
    int InitChildrenCalls = 0;
    std::map<PVirtualNode, int> Measured;

    explicit TTreeFixture(int Columns = 3)
    {
        qz::QzHtmlPanelEnsureStarted();
        // The 20-px header leaves 180 px of the height for rows, which is ten rows of the default
        // 18 px. Three columns of 80 px fit into the width.
        Tree.SetBounds(0, 0, 300, 200);
        for (int i = 0; i < Columns; ++i) {
            TVirtualTreeColumn c;
            c.Text = u"Col" + IntToStr(i);
            c.Width = 80;
            Tree.Columns.push_back(c);
        }
        Tree.HeaderOptions.Include(hoVisible);
        // This only announces that a node has children. They are made later, when OnInitChildren
        // is asked for their number.
        Tree.OnInitNode = [this](TVirtualStringTree* T, PVirtualNode, PVirtualNode N, TVirtualNodeInitStates& S) {
            if (T->GetNodeLevel(N) < Depth)
                S.Include(ivsHasChildren);
        };
        Tree.OnInitChildren = [this](TVirtualStringTree*, PVirtualNode, uint32_t& Count) {
            ++InitChildrenCalls;
            Count = uint32_t(Fanout);
        };
        Tree.OnGetText = [](TVirtualStringTree* T, PVirtualNode N, TColumnIndex C, TVSTTextType, String& S) {
            // The text is made from the current index, so it tells where a node stands now and
            // does not identify it after a sort.
            S = C <= 0 ? IntToStr(T->GetNodeLevel(N)) + u"." + IntToStr(int(N->Index)) : u"c" + IntToStr(C);
        };
        Tree.SetParent(Form.get());
    }
    // The cast is unchecked; it holds because the window comes from the headless host above.
    THeadlessWindow& Win() { return static_cast<THeadlessWindow&>(*Tree.Window()); }
    PVirtualNode Root(int I) { return Tree.RootNode()->Children[size_t(I)].get(); }
    // The client point inside the node's cell.
    TPoint At(PVirtualNode N, TColumnIndex C, int Dx = 30)
    {
        // Client coordinates, header included. For Root(1) and column 2 of an unscrolled tree that
        // is x = 160 + 30 and y = (38 + 56) / 2 = 47. They follow scrolling and resizing, so take
        // the point just before using it.
        const TRect r = Tree.GetDisplayRect(N, C);
        return TPoint(r.Left + Dx, (r.Top + r.Bottom) / 2);
    }
    std::vector<String> Order()
    {
        std::vector<String> v;
        // Walks the nodes shown by expansion and filtering, whether or not they are scrolled into
        // view.
        for (PVirtualNode n = Tree.GetFirstVisible(); n; n = Tree.GetNextVisible(n))
            v.push_back(Tree.Text(n, 0));
        return v;
    }
};

// Counts the pixels that differ. Only the size of A is looked at, so B must be at least as large.
int DifferentPixels(const TBitmap32& A, const TBitmap32& B)
{
    int n = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            n += A.Pixel(x, y) != B.Pixel(x, y);
    return n;
}

} // namespace

TEST(TreeGrid, ChildrenAreMadeOnFirstExpansionAndHeightsAddUp)
{
    TTreeFixture f;
    f.Tree.SetRootNodeCount(4);
    EXPECT_EQ(f.InitChildrenCalls, 0);
    // The total covers the rows without the header: 4 * 18 = 72.
    EXPECT_EQ(f.Tree.TotalHeight(), 4 * 18);
    f.Tree.SetExpanded(f.Root(1), true);
    EXPECT_EQ(f.InitChildrenCalls, 1);
    // Three children join the four roots. They are still collapsed, so their own children are not
    // asked for.
    EXPECT_EQ(f.Tree.TotalHeight(), 7 * 18);
    EXPECT_EQ(f.Order(), (std::vector<String> { u"0.0", u"0.1", u"1.0", u"1.1", u"1.2", u"0.2", u"0.3" }));
    // Collapsing and expanding again asks for nothing new.
    f.Tree.SetExpanded(f.Root(1), false);
    f.Tree.SetExpanded(f.Root(1), true);
    EXPECT_EQ(f.InitChildrenCalls, 1);
    // A leaf (level 2) has no children to expand.
    PVirtualNode c = f.Root(1)->Children[0].get();
    f.Tree.SetExpanded(c, true);
    PVirtualNode leaf = c->Children[0].get();
    // OnInitNode gave this node no ivsHasChildren, so the call has no effect and the node stays
    // collapsed.
    f.Tree.SetExpanded(leaf, true);
    EXPECT_FALSE(f.Tree.Expanded(leaf));
    EXPECT_FALSE(f.Tree.HasChildren(leaf));
    EXPECT_EQ(f.Tree.TotalHeight(), 10 * 18);
    // Filtering a node hides it with its subtree.
    f.Tree.SetIsFiltered(f.Root(1), true);
    // Ten rows were shown; the filtered root takes seven with it: itself, three children and three
    // leaves.
    EXPECT_EQ(f.Tree.TotalHeight(), 3 * 18);
    EXPECT_EQ(f.Order(), (std::vector<String> { u"0.0", u"0.2", u"0.3" }));
    f.Tree.SetIsFiltered(f.Root(1), false);
    f.Tree.FullExpand();
    // Expanding everything makes the children that were still missing: 4 roots, 12 nodes below
    // them and 36 leaves.
    EXPECT_EQ(f.Tree.TotalHeight(), (4 + 12 + 36) * 18);
    f.Tree.FullCollapse();
    EXPECT_EQ(f.Tree.TotalHeight(), 4 * 18);
    EXPECT_EQ(f.Tree.GetLastVisible(), f.Root(3));
    // Fewer roots take their shown subtrees with them.
    f.Tree.SetExpanded(f.Root(0), true);
    f.Tree.SetExpanded(f.Root(3), true);
    // Ten rows are shown at this point. Roots 2 and 3 go, the latter with three shown children,
    // which leaves two roots and the three children of root 0.
    f.Tree.SetRootNodeCount(2);
    EXPECT_EQ(f.Tree.TotalHeight(), (2 + 3) * 18);
}

TEST(TreeGrid, NodesAddedInAnUpdateBracketShowAtItsEnd)
{
    TTreeFixture f(0);
    f.Fanout = 0; // only the child added below
    f.Tree.BeginUpdate();
    for (int i = 0; i < 50; ++i)
        f.Tree.AddChild(nullptr);
    // The nodes exist at once inside the bracket, so Root(3) can already be used as a parent.
    PVirtualNode c = f.Tree.AddChild(f.Root(3));
    f.Tree.SetExpanded(f.Root(3), true);
    // The scroll range is not touched until EndUpdate(), so adding many nodes costs one update of
    // the bar.
    EXPECT_EQ(f.Tree.Window()->GetScrollInfo(true).Max, 0);
    f.Tree.EndUpdate();
    EXPECT_EQ(f.Tree.TotalHeight(), 51 * 18);
    // Max is the last pixel position, not the height, hence 918 - 1.
    EXPECT_EQ(f.Tree.Window()->GetScrollInfo(true).Max, 51 * 18 - 1);
    EXPECT_EQ(f.Tree.GetNextVisible(f.Root(3)), c);
    EXPECT_EQ(f.Tree.GetNodeLevel(c), 1);
}

TEST(TreeGrid, VariableHeightsAreMeasuredWhenShownAndAgainAfterReinit)
{
    TTreeFixture f;
    f.Tree.MiscOptions.Include(toVariableNodeHeight);
    int calls = 0, extra = 0;
    f.Tree.OnMeasureItem = [&](TVirtualStringTree*, TTreeCanvas&, PVirtualNode N, int& H) {
        ++calls;
        // Heights grow with the index: 20, 30, 40, 50, 60. The first five add up to 200 and so
        // already fill the 180 px below the header.
        H = 20 + 10 * int(N->Index) + extra;
    };
    f.Tree.SetRootNodeCount(100);
    // Creating nodes measures nothing; that waits until a height is needed.
    EXPECT_EQ(calls, 0);
    f.Tree.Repaint();
    // Only what the 200-px view shows (under a 20-px header) was measured.
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, 12);
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(2)), 40);
    // The header takes 20 px, and the two rows above are 20 and 30 px high.
    EXPECT_EQ(f.Tree.GetDisplayRect(f.Root(2), 0).Top, 20 + 20 + 30);
    const int before = calls;
    f.Tree.Repaint();
    // Measured heights are kept, so a second paint asks for none.
    EXPECT_EQ(calls, before);
    extra = 5;
    // A null node means the whole tree. Without this call the change of extra would go unnoticed,
    // as the kept heights would still be used.
    f.Tree.ReinitNode(nullptr, true);
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(0)), 25);
    // The total counts measured heights and the default for the others.
    int64_t sum = 0;
    for (int i = 0; i < 100; ++i)
        sum += f.Root(i)->NodeHeight;
    EXPECT_EQ(f.Tree.TotalHeight(), sum);
}

TEST(TreeGrid, HeaderClickSortsAndDraggingAnEdgeTracksTheWidth)
{
    TTreeFixture f;
    f.Tree.HeaderOptions.Include(hoHeaderClickAutoSort);
    f.Tree.SetRootNodeCount(3);
    // Column 1 sorts by a number kept in the data, descending by default.
    int vals[3] = { 2, 9, 5 };
    // Data only points into vals, so the array has to stay alive while the tree compares nodes.
    for (int i = 0; i < 3; ++i)
        f.Root(i)->Data = &vals[i];
    f.Tree.OnCompareNodes = [](TVirtualStringTree*, PVirtualNode A, PVirtualNode B, TColumnIndex) {
        // The comparison is written for ascending order; the tree reverses it for the other
        // direction.
        return *static_cast<int*>(A->Data) - *static_cast<int*>(B->Data);
    };
    // The point (110, 10) lies in the header of column 1, which spans 80 to 160. The first click
    // on a column sorts ascending, and another click on the same column turns the order round.
    f.Win().Click(80 + 30, 10);
    EXPECT_EQ(f.Tree.SortColumn, 1);
    EXPECT_EQ(f.Tree.SortDirection, sdAscending);
    EXPECT_EQ(*static_cast<int*>(f.Tree.GetFirst()->Data), 2);
    EXPECT_EQ(*static_cast<int*>(f.Tree.GetLastVisible()->Data), 9);
    f.Win().Click(80 + 30, 10);
    EXPECT_EQ(f.Tree.SortDirection, sdDescending);
    EXPECT_EQ(*static_cast<int*>(f.Tree.GetFirst()->Data), 9);
    // The indexes follow the new order.
    EXPECT_EQ(f.Tree.GetFirst()->Index, 0u);

    // No column has the index -2, so it shows that the event has not come yet.
    int tracked = -2;
    f.Tree.OnAfterColumnWidthTracking = [&](TVirtualStringTree*, TColumnIndex C) { tracked = C; };
    // x = 80 is the edge between columns 0 and 1. Moving it by 40 px makes column 0 120 px wide
    // while the button is still down; the event waits for the release.
    f.Win().MouseDown(mbLeft, {}, 80, 10);
    f.Win().MouseMove({}, 120, 10);
    EXPECT_EQ(f.Tree.Columns[0].Width, 120);
    EXPECT_EQ(tracked, -2);
    f.Win().MouseUp(mbLeft, {}, 120, 10);
    EXPECT_EQ(tracked, 0);
    EXPECT_EQ(f.Tree.ColumnLeft(1), 120);
    // An edge drag is no sort click.
    EXPECT_EQ(f.Tree.SortColumn, 1);
}

TEST(TreeGrid, FocusPerCellAndNodeSelection)
{
    TTreeFixture f;
    // With toExtendedFocus the focus has a column as well as a node, so Left and Right move
    // between cells. toMultiSelect is needed for the Shift and Ctrl steps below.
    f.Tree.SelectionOptions.Include(toExtendedFocus).Include(toMultiSelect);
    f.Tree.SetRootNodeCount(6);
    std::vector<std::pair<PVirtualNode, TColumnIndex>> changes;
    f.Tree.OnFocusChanged = [&](TVirtualStringTree*, PVirtualNode N, TColumnIndex C) { changes.emplace_back(N, C); };
    TPoint p = f.At(f.Root(1), 2);
    f.Win().Click(p.X, p.Y);
    EXPECT_EQ(f.Tree.FocusedNode(), f.Root(1));
    EXPECT_EQ(f.Tree.FocusedColumn(), 2);
    EXPECT_TRUE(f.Tree.Selected(f.Root(1)));
    ASSERT_FALSE(changes.empty());
    // The keys move the focus between cells and rows.
    f.Win().KeyDown(vk::Left);
    EXPECT_EQ(f.Tree.FocusedColumn(), 1);
    f.Win().KeyDown(vk::Left);
    // The first of these two keys reaches column 0, and the second has nowhere to go and leaves
    // the focus there.
    f.Win().KeyDown(vk::Left);
    EXPECT_EQ(f.Tree.FocusedColumn(), 0);
    // A plain arrow key moves the selection along with the focus and makes the new node the anchor
    // for Shift.
    f.Win().KeyDown(vk::Down);
    EXPECT_EQ(f.Tree.FocusedNode(), f.Root(2));
    EXPECT_FALSE(f.Tree.Selected(f.Root(1)));
    // Shift extends from the anchor, Ctrl toggles one node.
    f.Win().KeyDown(vk::Down, TShiftState { ssShift });
    f.Win().KeyDown(vk::Down, TShiftState { ssShift });
    // The anchor is node 2 and the focus is now on node 4, so nodes 2 to 4 are selected.
    EXPECT_EQ(f.Tree.SelectedCount(), 3);
    EXPECT_TRUE(f.Tree.Selected(f.Root(3)));
    p = f.At(f.Root(0), 0);
    f.Win().Click(p.X, p.Y, TShiftState { ssCtrl });
    // Ctrl adds node 0 without dropping the range; the same click again takes it out.
    EXPECT_EQ(f.Tree.SelectedCount(), 4);
    f.Win().Click(p.X, p.Y, TShiftState { ssCtrl });
    EXPECT_EQ(f.Tree.SelectedCount(), 3);
    f.Win().KeyDown(vk::End);
    EXPECT_EQ(f.Tree.FocusedNode(), f.Root(5));
    // End without Shift drops the earlier selection and leaves the last node selected.
    EXPECT_EQ(f.Tree.SelectedCount(), 1);
}

TEST(TreeGrid, KeyboardExpandsCollapsesAndKeepsTheFocusShown)
{
    // Without columns and without toExtendedFocus, Left and Right work on the tree structure
    // instead of moving between cells.
    TTreeFixture f(0);
    f.Tree.SetRootNodeCount(2);
    f.Tree.SetFocusedNode(f.Root(0));
    f.Win().KeyDown(vk::Right);
    EXPECT_TRUE(f.Tree.Expanded(f.Root(0)));
    f.Win().KeyDown(vk::Down);
    PVirtualNode child = f.Root(0)->Children[0].get();
    EXPECT_EQ(f.Tree.FocusedNode(), child);
    // Left on a collapsed child goes to its parent; collapsing a parent
    // takes the focus from its hidden child.
    f.Win().KeyDown(vk::Left);
    EXPECT_EQ(f.Tree.FocusedNode(), f.Root(0));
    f.Tree.SetFocusedNode(child);
    // Up takes the focus to the parent, so that the minus key collapses the root and not the
    // child.
    f.Win().KeyDown(vk::Up);
    f.Win().KeyDown(vk::Subtract);
    EXPECT_FALSE(f.Tree.Expanded(f.Root(0)));
    f.Tree.SetExpanded(f.Root(0), true);
    // The child pointer can still be used here, because collapsing hides nodes without deleting
    // them.
    f.Tree.SetFocusedNode(child->Parent->Children[2].get());
    f.Tree.SetExpanded(f.Root(0), false);
    EXPECT_EQ(f.Tree.FocusedNode(), f.Root(0));
    // Up from the last shown node of an expanded sibling's subtree.
    f.Tree.FullExpand();
    f.Tree.SetFocusedNode(f.Root(1));
    f.Win().KeyDown(vk::Up);
    EXPECT_EQ(f.Tree.Text(f.Tree.FocusedNode(), 0), u"2.2");
    // Several leaves have the text "2.2", one in each expanded parent, so the grandparent shows
    // that this one belongs to root 0.
    EXPECT_EQ(f.Tree.FocusedNode()->Parent->Parent, f.Root(0));
}

TEST(TreeGrid, CheckBoxesToggleByClickAndSpace)
{
    TTreeFixture f;
    f.Tree.SetRootNodeCount(3);
    f.Tree.SetCheckType(f.Root(1), ctCheckBox);
    std::vector<PVirtualNode> checked;
    f.Tree.OnChecked = [&](TVirtualStringTree*, PVirtualNode N) { checked.push_back(N); };
    // The rectangle is empty for a node without a check type, so a width above 0 shows that there
    // is something to click.
    const TRect cb = f.Tree.CheckBoxRect(f.Root(1));
    ASSERT_GT(cb.Width(), 0);
    f.Win().Click((cb.Left + cb.Right) / 2, (cb.Top + cb.Bottom) / 2);
    EXPECT_EQ(f.Root(1)->CheckState, csCheckedNormal);
    // The check box is no focus click.
    EXPECT_EQ(f.Tree.FocusedNode(), nullptr);
    f.Tree.SetFocusedNode(f.Root(1));
    f.Win().KeyDown(vk::Space);
    EXPECT_EQ(f.Root(1)->CheckState, csUncheckedNormal);
    // A node without a check box does not toggle.
    f.Tree.SetFocusedNode(f.Root(0));
    f.Win().KeyDown(vk::Space);
    EXPECT_EQ(f.Root(0)->CheckState, csUncheckedNormal);
    // One event for the click and one for the first Space. The Space on node 0 changed nothing and
    // raised none.
    EXPECT_EQ(checked, (std::vector<PVirtualNode> { f.Root(1), f.Root(1) }));
    // Text starts after the box.
    f.Tree.Repaint();
    // No room is kept for a box on a node that has none.
    EXPECT_EQ(f.Tree.CheckBoxRect(f.Root(0)).Width(), 0);
}

TEST(TreeGrid, ScrollingMovesPixelsAndPaintsOnlyTheStrip)
{
    TTreeFixture f;
    f.Tree.PaintOptions.Include(toShowHorzGridLines).Include(toShowVertGridLines);
    f.Tree.SetRootNodeCount(200);
    f.Tree.Repaint();
    // One wheel notch down moves three rows: 3 * 18 = 54 px.
    f.Win().Wheel({}, -120, 20, 50);
    EXPECT_EQ(f.Tree.OffsetY(), 54);
    EXPECT_EQ(f.Tree.Window()->GetScrollInfo(true).Pos, 54);
    // The log is emptied so that it holds just the paint caused by the scroll, which Update() then
    // carries out at once.
    f.Win().PaintLog.clear();
    f.Tree.Window()->Update();
    // One paint with one rectangle: the rows that stay in view are moved as pixels, and only the
    // 54 px uncovered at the bottom are drawn. Both counts are assertions because the entries are
    // indexed next.
    ASSERT_EQ(f.Win().PaintLog.size(), 1u);
    ASSERT_EQ(f.Win().PaintLog[0].size(), 1u);
    EXPECT_EQ(f.Win().PaintLog[0][0].Height(), 54);
    EXPECT_EQ(f.Win().PaintLog[0][0].Bottom, f.Tree.Window()->ClientHeight());
    // A copy, because the next Repaint() draws into the same back buffer.
    const TBitmap32 scrolled = f.Tree.Window()->BackBuffer();
    // A full repaint at the same offset gives the same picture.
    f.Tree.Repaint();
    EXPECT_EQ(DifferentPixels(scrolled, f.Tree.Window()->BackBuffer()), 0);
    f.Win().ScrollBarRequest(true, sbBottom);
    // The header does not scroll, so it is added back: in a client area 200 px high the largest
    // offset is 3600 - 200 + 20 = 3420, which puts the last row at the bottom edge.
    EXPECT_EQ(f.Tree.OffsetY(), 200 * 18 - f.Tree.Window()->ClientHeight() + 20);
    EXPECT_EQ(f.Tree.GetNodeAt(10, f.Tree.Window()->ClientHeight() - 2), f.Root(199));
    f.Win().ScrollBarRequest(true, sbTop);
    EXPECT_EQ(f.Tree.OffsetY(), 0);
    // Only the rows in view are painted.
    f.Tree.Repaint();
    // Ten rows fill the 180 px, and one more allows for a row that is partly shown.
    EXPECT_LE(f.Tree.PaintedRows(), 11);
}

TEST(TreeGrid, RowsMeasuredWhileScrollingLandWhereAFullPaintPutsThem)
{
    TTreeFixture f;
    f.Tree.MiscOptions.Include(toVariableNodeHeight);
    f.Tree.PaintOptions.Include(toShowHorzGridLines);
    // Heights repeat as 18, 28 and 38 px, so most rows differ from the default they count with
    // until they are measured.
    f.Tree.OnMeasureItem = [](TVirtualStringTree*, TTreeCanvas&, PVirtualNode N, int& H) { H = 18 + int(N->Index % 3) * 10; };
    f.Tree.SetRootNodeCount(300);
    f.Tree.Repaint();
    // A jump to the bottom, then the wheel upwards over rows never shown.
    f.Win().ScrollBarRequest(true, sbBottom);
    f.Tree.Window()->Update();
    for (int i = 0; i < 4; ++i) {
        // Adds the number of the wheel step to a failure message.
        SCOPED_TRACE(i);
        f.Win().Wheel({}, 120, 20, 50);
        f.Tree.Window()->Update();
        const TBitmap32 shown = f.Tree.Window()->BackBuffer();
        f.Tree.Repaint();
        // The picture made by moving pixels has to equal a full paint at the same offset. A row
        // drawn at its old position or a strip left unpainted would show up here.
        EXPECT_EQ(DifferentPixels(shown, f.Tree.Window()->BackBuffer()), 0);
    }
}

TEST(TreeGrid, PaintShowsGridLinesSelectionAndText)
{
    TTreeFixture f;
    f.Tree.PaintOptions.Include(toShowHorzGridLines).Include(toShowVertGridLines);
    f.Tree.SetRootNodeCount(3);
    f.Tree.SetSelected(f.Root(1), true);
    f.Tree.Repaint();
    // A reference to the live buffer, taken after the paint; a later repaint would change what it
    // shows.
    const TBitmap32& px = f.Tree.Window()->BackBuffer();
    const uint32_t grid = TreeColorToARGB(f.Tree.GridLineColor);
    const TRect r0 = f.Tree.GetDisplayRect(f.Root(0), 0);
    // The grid line is the last pixel row inside the node's rectangle, because Bottom itself
    // already belongs to the next row. In the same way x = 79 is the last pixel of the 80-px
    // column.
    EXPECT_EQ(px.Pixel(5, r0.Bottom - 1), grid);
    EXPECT_EQ(px.Pixel(79, r0.Top + 2), grid);
    // The selection fills the main column only, not column 1.
    const TRect r1 = f.Tree.GetDisplayRect(f.Root(1), 0);
    // The tree never got the keyboard focus here, so the selection is drawn in the unfocused
    // colour.
    const uint32_t sel = TreeColorToARGB(f.Tree.UnfocusedSelectionColor);
    // Three pixels in from the right edge misses the grid line, and the top of the row keeps clear
    // of the text.
    EXPECT_EQ(px.Pixel(r1.Right - 3, r1.Top + 1), sel);
    EXPECT_NE(px.Pixel(r1.Right + 10, r1.Top + 1), sel);
    // Some ink of the text lies inside the content, none below the row.
    int ink = 0;
    // The last row and column of the cell are left out because the grid lines are there. Any pixel
    // that is not opaque white counts as ink.
    for (int y = r0.Top; y < r0.Bottom - 1; ++y)
        for (int x = r0.Left; x < r0.Right - 1; ++x)
            ink += px.Pixel(x, y) != 0xFFFFFFFF;
    EXPECT_GT(ink, 10);
}

TEST(TreeGrid, LongTextsAreShortenedWithAnEllipsis)
{
    TTreeFixture f;
    f.Tree.SetRootNodeCount(1);
    // The canvas has no bitmap to draw on; it is used just to measure text, so it needs the tree's
    // font.
    TTreeCanvas c(nullptr);
    // Shortening looks at nothing of the node.
    c.Font = f.Tree.Font;
    // Makes the protected DoShortenString() callable from the test.
    struct TProbe : TVirtualStringTree {
        using TVirtualStringTree::TVirtualStringTree;
        using TVirtualStringTree::DoShortenString;
    };
    TProbe probe(&f.Host);
    EXPECT_EQ(probe.DoShortenString(c, f.Root(0), 0, u"short", 200), u"short");
    const String s = probe.DoShortenString(c, f.Root(0), 0, u"a rather long cell text that cannot fit", 60);
    EXPECT_TRUE(s.ends_with(u"..."));
    EXPECT_LE(c.TextWidth(s), 60);
    // Not even the dots fit into 2 px, so nothing is left of the text.
    EXPECT_EQ(probe.DoShortenString(c, f.Root(0), 0, u"wide", 2), u"");
}

TEST(TreeGrid, HintsComeFromTheCellUnderThePointer)
{
    TTreeFixture f;
    f.Tree.SetRootNodeCount(3);
    f.Tree.OnGetHint = [](TVirtualStringTree* T, PVirtualNode N, TColumnIndex C, String& S) {
        S = u"hint " + T->Text(N, 0) + u"/" + IntToStr(C);
    };
    const TPoint p = f.At(f.Root(2), 1);
    f.Win().MouseMove({}, p.X, p.Y);
    EXPECT_EQ(f.Win().HintText(), u"hint 0.2/1");
    // The three rows end at 20 + 3 * 18 = 74, so y = 190 is below them and the old hint has to be
    // cleared.
    f.Win().MouseMove({}, 10, 190);
    EXPECT_EQ(f.Win().HintText(), u"");
}

TEST(TreeGrid, EditingGoesThroughItsHooks)
{
    TTreeFixture f;
    f.Tree.MiscOptions.Include(toEditable);
    f.Tree.SelectionOptions.Include(toExtendedFocus);
    f.Tree.SetRootNodeCount(3);
    std::vector<String> log;
    f.Tree.OnEditing = [&](TVirtualStringTree*, PVirtualNode N, TColumnIndex C, bool& Allowed) {
        // The first row refuses editing. The call is logged before the answer is used, so a
        // refused attempt leaves an entry too.
        Allowed = N->Index != 0;
        log.push_back(u"editing " + IntToStr(C));
    };
    f.Tree.OnNewText = [&](TVirtualStringTree*, PVirtualNode, TColumnIndex, const String& S) { log.push_back(u"new " + S); };
    f.Tree.OnEdited = [&](TVirtualStringTree*, PVirtualNode, TColumnIndex) { log.push_back(u"edited"); };
    EXPECT_FALSE(f.Tree.EditNode(f.Root(0), 1));
    // A second click on the focused cell starts editing.
    const TPoint p = f.At(f.Root(1), 1);
    // The first click only moves the focus to the cell; editing needs the cell to be focused
    // already.
    f.Win().Click(p.X, p.Y);
    EXPECT_FALSE(f.Tree.IsEditing());
    f.Win().Click(p.X, p.Y);
    ASSERT_TRUE(f.Tree.IsEditing());
    EXPECT_EQ(f.Tree.Editor()->Text(), u"c1");
    // Column 1 starts at x = 80, so the editor sits over the clicked cell and not over the main
    // column.
    EXPECT_GE(f.Tree.Editor()->Bounds().Left, 80);
    f.Tree.Editor()->SetText(u"typed");
    f.Win().KeyDown(vk::Return);
    EXPECT_FALSE(f.Tree.IsEditing());
    // F2 starts, Escape drops.
    f.Win().KeyDown(vk::F1 + 1);
    ASSERT_TRUE(f.Tree.IsEditing());
    f.Win().KeyDown(vk::Escape);
    // In order: the refused attempt, the edit started by click with its new text and end, then the
    // F2 edit. Escape raises OnEdited without OnNewText, so OnEdited alone does not mean that a
    // value was entered.
    EXPECT_EQ(log, (std::vector<String> { u"editing 1", u"editing 1", u"new typed", u"edited", u"editing 1", u"edited" }));
}
