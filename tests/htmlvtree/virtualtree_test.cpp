// The tree view with HTML cells: which cells go through a document, heights
// measured from documents, Scale, row and column colours, the checked-node
// highlight, the Shift column range, the popup menu mirrored from a tool
// bar, image sources, the hint window and the print preview hook.

#include "qzeditcore/editservices.h"
#include "qzutils/colorutils.h"
#include "vtreetest.h"

using namespace qz;
using namespace qz::test;
using plat::PVirtualNode;

namespace {

// The horizontal extent of the ink in a row's rectangle.
std::pair<int, int> InkSpan(const plat::TBitmap32& P, const plat::TRect& R)
{
    // The bounds start crossed over, so a rectangle without ink gives a right end below the left
    // one: for columns 0 to 100 the result is {100, -1}. The last pixel row and column are left
    // out so that a grid line there does not count as ink.
    int l = R.Right, r = R.Left - 1;
    for (int y = R.Top; y < R.Bottom - 1; ++y)
        for (int x = R.Left; x < R.Right - 1; ++x)
            if (P.Pixel(x, y) != 0xFFFFFFFF)
                l = std::min(l, x), r = std::max(r, x);
    return { l, r };
}

} // namespace

TEST(HtmlVirtualTree, CreateSetsTheGridUp)
{
    TVTreeFixture f;
    EXPECT_TRUE(f.Tree.HeaderOptions.Contains(plat::hoVisible));
    EXPECT_TRUE(f.Tree.HeaderOptions.Contains(plat::hoHeaderClickAutoSort));
    EXPECT_TRUE(f.Tree.MiscOptions.Contains(plat::toGridExtensions));
    EXPECT_TRUE(f.Tree.PaintOptions.Contains(plat::toShowHorzGridLines));
    EXPECT_TRUE(f.Tree.PaintOptions.Contains(plat::toShowVertGridLines));
    EXPECT_FALSE(f.Tree.PaintOptions.Contains(plat::toShowRoot));
    EXPECT_FALSE(f.Tree.PaintOptions.Contains(plat::toShowTreeLines));
    EXPECT_TRUE(f.Tree.SelectionOptions.Contains(plat::toExtendedFocus));
    EXPECT_TRUE(f.Tree.HTML());
    EXPECT_FLOAT_EQ(f.Tree.Scale(), 1);
    EXPECT_EQ(f.Tree.InitialNodeHeight(), 18);
    // The style sheet is read from a tree made directly on the host, apart from whatever the
    // fixture sets on its own.
    TQzVirtualTree fresh(&f.Host);
    ASSERT_EQ(fresh.Styles().Count(), 1);
    EXPECT_EQ(fresh.Styles()[0], u".virtualtreehint {padding: 5 5 5 5; font-family: \"Segoe UI\"; font-size: "
                                     u"10pt} img {vertical-align: text-bottom}");
}

TEST(HtmlVirtualTree, WhichCellsGoThroughADocument)
{
    // A document is used when the text holds markup or an entity, or when the filter occurs in it;
    // a plain text without a hit is drawn without one.
    struct TCase {
        const char16_t* Text;
        const char16_t* Filter;
        bool Document;
    };
    const TCase cases[] = {
        { u"plain <b>bold</b> text", u"", true },
        { u"fish &amp; text", u"", true },
        { u"plain text", u"", false },
        { u"Plain TEXT", u"TeXt", true }, // the filter is compared in lower case
        { u"plain text", u"other", false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Text));
        TVTreeFixture f(1, 300);
        f.Cells[{ 0, 0 }] = c.Text;
        f.Tree.SetFilter(c.Filter);
        f.Tree.SetRootNodeCount(1);
        // Cell documents are made while painting, so the check needs a repaint after the text and
        // the filter are set.
        f.Tree.Repaint();
        EXPECT_EQ(f.Tree.CellDocument() != nullptr, c.Document);
        if (c.Document) {
            // The document's HTML is put in lower case because one text has "TEXT" in capitals.
            EXPECT_NE(plat::LowerCase(f.Tree.CellDocument()->OuterHTML()).find(u"ext"), plat::String::npos)
                << plat::StringToUTF8(f.Tree.CellDocument()->OuterHTML());
        }
    }
}

TEST(HtmlVirtualTree, MarkupIsRenderedAndOneDocumentLives)
{
    TVTreeFixture f(2, 200);
    // Both rows show the same letters through markup, so the difference in ink comes from the
    // weight alone.
    f.Cells[{ 0, 0 }] = u"<b>WWWWWW</b>";
    f.Cells[{ 1, 0 }] = u"<span>WWWWWW</span>";
    f.Cells[{ 0, 1 }] = u"<i>second</i>";
    f.Tree.SetRootNodeCount(2);
    f.Tree.Repaint();
    const int bold = f.Ink(f.Tree.GetDisplayRect(f.Root(0), 0));
    const int normal = f.Ink(f.Tree.GetDisplayRect(f.Root(1), 0));
    // Without this floor two blank cells could not be told from a rendering that merely looks
    // thin.
    EXPECT_GT(normal, 50);
    // Bold must have over a tenth more ink: with 200 pixels in the normal row, more than 220.
    EXPECT_GT(bold, normal * 11 / 10);
    // The last HTML cell painted owns the one document there is.
    EXPECT_NE(f.Tree.CellDocument()->OuterHTML().find(u"WWWWWW"), plat::String::npos);
    // Painting goes row by row, so the second cell of row 0 was followed by the first cell of row
    // 1, whose document took its place.
    EXPECT_EQ(f.Tree.CellDocument()->OuterHTML().find(u"second"), plat::String::npos);
    // Markup is never shortened; one line of it stays one line.
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(0)), 18);
}

TEST(HtmlVirtualTree, TextsWithEntitiesAreNotCutAsPlainText)
{
    // Wide enough for the text as shown, too narrow for its source.
    TVTreeFixture f(1, 100);
    // The source has 15 characters but shows 11, as "&amp;" is drawn as one. Measuring the source
    // would shorten a text that fits.
    f.Cells[{ 0, 0 }] = u"fish &amp; text";
    f.Tree.SetRootNodeCount(1);
    f.Tree.Repaint();
    ASSERT_NE(f.Tree.CellDocument(), nullptr);
    EXPECT_EQ(f.Tree.CellDocument()->OuterHTML(), u"fish &amp; text");
}

TEST(HtmlVirtualTree, NodeHeightsComeFromTheDocuments)
{
    TVTreeFixture f;
    // Without this option the rows keep the default height and no document is measured.
    f.Tree.MiscOptions.Include(plat::toVariableNodeHeight);
    f.Cells[{ 0, 1 }] = u"<div style='height:50px'>x</div>";
    f.Cells[{ 1, 0 }] = u"several plain words in a row";
    f.Tree.SetRootNodeCount(3);
    // Counts how often a height is really worked out, which tells a stored height from one
    // measured anew.
    int seen = 0;
    f.Tree.OnMeasureItem = [&](plat::TVirtualStringTree*, plat::TTreeCanvas&, PVirtualNode, int&) { ++seen; };
    // The outer height plus the column margin on both sides.
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(0)), 50 + 2 * 4);
    // A plain text is one line: the default height holds.
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(1)), 18);
    // One measurement for each of the two rows asked so far.
    EXPECT_EQ(seen, 2);
    // Nothing to measure and no data: asked again next time.
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(2)), 18);
    // The flag marks a height as final. It stays off for a row that had nothing to measure, so
    // that data arriving later can still change the height.
    EXPECT_FALSE(f.Root(2)->States.Contains(plat::vsHeightMeasured));
    EXPECT_TRUE(f.Root(0)->States.Contains(plat::vsHeightMeasured));
    f.Tree.NodeHeight(f.Root(2));
    // Row 2 was asked for twice and measured both times, so the count goes from 2 to 4; the rows
    // with stored heights add nothing.
    EXPECT_EQ(seen, 4);
    // The total is 94.
    EXPECT_EQ(f.Tree.TotalHeight(), 58 + 18 + 18);
}

TEST(HtmlVirtualTree, MultilineCellsAreMeasuredAgainWhenAColumnIsResized)
{
    TVTreeFixture f(2);
    f.Tree.MiscOptions.Include(plat::toVariableNodeHeight);
    // Lets the paragraph wrap at the column width, which makes the row's height depend on that
    // width.
    f.Tree.SetHTMLMultiline(true);
    f.Cells[{ 0, 1 }] = u"<p style='margin:0'>word word word word word word word word</p>";
    f.Tree.SetRootNodeCount(1);
    const int narrow = f.Tree.NodeHeight(f.Root(0));
    // Makes sure that the text really wraps before the column is widened; an unwrapped text would
    // make the later comparison meaningless.
    EXPECT_GT(narrow, 40);
    // Dragging the right edge of column 1 in the header.
    f.Win().MouseDown(plat::mbLeft, {}, 200, 8);
    f.Win().MouseMove({}, 480, 8);
    f.Win().MouseUp(plat::mbLeft, {}, 480, 8);
    // The drag covers 280 pixels, added to a width of 100.
    EXPECT_EQ(f.Tree.Columns[1].Width, 380);
    // No explicit reset is made here: resizing the column alone must discard the stored height.
    const int wide = f.Tree.NodeHeight(f.Root(0));
    EXPECT_LT(wide, narrow);
    // Without HTMLMultiline the document keeps to one line, as one word.
    TVTreeFixture g(2);
    g.Tree.MiscOptions.Include(plat::toVariableNodeHeight);
    g.Cells = f.Cells;
    // Row 1 holds a single word in the same markup and serves as the measure of one line.
    g.Cells[{ 1, 1 }] = u"<p style='margin:0'>word</p>";
    g.Tree.SetRootNodeCount(2);
    // Equal heights show that the eight words did not wrap, although the column is as narrow as it
    // was in the first tree.
    EXPECT_EQ(g.Tree.NodeHeight(g.Root(0)), g.Tree.NodeHeight(g.Root(1)));
    EXPECT_LT(g.Tree.NodeHeight(g.Root(0)), narrow / 2);
}

TEST(HtmlVirtualTree, ScaleDoublesTheHeightsAndTheCells)
{
    TVTreeFixture f(1, 400);
    f.Cells[{ 0, 0 }] = u"<span style='font-size:12px'>WWW</span>";
    f.Cells[{ 1, 0 }] = u"<div style='height:20px'></div>";
    f.Tree.SetRootNodeCount(2);
    // This paint is the reference at scale 1 and has to be measured before the scale changes.
    f.Tree.Repaint();
    const auto one = InkSpan(f.Pixels(), f.Tree.GetDisplayRect(f.Root(0), 0));
    f.Tree.SetScale(2);
    // The default height of 18 is doubled.
    EXPECT_EQ(f.Tree.DefaultNodeHeight(), 36);
    f.Tree.Repaint();
    const auto two = InkSpan(f.Pixels(), f.Tree.GetDisplayRect(f.Root(0), 0));
    const int w1 = one.second - one.first, w2 = two.second - two.first;
    // Glyph edges fall on whole pixels and do not double exactly, so the widths may differ by 3.
    EXPECT_NEAR(w2, 2 * w1, 3);
    // Variable heights come in only now, so that the ink above is compared in rows of the default
    // height.
    f.Tree.MiscOptions.Include(plat::toVariableNodeHeight);
    // Passing no node resets the whole tree, so the rows that already exist are measured under the
    // new option.
    f.Tree.ReinitNode(nullptr, true);
    // The scale applies to the content and not to the margin: 40 + 8 = 48.
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(1)), 2 * 20 + 2 * 4);
}

TEST(HtmlVirtualTree, ADoubledDPIDoublesTheGridAndTheCellDocuments)
{
    TVTreeFixture f(2, 100);
    f.Tree.MiscOptions.Include(plat::toVariableNodeHeight);
    f.Cells[{ 0, 1 }] = u"<div style='height:30px'></div>";
    f.Tree.SetRootNodeCount(2);
    // Measured once before the change, so that the later call on the same row also shows that the
    // stored height was dropped.
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(0)), 30 + 8);
    // 96 DPI is scale 1, so 192 gives 2.
    f.Tree.SetDPI(192);
    EXPECT_FLOAT_EQ(f.Tree.DPIScale(), 2);
    // The grid's own sizes follow the DPI: the width goes from 100 to 200 and the default height
    // from 18 to 36.
    EXPECT_EQ(f.Tree.Columns[1].Width, 200);
    EXPECT_EQ(f.Tree.DefaultNodeHeight(), 36);
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(1)), 36);
    // The document is laid out at the scaled width and drawn twice as tall.
    EXPECT_EQ(f.Tree.NodeHeight(f.Root(0)), 60 + 8);
}

TEST(HtmlVirtualTree, ShiftSelectsAColumnRangeOfTheSelectedNodes)
{
    TVTreeFixture f(5, 80);
    f.Tree.SetRootNodeCount(3);
    const plat::TRect r = f.Tree.GetDisplayRect(f.Root(1), 3);
    // The click selects row 1 and sets column 3 as the starting point of the range.
    f.Win().Click(r.Left + 20, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(f.Tree.FocusedColumn(), 3);
    EXPECT_EQ(f.Tree.FirstSelectedColumn(), 3);
    // Pressing Shift comes before the arrows, as it does on a keyboard. The starting column stays
    // at 3 while each Left moves the other end, from 3 over 2 to 1.
    f.Win().KeyDown(plat::vk::Shift, plat::TShiftState { plat::ssShift });
    f.Win().KeyDown(plat::vk::Left, plat::TShiftState { plat::ssShift });
    f.Win().KeyDown(plat::vk::Left, plat::TShiftState { plat::ssShift });
    EXPECT_EQ(f.Tree.FirstSelectedColumn(), 1);
    EXPECT_EQ(f.Tree.LastSelectedColumn(), 3);
    f.Tree.Repaint();
    // The selection has one colour with the focus and another without it, so the expected one is
    // picked by the tree's present state.
    const uint32_t sel = plat::TreeColorToARGB(f.Tree.Focused() ? f.Tree.FocusedSelectionColor : f.Tree.UnfocusedSelectionColor);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        // Columns 1 to 3 of the selected row must have the selection colour, and columns 0 and 4
        // must not.
        EXPECT_EQ(f.CellColor(1, c) == sel, c >= 1 && c <= 3);
        EXPECT_NE(f.CellColor(0, c), sel); // not a selected node
    }
    // Releasing Shift ends the range: the next move starts a new one.
    uint16_t k = plat::vk::Shift;
    // The handler is called directly because it takes the key code by reference and the test needs
    // to see what becomes of it.
    f.Tree.Window()->Events.OnKeyUp(*f.Tree.Window(), k, {});
    f.Win().KeyDown(plat::vk::Right);
    // The focus stood on column 1, so Right moves it to 2. With the range ended, both ends follow.
    EXPECT_EQ(f.Tree.FirstSelectedColumn(), 2);
    EXPECT_EQ(f.Tree.LastSelectedColumn(), 2);
    // Enter's key code is consumed on the way up.
    k = plat::vk::Return;
    f.Tree.Window()->Events.OnKeyUp(*f.Tree.Window(), k, {});
    // A code of 0 tells the code after the handler that the key has been dealt with.
    EXPECT_EQ(k, 0);
}

TEST(HtmlVirtualTree, OddRowsAndColumnsAreColouredCrossingsDarker)
{
    TVTreeFixture f(5, 80);
    f.Tree.OddRowColor = 0x0099CCFF; // $00BBGGRR: orange-ish
    // Colours each second column counted from 0, but not column 0 itself: here columns 2 and 4.
    f.Tree.ColorColDelta = 2;
    f.Tree.SetRootNodeCount(3);
    f.Tree.Repaint();
    // A coloured column uses the odd row's colour; where it crosses an odd row, that colour is
    // darkened by 5 to stay visible.
    const uint32_t odd = plat::TreeColorToARGB(f.Tree.OddRowColor), both = DarkenColor(odd, 5);
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(c));
            const bool oddRow = row % 2 == 1, colored = c == 2 || c == 4;
            // Reads as three cases: a crossing is darker, a cell with just one of the two has the
            // plain colour, and the rest is white. Row 1 with column 2 is a crossing, row 0 with
            // column 2 is not.
            const uint32_t want = oddRow && colored ? both : oddRow || colored ? odd : 0xFFFFFFFF;
            EXPECT_EQ(f.CellColor(row, c), want);
        }
}

TEST(HtmlVirtualTree, RowColoursAndTheCheckedNodeHighlight)
{
    TVTreeFixture f(2, 80);
    f.Tree.OddRowColor = 0x00EEEEEE;
    f.Tree.EvenRowColor = 0x00DDFFDD;
    f.Tree.HighlightCheckedNodes = true;
    f.Tree.SetRootNodeCount(4);
    // Row 2 is an even row, so its highlight has to win over EvenRowColor.
    f.Tree.SetCheckType(f.Root(2), plat::ctCheckBox);
    f.Tree.SetCheckState(f.Root(2), plat::csCheckedNormal);
    f.Tree.Repaint();
    // Red and blue are equal in both row colours, so they read the same in $00BBGGRR and in the
    // pixel's ARGB.
    EXPECT_EQ(f.CellColor(0, 1), 0xFFDDFFDD);
    EXPECT_EQ(f.CellColor(1, 1), 0xFFEEEEEE);
    // Pixels are opaque, so the alpha byte is set on the expected colour whatever LightenColor
    // leaves there.
    const uint32_t hl = LightenColor(plat::TreeColorToARGB(f.Tree.FocusedSelectionColor), 50) | 0xFF000000u;
    EXPECT_EQ(f.CellColor(2, 1), hl);
    // Unchecked again: the row colour comes back.
    f.Win().Click(f.Tree.CheckBoxRect(f.Root(2)).Left + 3, f.Tree.CheckBoxRect(f.Root(2)).Top + 3);
    f.Tree.Repaint();
    EXPECT_EQ(f.CellColor(2, 1), 0xFFDDFFDD);
    // An application handler replaces the colouring.
    f.Tree.OnBeforeItemErase = [](plat::TVirtualStringTree*, plat::TTreeCanvas&, PVirtualNode, const plat::TRect&,
                                   plat::TColor& C, bool&) { C = 0x000000FF; };
    f.Tree.Repaint();
    EXPECT_EQ(f.CellColor(1, 1), 0xFFFF0000);
}

TEST(HtmlVirtualTree, PopupMenuIsMirroredFromTheToolbar)
{
    TVTreeFixture f;
    f.Tree.SetRootNodeCount(2);
    int clicks = 0;
    plat::TToolBar bar;
    plat::TObject images;
    bar.Images = &images;
    plat::TToolButton open, sep, more, disabled;
    plat::TToolBarControl label; // not a button: no item
    open.Caption = u"Open", open.ImageIndex = 3, open.OnClick = [&](plat::TObject*) { ++clicks; };
    sep.Style = plat::tbsSeparator, sep.Caption = u"ignored";
    disabled.Caption = u"Off", disabled.Enabled = false;
    plat::TPopupMenu drop;
    int dropPopups = 0;
    // The drop-down fills itself when it pops up, so mirroring must run this handler before it
    // copies the items.
    drop.OnPopup = [&](plat::TPopupMenu& M) {
        ++dropPopups;
        M.Items.Items.clear();
        M.Items.Add(u"Recent")->ImageIndex = 7;
    };
    more.Caption = u"More", more.DropdownMenu = &drop;
    // Five controls give four items, as the label is skipped; the order of the bar is kept.
    bar.Controls = { &open, &label, &sep, &more, &disabled };
    f.Tree.SetToolbar(&bar);
    ASSERT_NE(f.Tree.PopupMenu, nullptr);
    // The tree makes the menu itself and installs it as its PopupMenu.
    EXPECT_EQ(f.Tree.PopupMenu, f.Tree.SelfPopupMenu());
    // The items are looked at after a right click because they are built when the menu pops up,
    // not when the tool bar is set.
    f.Win().MouseDown(plat::mbRight, {}, 20, 30);
    f.Win().MouseUp(plat::mbRight, {}, 20, 30);
    const auto& items = f.Tree.PopupMenu->Items.Items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(f.Tree.PopupMenu->Images, &images);
    EXPECT_EQ(items[0]->Caption, u"Open");
    EXPECT_EQ(items[0]->ImageIndex, 3);
    // A click on the item runs the handler of the button it mirrors.
    items[0]->Click();
    EXPECT_EQ(clicks, 1);
    // A separator has "-" as its caption, whatever text the button carried.
    EXPECT_EQ(items[1]->Caption, u"-");
    EXPECT_EQ(items[2]->Caption, u"More");
    // One popup of the tree's menu asks the drop-down for its items once.
    EXPECT_EQ(dropPopups, 1);
    ASSERT_EQ(items[2]->Items.size(), 1u);
    EXPECT_EQ(items[2]->Items[0]->Caption, u"Recent");
    EXPECT_EQ(items[2]->Items[0]->ImageIndex, 7);
    EXPECT_FALSE(items[3]->Enabled);
    // Built again on every popup, not appended.
    f.Tree.PopupMenu->Popup(0, 0);
    EXPECT_EQ(f.Tree.PopupMenu->Items.Items.size(), 4u);
    f.Tree.SetToolbar(nullptr);
    EXPECT_EQ(f.Tree.PopupMenu, nullptr);
    // Taking the tool bar away removes the tree's own menu along with the reference to it.
    EXPECT_EQ(f.Tree.SelfPopupMenu(), nullptr);
    // No own menu while the control is designed.
    f.Tree.Designing = true;
    f.Tree.SetToolbar(&bar);
    EXPECT_EQ(f.Tree.PopupMenu, nullptr);
}

// A right click shows the mirrored menu on screen, the drop-down's items
// as a submenu; a pick runs the tool button's handler.
TEST(HtmlVirtualTree, RightClickShowsThePopupMenu)
{
    TVTreeFixture f;
    f.Tree.SetRootNodeCount(2);
    plat::TToolBar bar;
    plat::TToolButton open, more;
    int opened = 0, recent = 0;
    // The angle brackets would be read as a tag if the caption reached the menu as HTML.
    open.Caption = u"Open <new>", open.OnClick = [&](plat::TObject*) { ++opened; };
    plat::TPopupMenu drop;
    drop.OnPopup = [&](plat::TPopupMenu& M) {
        M.Items.Items.clear();
        M.Items.Add(u"Recent")->OnClick = [&](plat::TObject*) { ++recent; };
    };
    more.Caption = u"More", more.DropdownMenu = &drop;
    bar.Controls = { &open, &more };
    f.Tree.SetToolbar(&bar);
    f.Win().MouseDown(plat::mbRight, {}, 20, 30);
    f.Win().MouseUp(plat::mbRight, {}, 20, 30);
    TQzPopupMenu* m = f.Tree.ShownMenu();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->Showing());
    // The menu opens where the button was released, turned from window into screen coordinates.
    EXPECT_EQ(m->PopupPoint, f.Tree.Window()->ClientToScreen(plat::TPoint(20, 30)));
    ASSERT_EQ(m->Items.size(), 2u);
    // Captions are text: the angle brackets show as they are.
    EXPECT_EQ(m->Items[0].Caption, u"Open &lt;new&gt;");
    ASSERT_EQ(m->Items[1].Items.size(), 1u);
    // Gives the window of a menu level as its headless type, which can be sent mouse events. Level
    // 0 is the menu itself, level 1 its submenu.
    auto win = [m](int L) -> plat::THeadlessWindow& { return static_cast<plat::THeadlessWindow&>(*m->MenuWindow(L)); };
    const plat::TRect r1 = m->ItemRect(1);
    // Resting on "More" opens the submenu without a click, which makes two levels.
    win(0).MouseMove({}, r1.Left + 3, r1.Top + 3);
    ASSERT_EQ(m->Levels(), 2);
    // The second argument is the level: item 0 of the submenu.
    const plat::TRect s0 = m->ItemRect(0, 1);
    win(1).Click(s0.Left + 3, s0.Top + 3);
    EXPECT_EQ(recent, 1);
    // A pick in the submenu closes the whole menu, not just its own level.
    EXPECT_FALSE(m->Showing());
    // Again: the menu is built anew and the first item runs.
    f.Win().MouseUp(plat::mbRight, {}, 20, 30);
    ASSERT_TRUE(m->Showing());
    const plat::TRect r0 = m->ItemRect(0);
    win(0).Click(r0.Left + 3, r0.Top + 3);
    EXPECT_EQ(opened, 1);
    // Without the tool bar the menu on screen goes with the items.
    f.Win().MouseUp(plat::mbRight, {}, 20, 30);
    f.Tree.SetToolbar(nullptr);
    EXPECT_FALSE(m->Showing());
}

namespace {

// Stands in for web loading: it records each address asked for and answers with one byte, so the
// test sees what would be fetched without a network.
struct TWebTree : TQzVirtualTree {
    using TQzVirtualTree::TQzVirtualTree;
    std::vector<plat::String> Fetched;
    TQzBytes GetWebBytes(const plat::String& Url) override
    {
        Fetched.push_back(Url);
        return { 'w' };
    }
};

} // namespace

TEST(HtmlVirtualTree, ImageSourcesInTheirOrder)
{
    plat::THeadlessHost host;
    TWebTree t(&host);
    // The answer to an index is its digit, so index 3 gives the byte '3' and shows which source
    // replied.
    t.Images = [](int I) { return TQzBytes { uint8_t('0' + I) }; };
    t.ImageSources.ProgramFolder = u"/prog/";
    std::vector<plat::String> read, components;
    t.ImageSources.ReadFile = [&](const plat::String& F) {
        read.push_back(F);
        // One file fails by exception, which DoGetImage must turn into an empty result instead of
        // passing it on.
        if (F == u"/prog/boom.png")
            throw plat::Exception(u"disk");
        return TQzBytes { 'f' };
    };
    t.ImageSources.Component = [&](const plat::String& N, int I) {
        components.push_back(N + u"#" + plat::IntToStr(I));
        return TQzBytes { 'c' };
    };
    // The application's handler comes first. An empty answer from it means that the other sources
    // are tried.
    t.OnGetImage = [](TQzDocument*, const plat::String& U, TElement*) {
        return U == u"app" ? TQzBytes { 'a' } : TQzBytes();
    };
    struct TCase {
        const char16_t* Url;
        const char* Want;
    };
    // Each source answers with a letter of its own, so the expected byte names the source that was
    // used.
    const TCase cases[] = {
        { u"app", "a" },
        { u"3", "3" },
        { u"http://example.test/a.png", "" }, // no web loading
        { u"/form/ImageList1/3", "c" },
        { u"/form/Image1", "c" },
        { u"/form/ImageList1/x", "" },
        { u"pics/a.png", "f" },
        { u"file://pics/b.png", "f" },
        { u"C:/pics/c.png", "f" },
        { u"boom.png", "" }, // an exception gives nothing
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Url));
        const TQzBytes b = t.DoGetImage(nullptr, c.Url, nullptr);
        EXPECT_EQ(std::string(b.begin(), b.end()), c.Want);
    }
    // A component without an index is asked for -1. "ImageList1/x" is missing here because its
    // index is no number and the component is not asked at all.
    EXPECT_EQ(components, (std::vector<plat::String> { u"ImageList1#3", u"Image1#-1" }));
    EXPECT_EQ(read, (std::vector<plat::String> { u"/prog/pics/a.png", u"/prog/pics/b.png", u"C:/pics/c.png", u"/prog/boom.png" }));
    EXPECT_TRUE(t.Fetched.empty());
    t.SetWebLoading(true);
    EXPECT_EQ(t.DoGetImage(nullptr, plat::String(u"https://example.test/a") + char16_t(0x10) + u"b", nullptr).size(), 1u);
    // The control character 0x10 must not go out as it is and is escaped as "%10".
    EXPECT_EQ(t.Fetched, (std::vector<plat::String> { u"https://example.test/a%10b" }));
    // The scheme is compared as written.
    t.DoGetImage(nullptr, u"HTTP://example.test/x", nullptr);
    // The address in capitals is not taken for a web address, so the count stays at 1 although web
    // loading is on.
    EXPECT_EQ(t.Fetched.size(), 1u);
}

namespace {

// Records what the tree hands to the preview. The HTML is copied during the call, so the test
// needs no hold on the document afterwards.
struct TPreviewDouble : IQzPreview {
    int Shows = 0;
    plat::String Caption, Html;
    void Show(TQzDocument* D, const plat::String&, const plat::String& C, int, int) override
    {
        ++Shows;
        Caption = C;
        Html = D->OuterHTML();
    }
    void ShowHTML(const plat::String&, const plat::String&, const plat::String&, int, int) override { }
};

} // namespace

TEST(HtmlVirtualTree, PrintPreviewHintAndDocumentNodes)
{
    TVTreeFixture f;
    f.Cells[{ 0, 0 }] = u"<b>first</b>";
    f.Tree.SetRootNodeCount(2);
    // Without a preview the document is built and freed.
    f.Tree.PrintPreview(u"Tree");
    auto preview = std::make_shared<TPreviewDouble>();
    // The preview is a global hook. The local pointer keeps the double alive for the checks after
    // the hook has been reset, and the reset keeps later tests from meeting it.
    QzPreview = preview;
    f.Tree.PrintPreview(u"Tree");
    QzPreview.reset();
    EXPECT_EQ(preview->Shows, 1);
    EXPECT_EQ(preview->Caption, u"Tree");
    EXPECT_NE(preview->Html.find(u"first"), plat::String::npos);
    // The preview gets the tree as an exported table, not just the text of its cells.
    EXPECT_NE(preview->Html.find(u"table"), plat::String::npos);

    // The node a document belongs to, through its tagged owner.
    TQzDocument* d = f.Tree.GetNodeDocument(f.Root(0), 0);
    ASSERT_NE(d, nullptr);
    // Without a tagged owner the document leads to no node, even though it was made for one.
    EXPECT_EQ(f.Tree.GetNodebyDocument(d), nullptr);
    plat::TTaggedObject tag;
    // The node's address travels as an integer in Tag. It names row 1 on purpose, while the
    // document was built for row 0, which shows that the lookup goes by the tag alone.
    tag.Tag = reinterpret_cast<intptr_t>(f.Root(1));
    d->TagObject = &tag;
    EXPECT_EQ(f.Tree.GetNodebyDocument(d), f.Root(1));
    // An empty cell has no document.
    EXPECT_EQ(f.Tree.GetNodeDocument(f.Root(1), 0), nullptr);

    // The pointer leaving the tree hides the hint window.
    f.Tree.QzHint()->Show(10, 10, 100, 50, u"<p>hint</p>", nullptr, fwaNone);
    ASSERT_TRUE(f.Tree.QzHint()->Showing());
    // The pointer is first moved over the tree so that there is something for it to leave.
    f.Win().MouseMove({}, 10, 30);
    f.Win().MouseLeave();
    EXPECT_FALSE(f.Tree.QzHint()->Showing());
}

// A column sorts by what its cells show: the markup's tags and entities
// take no part ("<b>zeta</b>" after "beta", "&amp;" as "&").
TEST(HtmlVirtualTree, ColumnsSortByTheirVisibleText)
{
    TVTreeFixture f(1);
    f.Cells[{ 0, 0 }] = u"<b>zeta</b>";
    f.Cells[{ 1, 0 }] = u"alpha";
    f.Cells[{ 2, 0 }] = u"<i>Beta</i>";
    f.Cells[{ 3, 0 }] = u"&amp; more";
    f.Tree.SetRootNodeCount(4);
    // Root goes by position, so the nodes are noted before sorting; afterwards the same index may
    // give another node.
    std::vector<plat::PVirtualNode> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(f.Root(i));
    f.Tree.SortTree(0, plat::sdAscending);
    // The visible texts in order are "& more", "alpha", "Beta" and "zeta". The capital B does not
    // put "Beta" before "alpha", as a comparison by character code would.
    const std::vector<plat::PVirtualNode> want = { before[3], before[1], before[2], before[0] };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.Root(i), want[size_t(i)]) << i;
}
