// The HTML combo boxes: the page spread over one or two list items, the
// drop-down's grab, picks, Escape and presses outside, the move away from
// the screen's right edge, and the colour combo's palette, swatch and
// dialog.

#include <fstream>
#include <sstream>

#include "htmlpanel/htmlpanel.h"
#include "paneltest.h"
#include "qz_test_data.h"

using namespace qz;

namespace {

struct TComboFixture {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 600, 400);
    TComboFixture() { QzHtmlPanelEnsureStarted(); }
    template <class T> void Place(T& C, int Left = 10, int Top = 10)
    {
        C.SetBounds(Left, Top, C.Width(), C.Height());
        C.SetParent(Form.get());
        Host.ProcessMessages();
    }
    plat::THeadlessWindow& List(TQzOwnerDrawCombo& C) { return static_cast<plat::THeadlessWindow&>(*C.ListWindow()); }
    plat::THeadlessWindow& Win(TQzControl& C) { return static_cast<plat::THeadlessWindow&>(*C.Window()); }
};

plat::String ReadData(const char* Name)
{
    std::ifstream f(std::string(QZ_TEST_DATA) + "/controls/" + Name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return plat::UTF8ToString(s.str());
}

// A page of two picks and a caption without an id, each 30 px high.
constexpr const char16_t* kPage = u"<body style='margin:0'>"
                                  u"<div id='one' style='height:30px'>One</div>"
                                  u"<div style='height:30px'>No id here</div>"
                                  u"<div id='two' style='height:30px'>Two</div></body>";

} // namespace

TEST(HtmlComboBox, PageTallerThan210SpreadsOverTwoItems)
{
    struct TCase {
        int Height, Items, ItemHeight;
    };
    for (const TCase c : { TCase { 211, 2, 106 }, TCase { 210, 1, 210 }, TCase { 40, 1, 40 }, TCase { 400, 2, 200 } }) {
        TComboFixture f;
        TQzComboBox combo(&f.Host);
        // Items there before: the page's items replace them.
        for (int i = 0; i < 3; ++i)
            combo.AddItem(u"x");
        combo.SetHTML(u"<body style='margin:0'><div style='height:" + plat::IntToStr(c.Height) + u"px'></div></body>");
        f.Place(combo);
        EXPECT_EQ(combo.Count(), c.Items) << c.Height;
        EXPECT_EQ(combo.ListItemHeight(), c.ItemHeight) << c.Height;
        combo.SetItemIndex(0);
        combo.DropDown();
        EXPECT_EQ(combo.ListWindow()->ClientHeight(), c.Items * c.ItemHeight + 2) << c.Height;
    }
}

TEST(HtmlComboBox, SizesFollowTheDPI)
{
    TComboFixture f;
    TQzComboBox combo(&f.Host);
    combo.SetFont(u"Arial", 9, QzColorWindowText);
    combo.SetHTML(u"<body style='margin:0'><div style='height:150px'></div></body>");
    combo.SetBounds(10, 10, 120, 22);
    combo.SetDropDownWidth(100);
    f.Place(combo);
    // 9 pt at 96 DPI: 12 px, counted as 13, + 35 % = 18; the combo adds 6.
    EXPECT_EQ(combo.Height(), 24);
    // The drop-down is at least as wide as the combo.
    EXPECT_EQ(combo.DropDownWidth(), 120);
    EXPECT_EQ(combo.ListItemHeight(), 150);
    combo.SetDPI(192);
    // Above 96 DPI: 9 pt x 192 / 72 = 24, + 35 % = 32.
    EXPECT_EQ(combo.Height(), 38);
    EXPECT_EQ(combo.Width(), 240);
    // The page is measured at the new DPI: 300 px, two items of 150.
    EXPECT_EQ(combo.Count(), 2);
    EXPECT_EQ(combo.ListItemHeight(), 150);
}

TEST(HtmlComboBox, DropDownPicksOnlyElementsWithAnId)
{
    TComboFixture f;
    TQzComboBox combo(&f.Host);
    combo.SetHTML(kPage);
    combo.SetComboHTML(u"<b>edit</b>");
    f.Place(combo);
    int changes = 0, closes = 0;
    combo.OnChange = [&](plat::TObject*) { ++changes; };
    combo.OnCloseUp = [&](plat::TObject*) { ++closes; };
    // The control opens the list below itself, holding the pointer.
    f.Win(combo).Click(20, 5);
    ASSERT_TRUE(combo.DroppedDown());
    EXPECT_TRUE(combo.Hooked());
    EXPECT_EQ(f.Host.GrabWindow(), &f.List(combo));
    EXPECT_EQ(combo.ListScreenRect().Top, 10 + combo.Height());
    // Text in an element without an id keeps the list open.
    f.List(combo).Click(20, 45);
    EXPECT_TRUE(combo.DroppedDown());
    EXPECT_EQ(combo.Selected, nullptr);
    EXPECT_EQ(changes, 0);
    // An element with an id closes it and is the selection.
    f.List(combo).MouseMove({}, 20, 75);
    f.List(combo).Click(20, 75);
    EXPECT_FALSE(combo.DroppedDown());
    ASSERT_NE(combo.Selected, nullptr);
    EXPECT_EQ(combo.Selected->GetAttribute(u"id"), u"two");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(f.Host.GrabWindow(), nullptr);
    // Opening again forgets the selection.
    combo.DropDown();
    EXPECT_EQ(combo.Selected, nullptr);
}

TEST(HtmlComboBox, EscapeAndPressOutsideCloseWithoutPick)
{
    TComboFixture f;
    TQzComboBox combo(&f.Host);
    combo.SetHTML(kPage);
    f.Place(combo);
    int changes = 0;
    combo.OnChange = [&](plat::TObject*) { ++changes; };
    combo.DropDown();
    f.List(combo).KeyDown(plat::vk::Escape);
    EXPECT_FALSE(combo.DroppedDown());
    combo.DropDown();
    // The grab delivers a press anywhere else to the list, outside its
    // client area.
    f.List(combo).MouseDown(plat::mbLeft, { plat::ssLeft }, -30, 200);
    EXPECT_FALSE(combo.DroppedDown());
    EXPECT_EQ(f.Host.GrabWindow(), nullptr);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(combo.Selected, nullptr);
}

TEST(HtmlComboBox, ListPassingTheScreenEdgeEndsAtTheCombosRightEdge)
{
    TComboFixture f;
    f.Host.Screen = plat::TRect(0, 0, 400, 300);
    f.Form->SetPosition(0, 0);
    TQzComboBox combo(&f.Host);
    combo.SetDropDownWidth(250);
    combo.SetHTML(kPage);
    combo.SetBounds(200, 10, 120, 22);
    combo.SetParent(f.Form.get());
    const plat::TPoint o = combo.Window()->ClientToScreen({ 0, 0 });
    const plat::TRect r = combo.ListScreenRect();
    EXPECT_EQ(r.Width(), 250);
    EXPECT_EQ(r.Right, o.X + combo.Width());
    // With room to the right it starts at the combo's left edge.
    f.Host.Screen = plat::TRect(0, 0, 1000, 300);
    EXPECT_EQ(combo.ListScreenRect().Left, o.X);
    // A page taller than the room below is cut at the screen's bottom; with
    // more room above, the list opens upwards.
    combo.SetHTML(u"<body style='margin:0'><div id='x' style='height:600px'></div></body>");
    EXPECT_EQ(combo.ListScreenRect().Top, o.Y + combo.Height());
    EXPECT_EQ(combo.ListScreenRect().Bottom, 300);
    combo.SetBounds(200, 250, 120, 22);
    EXPECT_EQ(combo.ListScreenRect().Bottom, combo.Window()->ClientToScreen({ 0, 0 }).Y);
    EXPECT_EQ(combo.ListScreenRect().Top, 0);
}

TEST(HtmlComboBox, ListShowsThePageAndTheEditPartItsDocument)
{
    TComboFixture f;
    TQzComboBox combo(&f.Host);
    combo.SetHTML(u"<body style='margin:0;background:#00ff00'><div id='a' style='height:50px'></div></body>");
    combo.SetComboHTML(u"<body style='margin:0;background:#0000ff'>&nbsp;</body>");
    f.Place(combo);
    const plat::TRect e = combo.EditRect();
    EXPECT_EQ(combo.Pixels().Pixel(e.Left + 2, e.Top + 2), 0xFF0000FFu);
    // Also without a selected item (where the platform's list would draw
    // nothing).
    ASSERT_EQ(combo.ItemIndex(), -1);
    combo.DropDown();
    f.List(combo).Update();
    EXPECT_EQ(f.List(combo).BackBuffer().Pixel(10, 10), 0xFF00FF00u);
}

// ---- The colour combo ----

TEST(HtmlColorCombo, PaletteAndSwatchMarkupAreTheGoldenOnes)
{
    EXPECT_EQ(TQzColorCombo::PaletteHTML(), ReadData("colorpalette.html"));
    EXPECT_EQ(TQzColorCombo::PaletteCSS(), ReadData("colorpalette.css"));
    EXPECT_EQ(TQzColorCombo::SwatchHTML(), ReadData("colorswatch.html"));
    TComboFixture f;
    TQzColorCombo combo(&f.Host);
    EXPECT_EQ(combo.DropDownWidth(), 190);
    EXPECT_EQ(combo.Width(), 60);
    EXPECT_FALSE(combo.TabStop);
    EXPECT_EQ(combo.HTML().Text(), u"<style>" + ReadData("colorpalette.css") + u"</style>" + ReadData("colorpalette.html"));
    f.Place(combo);
    // Loaded with one item, selected, so that the list draws.
    EXPECT_EQ(combo.Count(), 1);
    EXPECT_EQ(combo.ItemIndex(), 0);
}

TEST(HtmlColorCombo, ColorTextAndSwatchRewrite)
{
    struct TCase {
        uint32_t Color;
        const char16_t* Text;
    };
    for (const TCase c : { TCase { 0xFF1F497D, u"#1f497d" }, TCase { 0x801F497D, u"#1f497d80" }, TCase { 0, u"#00000000" } })
        EXPECT_EQ(TQzColorCombo::ColorText(c.Color), c.Text);
    TComboFixture f;
    TQzColorCombo combo(&f.Host);
    f.Place(combo);
    combo.SetSelectedColor(0xFFC00000);
    const plat::String s = combo.ComboHTML().Text();
    EXPECT_NE(s.find(u"height: 13px; background-color:#c00000; margin-right: 5px;"), plat::String::npos) << plat::StringToUTF8(s);
    // Only the first declaration changes.
    combo.SetSelectedColor(0xFF00B050);
    EXPECT_EQ(combo.ComboHTML().Text().find(u"#c00000"), plat::String::npos);
    // A text without the declaration keeps only the stored value.
    combo.SetComboHTML(u"<b>no colour</b>");
    combo.SetSelectedColor(0xFF112233);
    EXPECT_EQ(combo.SelectedColor(), 0xFF112233u);
    EXPECT_EQ(combo.ComboHTML().Text(), u"<b>no colour</b>\r\n");
}

namespace {

// The screen point of a palette element's middle, in the list's pixels.
plat::TPoint MiddleOf(TQzComboBox& C, const plat::String& Id, int Nth = 0)
{
    for (TQzNode* n = C.Doc()->NextNode(); n; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id && Nth-- == 0) {
            const plat::TRectF r = e->GetBoundingClientRect();
            return plat::TPoint(int(r.Left + r.Width() / 2), int(r.Top + r.Height() / 2));
        }
    ADD_FAILURE() << "no element " << plat::StringToUTF8(Id);
    return {};
}

} // namespace

TEST(HtmlColorCombo, SwatchAutoAndOtherColors)
{
    TComboFixture f;
    TQzColorCombo combo(&f.Host);
    f.Place(combo);
    int changes = 0;
    combo.OnChange = [&](plat::TObject*) { ++changes; };
    auto pick = [&](const plat::String& Id, int Nth) {
        combo.DropDown();
        f.List(combo).Update();
        const plat::TPoint p = MiddleOf(combo, Id, Nth);
        f.List(combo).MouseMove({}, p.X, p.Y);
        f.List(combo).Click(p.X, p.Y);
        EXPECT_FALSE(combo.DroppedDown()) << plat::StringToUTF8(Id);
    };
    // Fourth cell of the first row: 1F497D; the swatch repaints with it.
    pick(u"c", 3);
    EXPECT_EQ(combo.SelectedColor(), 0xFF1F497Du);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.Selected, nullptr);
    combo.Repaint();
    bool shown = false;
    for (int y = 0; y < combo.Height() && !shown; ++y)
        for (int x = 0; x < combo.Width() && !shown; ++x)
            shown = combo.Pixels().Pixel(x, y) == 0xFF1F497Du;
    EXPECT_TRUE(shown);
    pick(u"auto", 0);
    EXPECT_EQ(combo.SelectedColor(), 0xFF000000u);
    // Other colors: the dialog opens on the colour; cancelled, it stays.
    pick(u"other", 0);
    ASSERT_EQ(f.Host.ColorDialogShown.size(), 1u);
    EXPECT_EQ(f.Host.ColorDialogShown[0], 0xFF000000u);
    EXPECT_EQ(combo.SelectedColor(), 0xFF000000u);
    f.Host.ColorDialogAnswers.push_back(0x00ABCDEF);
    pick(u"other", 0);
    EXPECT_EQ(combo.SelectedColor(), 0xFFABCDEFu);
}

// ---- The combo list ----

TEST(HtmlComboList, ItemsMeasuredAndCentredOnTheirBackground)
{
    TComboFixture f;
    TQzComboList combo(&f.Host);
    combo.SetColor(0xFFFFFFFF);
    combo.Styles().SetText(u"body {margin:0} div {background:#ff0000} .selected div {background:#0000ff}");
    combo.AddItem(u"<div style='height:20px'></div>");
    combo.AddItem(u"<div style='height:40px'></div>");
    f.Place(combo);
    // Measured as the document's height + 3.
    EXPECT_EQ(combo.ItemHeightOf(0), 23);
    EXPECT_EQ(combo.ItemHeightOf(1), 43);
    combo.DropDown();
    f.List(combo).Update();
    const plat::TBitmap32& px = f.List(combo).BackBuffer();
    // Item 0 lies at y 1..23: one row of the list's colour, the 20 px of
    // the document, then the colour again (23 - 20 = 3, 3 div 2 = 1 above).
    EXPECT_EQ(px.Pixel(10, 1), 0xFFFFFFFFu);
    EXPECT_EQ(px.Pixel(10, 2), 0xFFFF0000u);
    EXPECT_EQ(px.Pixel(10, 21), 0xFFFF0000u);
    EXPECT_EQ(px.Pixel(10, 22), 0xFFFFFFFFu);
    // Hovering item 1 selects it in the list: its background is the
    // selected colour, the class only goes with the item index.
    f.List(combo).MouseMove({}, 10, 30);
    f.List(combo).Update();
    EXPECT_EQ(px.Pixel(10, 24), QzColorHighlight);
    f.List(combo).Click(10, 30);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_FALSE(combo.DroppedDown());
    // The edit part shows the item index's document with its class.
    combo.Repaint();
    const plat::TRect e = combo.EditRect();
    EXPECT_EQ(combo.Pixels().Pixel(e.Left + 5, e.Top + e.Height() / 2), 0xFF0000FFu);
}

// The keys in the open list: Down, Up, End, Home and the page keys move
// the highlight without closing it, Return picks the highlighted item.
TEST(HtmlComboList, KeysMoveTheHighlightInTheOpenList)
{
    TComboFixture f;
    TQzComboList combo(&f.Host);
    for (int i = 0; i < 20; ++i)
        combo.AddItem(u"<div>item " + plat::IntToStr(i) + u"</div>");
    combo.DropDownCount = 8;
    f.Place(combo);
    combo.DropDown();
    const struct {
        uint16_t Key;
        int Index;
    } steps[] = { { plat::vk::Down, 0 }, { plat::vk::Down, 1 }, { plat::vk::Next, 9 }, { plat::vk::End, 19 },
        { plat::vk::Down, 19 }, { plat::vk::Prior, 11 }, { plat::vk::Up, 10 }, { plat::vk::Home, 0 },
        { plat::vk::Up, 0 }, { plat::vk::Down, 1 } };
    for (const auto& s : steps) {
        f.List(combo).KeyDown(s.Key);
        ASSERT_TRUE(combo.DroppedDown());
        EXPECT_EQ(combo.ListIndex(), s.Index) << "key " << s.Key;
    }
    int changes = 0;
    combo.OnChange = [&](plat::TObject*) { ++changes; };
    f.List(combo).KeyDown(plat::vk::Return);
    EXPECT_FALSE(combo.DroppedDown());
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(changes, 1);
}
