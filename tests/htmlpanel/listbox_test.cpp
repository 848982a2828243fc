// The HTML list box: documents per item in active mode and none surviving
// in inactive mode, variable heights, the "selected" class, hover and link
// hints, scrolling and selection by index.

#include "htmlpanel/htmlpanel.h"
#include "paneltest.h"

using namespace qz;

namespace {

struct TListFixture {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 600, 400);
    TQzListBox List { &Host };
    TListFixture()
    {
        QzHtmlPanelEnsureStarted();
        List.SetBounds(0, 0, 200, 100);
        List.SetParent(Form.get());
    }
    plat::THeadlessWindow& Win() { return static_cast<plat::THeadlessWindow&>(*List.Window()); }
};

plat::String Block(int H, const char16_t* Extra = u"") { return u"<div style='margin:0;height:" + plat::IntToStr(H) + u"px'>" + plat::String(Extra) + u"</div>"; }

} // namespace

TEST(HtmlListBox, VariableHeightsAndScrolling)
{
    TListFixture f;
    for (int h : { 10, 30, 20, 40, 25, 15 })
        f.List.AddItem(u"<body style='margin:0'>" + Block(h) + u"</body>");
    EXPECT_EQ(f.List.ItemHeight(0), 11); // content height + 1
    EXPECT_EQ(f.List.ItemHeight(1), 31);
    EXPECT_EQ(f.List.ItemRect(2).Top, 42);
    EXPECT_EQ(f.List.ItemAtPos(5, 45), 2);
    EXPECT_EQ(f.List.ItemAtPos(5, 41), 1);
    // The wheel scrolls three items a notch; the bar follows.
    f.Win().Wheel({}, -120, 5, 5);
    EXPECT_EQ(f.List.TopIndex(), 3);
    EXPECT_EQ(f.List.Window()->GetScrollInfo(true).Pos, 3);
    EXPECT_EQ(f.List.ItemAtPos(5, 5), 3);
    f.Win().ScrollBarRequest(true, plat::sbLineUp);
    EXPECT_EQ(f.List.TopIndex(), 2);
    // Selecting a hidden item brings it into view.
    f.List.SetItemIndex(0);
    EXPECT_EQ(f.List.TopIndex(), 0);
}

TEST(HtmlListBox, SelectedClassMovesBeforeTheRepaint)
{
    TListFixture f;
    f.List.Styles().SetText(u"body {margin:0}");
    for (int i = 0; i < 3; ++i)
        f.List.AddItem(Block(20));
    f.List.Repaint();
    f.List.SetItemIndex(1);
    EXPECT_TRUE(f.List.CachedDoc(1)->HasClass(u"selected"));
    int clicks = 0;
    f.List.OnClick = [&](plat::TObject*) { ++clicks; };
    f.Win().Click(5, 5); // item 0
    EXPECT_EQ(f.List.ItemIndex(), 0);
    EXPECT_TRUE(f.List.CachedDoc(0)->HasClass(u"selected"));
    EXPECT_FALSE(f.List.CachedDoc(1)->HasClass(u"selected"));
    EXPECT_EQ(clicks, 1);
    // The selected colours reach the item's document, and clDefault leaves
    // one as it was before the selection.
    f.List.SelectedBGColor = 0xFF112233;
    f.List.SelectedTextColor = QzColorDefault;
    f.List.Repaint();
    TQzDocument* d0 = f.List.CachedDoc(0);
    EXPECT_EQ(d0->DefaultBackgroundColor, 0xFF112233u);
    EXPECT_EQ(d0->DefaultTextColor, f.List.FontColor());
    EXPECT_FALSE(d0->DefaultColorOnly);
    f.List.SelectedBGColor = QzColorDefault;
    f.List.SelectedTextColor = 0xFFFFFF00;
    f.List.SetItemIndex(1);
    f.List.Repaint();
    TQzDocument* d1 = f.List.CachedDoc(1);
    EXPECT_EQ(d1->DefaultBackgroundColor, f.List.Color());
    EXPECT_EQ(d1->DefaultTextColor, 0xFFFFFF00u);
    EXPECT_TRUE(d1->DefaultColorOnly);
    EXPECT_FALSE(d0->DefaultColorOnly); // back to the normal colours
    // The paint shows them: item 1 selected with its background left as it
    // was, then with a selected background; item 0 keeps the list's colour.
    EXPECT_EQ(f.List.Pixels().Pixel(150, f.List.ItemRect(1).Top + 5), f.List.Color() | 0xFF000000);
    f.List.SelectedBGColor = 0xFF112233;
    f.List.Repaint();
    EXPECT_EQ(f.List.Pixels().Pixel(150, f.List.ItemRect(1).Top + 5), 0xFF112233u);
    EXPECT_EQ(f.List.Pixels().Pixel(150, 10), f.List.Color() | 0xFF000000);
}

TEST(HtmlListBox, InactiveModeKeepsNoDocuments)
{
    TListFixture f;
    f.List.SetActive(false);
    for (int i = 0; i < 3; ++i)
        f.List.AddItem(u"<a href='x' style='display:block;height:20px'>link</a>");
    f.List.Repaint();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.List.CachedDoc(i), nullptr);
    int urls = 0;
    f.List.OnUrlClick = [&](TElement*) { ++urls; };
    f.Win().MouseMove({}, 5, 5);
    f.Win().Click(5, 5);
    EXPECT_EQ(f.List.LastMouseDoc(), nullptr);
    EXPECT_EQ(urls, 0); // the pointer reaches no item
    EXPECT_EQ(f.List.ItemIndex(), 0); // selection still works
}

TEST(HtmlListBox, HoverLinksHintsAndLeave)
{
    TListFixture f;
    f.List.Styles().SetText(u"body {margin:0} a:hover {color:red}");
    f.List.AddItem(u"<a href='one' title='first link' style='display:block;height:20px'>one</a>");
    f.List.AddItem(u"<a href='two' style='display:block;height:20px'>two</a>");
    f.List.Repaint();
    std::vector<plat::String> clicked;
    f.List.OnUrlClick = [&](TElement* e) { clicked.push_back(e->GetAttribute(u"href")); };
    f.Win().MouseMove({}, 5, 5);
    EXPECT_EQ(f.List.LastMouseDoc(), f.List.CachedDoc(0));
    EXPECT_EQ(f.Win().HintText(), u"first link");
    f.Win().MouseMove({}, 5, 25);
    EXPECT_EQ(f.List.LastMouseDoc(), f.List.CachedDoc(1));
    EXPECT_EQ(f.Win().HintText(), u""); // the first item's hover ended
    f.Win().Click(5, 25);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], u"two");
    f.Win().MouseLeave();
    EXPECT_EQ(f.List.LastMouseDoc(), nullptr);
    // Deleting an item frees its document; the others paint on.
    f.List.DeleteItem(0);
    EXPECT_EQ(f.List.Count(), 1);
    f.List.Repaint();
    EXPECT_NE(f.List.CachedDoc(0), nullptr);
}

TEST(HtmlListBox, DescendantRulesUnderTheSelectedClassRestyle)
{
    // A rule that looks at the class from above ("selected" sits on the
    // item's document) must reach the item's elements when the class moves.
    TListFixture f;
    f.List.Styles().SetText(u"body {margin:0} div {background:#ff0000} .selected div {background:#0000ff}");
    f.List.SelectedBGColor = QzColorDefault;
    for (int i = 0; i < 2; ++i)
        f.List.AddItem(Block(20));
    f.List.Repaint();
    EXPECT_EQ(f.List.Pixels().Pixel(50, 5), 0xFFFF0000u);
    f.List.SetItemIndex(0);
    f.List.Repaint();
    EXPECT_EQ(f.List.Pixels().Pixel(50, 5), 0xFF0000FFu);
    f.List.SetItemIndex(1);
    f.List.Repaint();
    EXPECT_EQ(f.List.Pixels().Pixel(50, 5), 0xFFFF0000u);
    EXPECT_EQ(f.List.Pixels().Pixel(50, 26), 0xFF0000FFu);
}

TEST(HtmlListBox, DescendantRulesUnderTheSelectedClassLayOutAgain)
{
    // Rules under the class that move content (a padding) and change the
    // computed text colour, in both modes, as the selection moves by index,
    // by the keyboard and by a click.
    for (bool active : { true, false }) {
        SCOPED_TRACE(active ? "active" : "inactive");
        TListFixture f;
        f.List.SetActive(active);
        f.List.Styles().SetText(u"body {margin:0} i {display:block;width:10px;height:10px;background:#ff0000} "
                                u".selected div {padding-left:40px;color:#00ff00} .selected i {background:#0000ff}");
        f.List.SelectedTextColor = QzColorDefault;
        for (int i = 0; i < 3; ++i)
            f.List.AddItem(u"<div id=d><i></i>text</div>");
        // Where each item's square starts, and in which colour.
        const auto squares = [&] {
            f.List.Repaint();
            std::vector<std::pair<int, uint32_t>> r;
            for (int item = 0; item < 3; ++item) {
                const int y = f.List.ItemRect(item).Top + 3;
                int x = 0;
                while (x < 100 && (f.List.Pixels().Pixel(x, y) & 0xFFFFFF) != 0xFF0000 && (f.List.Pixels().Pixel(x, y) & 0xFFFFFF) != 0x0000FF)
                    ++x;
                r.emplace_back(x, f.List.Pixels().Pixel(x, y));
            }
            return r;
        };
        using TSquares = std::vector<std::pair<int, uint32_t>>;
        const std::pair<int, uint32_t> plain { 0, 0xFFFF0000u }, selected { 40, 0xFF0000FFu };
        f.List.SetItemIndex(1);
        EXPECT_EQ(squares(), (TSquares { plain, selected, plain }));
        if (active) {
            auto color = [&](int Item) {
                auto* e = dynamic_cast<TElement*>(f.List.CachedDoc(Item)->FindNodebyAttr(u"", u"id", u"d"));
                return e->Style()->TextColor() | 0xFF000000u;
            };
            EXPECT_EQ(color(1), 0xFF00FF00u);
            EXPECT_NE(color(0), 0xFF00FF00u);
        }
        uint16_t key = plat::vk::Down;
        f.Win().KeyDown(key, {});
        EXPECT_EQ(squares(), (TSquares { plain, plain, selected }));
        f.Win().Click(50, f.List.ItemRect(0).Top + 3);
        EXPECT_EQ(squares(), (TSquares { selected, plain, plain }));
    }
}
