// The HTML speed button (caption centred in the face, the "glyph" image,
// the faces' states) and the popup menu's HTML items (measured at the
// default width without wrapping, the selected colours, the menu window).

#include "htmlpanel/htmlpanel.h"
#include "paneltest.h"
#include "platform/graphics/imagecodecs.h"

using namespace qz;

namespace {

struct TButtonFixture {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 400, 300);
    TButtonFixture() { QzHtmlPanelEnsureStarted(); }
};

TQzBytes SolidPNG(int W, int H, uint32_t Color)
{
    plat::TBitmap32 b(W, H);
    b.Fill(Color);
    const std::string s = plat::EncodePNG(b);
    return TQzBytes(s.begin(), s.end());
}

// The bounding box of the pixels of one colour; empty when none.
plat::TRect InkOf(const plat::TBitmap32& B, uint32_t Color)
{
    plat::TRect r(B.Width(), B.Height(), 0, 0);
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (B.Pixel(x, y) == Color)
                r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y), r.Right = std::max(r.Right, x + 1),
                r.Bottom = std::max(r.Bottom, y + 1);
    return r.Right > r.Left ? r : plat::TRect();
}

TQzPopupItem Item(const plat::String& Caption)
{
    TQzPopupItem i;
    i.Caption = Caption;
    return i;
}

} // namespace

TEST(HtmlSpeedButton, GlyphAndTextCentred)
{
    TButtonFixture f;
    TQzSpeedButton b(&f.Host);
    b.SetBounds(0, 0, 120, 40);
    b.SetParent(f.Form.get());
    b.Glyph = SolidPNG(16, 16, 0xFFFF0000);
    b.SetCaption(u"<img src='glyph' style='vertical-align:middle'> <span style='color:#0000ff'>Save</span>");
    b.Repaint();
    const plat::TRect glyph = InkOf(b.Pixels(), 0xFFFF0000);
    ASSERT_FALSE(glyph.IsEmpty());
    EXPECT_EQ(glyph.Width(), 16);
    // Centred vertically: the caption's rectangle was shrunk to its height.
    const plat::TRect c = b.CaptionRect();
    EXPECT_LE(std::abs((c.Top + c.Bottom) - 40), 1);
    EXPECT_LE(std::abs((glyph.Top + glyph.Bottom) - 40), 3);
    // Centred horizontally: the glyph and the word together.
    bool text = false;
    for (int y = 0; y < 40; ++y)
        for (int x = glyph.Right; x < 120; ++x)
            text |= (b.Pixels().Pixel(x, y) & 0xFFFFFF) < 0x4040FF && (b.Pixels().Pixel(x, y) & 0xFF) > 0x80;
    EXPECT_TRUE(text);
    EXPECT_GT(glyph.Left, 10);
    // Without a glyph the image is empty.
    b.Glyph.clear();
    b.Repaint();
    EXPECT_TRUE(InkOf(b.Pixels(), 0xFFFF0000).IsEmpty());
}

TEST(HtmlSpeedButton, TallCaptionIsNotShrunk)
{
    TButtonFixture f;
    TQzSpeedButton b(&f.Host);
    b.SetBounds(0, 0, 80, 24);
    b.SetParent(f.Form.get());
    b.SetCaption(u"<div style='height:60px;background:#00ff00'></div>");
    b.Repaint();
    // The face's content rectangle stays whole: the caption fills it from
    // its top.
    const plat::TRect c = b.CaptionRect();
    EXPECT_EQ(c.Top, 2);
    EXPECT_EQ(c.Bottom, 22);
    EXPECT_EQ(b.Pixels().Pixel(40, 3), 0xFF00FF00u);
}

TEST(HtmlSpeedButton, FacesFollowTheState)
{
    TButtonFixture f;
    TQzSpeedButton b(&f.Host);
    b.SetBounds(0, 0, 40, 24);
    b.SetParent(f.Form.get());
    auto& w = static_cast<plat::THeadlessWindow&>(*b.Window());
    b.Repaint();
    const uint32_t normal = b.Pixels().Pixel(20, 12);
    w.MouseMove({}, 20, 12);
    b.Repaint();
    const uint32_t hot = b.Pixels().Pixel(20, 12);
    w.MouseDown(plat::mbLeft, { plat::ssLeft }, 20, 12);
    EXPECT_EQ(b.State(), bsDown);
    b.Repaint();
    const uint32_t pressed = b.Pixels().Pixel(20, 12);
    int clicks = 0;
    b.OnClick = [&](plat::TObject*) { ++clicks; };
    w.MouseUp(plat::mbLeft, {}, 20, 12);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.State(), bsUp);
    EXPECT_NE(normal, hot);
    EXPECT_NE(hot, pressed);
    EXPECT_NE(normal, pressed);
    // A grouped button stays down until clicked again with AllowAllUp.
    b.GroupIndex = 1;
    b.AllowAllUp = true;
    w.Click(20, 12);
    EXPECT_TRUE(b.Down());
    EXPECT_EQ(b.State(), bsExclusive);
    w.Click(20, 12);
    EXPECT_FALSE(b.Down());
    b.SetEnabled(false);
    b.Repaint();
    EXPECT_EQ(b.State(), bsDisabled);
}

// A button put down lifts the others of its group on the same parent, and
// only those.
TEST(HtmlSpeedButton, DownLiftsTheOthersOfItsGroup)
{
    QzHtmlPanelEnsureStarted();
    plat::THeadlessHost host;
    auto form = host.CreateWindow(nullptr, 300, 100);
    auto other = host.CreateWindow(nullptr, 300, 100);
    struct {
        plat::IHostWindow* Parent;
        int Group;
    } made[] = { { form.get(), 1 }, { form.get(), 1 }, { form.get(), 2 }, { other.get(), 1 } };
    std::vector<std::unique_ptr<TQzSpeedButton>> b;
    for (const auto& m : made) {
        b.push_back(std::make_unique<TQzSpeedButton>(&host));
        b.back()->GroupIndex = m.Group;
        b.back()->SetParent(m.Parent);
    }
    b[0]->SetDown(true);
    b[2]->SetDown(true);
    b[3]->SetDown(true);
    b[1]->SetDown(true);
    EXPECT_FALSE(b[0]->Down());
    EXPECT_EQ(b[0]->State(), bsUp);
    EXPECT_TRUE(b[1]->Down());
    EXPECT_TRUE(b[2]->Down()) << "another group";
    EXPECT_TRUE(b[3]->Down()) << "another parent";
    // A button gone from the group is no longer lifted (nor touched).
    b[0].reset();
    b[1]->SetDown(false);
    b[1]->SetDown(true);
    EXPECT_TRUE(b[1]->Down());
}

// ---- Popup menu items ----

TEST(HtmlPopupMenu, ItemsMeasuredAtTheDefaultWidthWithoutWrapping)
{
    QzHtmlPanelEnsureStarted();
    TQzPopupMenu m;
    EXPECT_EQ(m.DefaultWidth, 200);
    TQzPopupItem short_ = Item(u"<b>Open</b>"), long_ = Item(plat::String(60, u'W')), empty;
    // The document's width: the layout width, or more for a caption that
    // does not wrap.
    const plat::TPoint s = m.MeasureItem(short_, 96);
    const plat::TPoint l = m.MeasureItem(long_, 96);
    EXPECT_EQ(s.X, 200);
    EXPECT_GT(l.X, 300);
    m.DefaultWidth = 120;
    EXPECT_EQ(m.MeasureItem(short_, 96).X, 120);
    m.DefaultWidth = 200;
    // One line at 11 px Tahoma (+ 2 px margins): the same height.
    EXPECT_EQ(l.Y, s.Y);
    EXPECT_EQ(m.MeasureItem(empty, 96), plat::TPoint());
    // The font follows the screen's DPI.
    EXPECT_GT(m.MeasureItem(short_, 192).Y, s.Y);
}

TEST(HtmlPopupMenu, MenuWindowHighlightsAndRunsTheItem)
{
    TButtonFixture f;
    TQzPopupMenu m;
    int run = -1;
    for (int i = 0; i < 3; ++i)
        m.Items.push_back(Item(i == 1 ? plat::String(u"-") : u"Item <i>" + plat::IntToStr(i) + u"</i>"));
    for (int i = 0; i < 3; ++i)
        m.Items[size_t(i)].OnClick = [&run, i](TQzPopupItem&) { run = i; };
    m.Popup(100, 100, &f.Host);
    ASSERT_TRUE(m.Showing());
    auto& w = static_cast<plat::THeadlessWindow&>(*m.MenuWindow());
    EXPECT_EQ(f.Host.GrabWindow(), &w);
    const plat::TRect r2 = m.ItemRect(2);
    w.MouseMove({}, r2.Left + 3, r2.Top + 3);
    EXPECT_EQ(m.HotIndex(), 2);
    w.Update();
    // Not themed: the selected item on the menu highlight.
    EXPECT_EQ(w.BackBuffer().Pixel(r2.Right - 2, r2.Top + 1), 0xFF3399FFu);
    const plat::TRect r0 = m.ItemRect(0);
    EXPECT_EQ(w.BackBuffer().Pixel(r0.Right - 2, r0.Top + 1), QzColorWindow);
    // Themed: the selected item keeps the canvas's colours.
    m.Themed = true;
    w.Invalidate();
    w.Update();
    EXPECT_NE(w.BackBuffer().Pixel(r2.Right - 2, r2.Top + 1), 0xFF3399FFu);
    // A separator runs nothing; an item closes the menu and runs.
    const plat::TRect r1 = m.ItemRect(1);
    w.Click(r1.Left + 3, r1.Top + 2);
    EXPECT_TRUE(m.Showing());
    w.Click(r2.Left + 3, r2.Top + 3);
    EXPECT_FALSE(m.Showing());
    EXPECT_EQ(run, 2);
    // Escape and a press outside close it without running anything.
    run = -1;
    m.Popup(100, 100, &f.Host);
    static_cast<plat::THeadlessWindow&>(*m.MenuWindow()).KeyDown(plat::vk::Escape);
    EXPECT_FALSE(m.Showing());
    m.Popup(100, 100, &f.Host);
    static_cast<plat::THeadlessWindow&>(*m.MenuWindow()).MouseDown(plat::mbLeft, { plat::ssLeft }, -5, -5);
    EXPECT_FALSE(m.Showing());
    EXPECT_EQ(run, -1);
}

// A menu of two levels: "File" opens "New" (which opens "Text" and
// "Picture"), "Quit" runs. Items 1 and 3 of the root are a separator and
// a disabled item.
struct TSubmenuFixture : TButtonFixture {
    TQzPopupMenu M;
    plat::String Run;
    TSubmenuFixture()
    {
        const auto item = [this](const plat::String& C) {
            TQzPopupItem i = Item(C);
            i.OnClick = [this](TQzPopupItem& I) { Run = I.Caption; };
            return i;
        };
        TQzPopupItem file = item(u"File"), sep = Item(u"-"), quit = item(u"Quit"), off = item(u"Off");
        off.Enabled = false;
        TQzPopupItem n = item(u"New");
        n.Items = { item(u"Text"), item(u"<b>Picture</b>") };
        file.Items = { item(u"Open"), n };
        M.Items = { file, sep, quit, off };
    }
    plat::THeadlessWindow& Win(int Level) { return static_cast<plat::THeadlessWindow&>(*M.MenuWindow(Level)); }
    // Moves the pointer onto item I of a level.
    void Hover(int Level, int I)
    {
        const plat::TRect r = M.ItemRect(I, Level);
        Win(Level).MouseMove({}, r.Left + 3, r.Top + 3);
    }
};

TEST(HtmlPopupMenu, SubmenusOpenBesideTheirItemAndRunThePick)
{
    TSubmenuFixture f;
    f.M.Popup(100, 100, &f.Host);
    f.Hover(0, 0);
    ASSERT_EQ(f.M.Levels(), 2);
    // Right of the menu, level with the item; the innermost holds the grab.
    const plat::TRect root = f.M.MenuWindow(0)->BoundsRect(), sub = f.M.MenuWindow(1)->BoundsRect();
    EXPECT_EQ(sub.Left, root.Right);
    EXPECT_EQ(sub.Top, root.Top);
    EXPECT_EQ(f.Host.GrabWindow(), f.M.MenuWindow(1));
    f.Hover(1, 1);
    ASSERT_EQ(f.M.Levels(), 3);
    // The pick from the innermost menu runs that item and closes all.
    f.Win(2).Click(f.M.ItemRect(1, 2).Left + 3, f.M.ItemRect(1, 2).Top + 3);
    EXPECT_EQ(f.Run, u"<b>Picture</b>");
    EXPECT_FALSE(f.M.Showing());
    EXPECT_EQ(f.Host.GrabWindow(), nullptr);

    // The pointer back on a plain item of an outer menu closes the inner
    // ones; a release on the item with a submenu runs nothing.
    f.Run.clear();
    f.M.Popup(100, 100, &f.Host);
    f.Hover(0, 0);
    f.Hover(1, 1);
    ASSERT_EQ(f.M.Levels(), 3);
    f.Hover(1, 0);
    EXPECT_EQ(f.M.Levels(), 2);
    f.Hover(0, 2);
    EXPECT_EQ(f.M.Levels(), 1);
    EXPECT_EQ(f.Host.GrabWindow(), f.M.MenuWindow(0));
    f.Hover(0, 0);
    f.Win(0).Click(f.M.ItemRect(0).Left + 3, f.M.ItemRect(0).Top + 3);
    EXPECT_EQ(f.M.Levels(), 2);
    EXPECT_TRUE(f.Run.empty());
    // The grabbing window sees the press on the outer menu in its own
    // coordinates: the release there still picks the outer item.
    const plat::TRect q = f.M.ItemRect(2);
    const plat::TPoint p = f.Win(1).ScreenToClient(f.Win(0).ClientToScreen(plat::TPoint(q.Left + 3, q.Top + 3)));
    f.Win(1).MouseUp(plat::mbLeft, {}, p.X, p.Y);
    EXPECT_EQ(f.Run, u"Quit");
    EXPECT_FALSE(f.M.Showing());
    // A disabled item neither highlights as runnable nor runs.
    f.Run.clear();
    f.M.Popup(100, 100, &f.Host);
    f.Win(0).Click(f.M.ItemRect(3).Left + 3, f.M.ItemRect(3).Top + 3);
    EXPECT_TRUE(f.M.Showing());
    EXPECT_TRUE(f.Run.empty());
}

TEST(HtmlPopupMenu, KeysWalkIntoAndOutOfSubmenus)
{
    TSubmenuFixture f;
    f.M.Popup(100, 100, &f.Host);
    // Each key, then the open levels and the innermost one's highlight.
    // Down passes the separator, the disabled item still takes the
    // highlight, as menus do, and the walk wraps round; Right opens a
    // submenu on its first item, Left and Escape close the innermost
    // menu only; Right on an item without a submenu does nothing.
    const struct {
        uint16_t Key;
        int Levels, Hot;
    } steps[] = {
        { plat::vk::Down, 1, 0 }, { plat::vk::Down, 1, 2 }, { plat::vk::Down, 1, 3 }, { plat::vk::Down, 1, 0 },
        { plat::vk::Up, 1, 3 }, { plat::vk::Down, 1, 0 }, { plat::vk::Right, 2, 0 }, { plat::vk::Down, 2, 1 },
        { plat::vk::Right, 3, 0 }, { plat::vk::Left, 2, 1 }, { plat::vk::Right, 3, 0 }, { plat::vk::Escape, 2, 1 },
        { plat::vk::Left, 1, 0 }, { plat::vk::Left, 1, 0 }, { plat::vk::Up, 1, 3 }, { plat::vk::Up, 1, 2 },
        { plat::vk::Right, 1, 2 },
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        f.Win(f.M.Levels() - 1).KeyDown(steps[i].Key);
        ASSERT_EQ(f.M.Levels(), steps[i].Levels) << "step " << i;
        EXPECT_EQ(f.M.HotIndex(f.M.Levels() - 1), steps[i].Hot) << "step " << i;
        EXPECT_EQ(f.Host.GrabWindow(), f.M.MenuWindow(f.M.Levels() - 1)) << "step " << i;
    }
    // Return runs the highlighted item and closes the menu.
    f.Win(0).KeyDown(plat::vk::Return);
    EXPECT_EQ(f.Run, u"Quit");
    EXPECT_FALSE(f.M.Showing());
}

// The pointer and the keys move one highlight: a submenu the pointer opened
// leaves the keys with its menu (Down moves on there and closes it, Right
// enters it), and once the pointer rests in the submenu the keys act there.
TEST(HtmlPopupMenu, PointerAndKeysMoveTheSameHighlight)
{
    TSubmenuFixture f;
    f.M.Popup(100, 100, &f.Host);
    f.Hover(0, 0);
    ASSERT_EQ(f.M.Levels(), 2);
    f.Win(1).KeyDown(plat::vk::Down);
    EXPECT_EQ(f.M.Levels(), 1);
    EXPECT_EQ(f.M.HotIndex(0), 2);
    f.Win(0).KeyDown(plat::vk::Up);
    EXPECT_EQ(f.M.HotIndex(0), 0);
    f.Win(0).KeyDown(plat::vk::Right);
    ASSERT_EQ(f.M.Levels(), 2);
    EXPECT_EQ(f.M.HotIndex(1), 0);
    f.Win(1).KeyDown(plat::vk::Down);
    EXPECT_EQ(f.M.HotIndex(1), 1);
    EXPECT_EQ(f.M.HotIndex(0), 0);
    // The pointer back on the first submenu item: Down goes on from there.
    f.Hover(1, 0);
    f.Win(1).KeyDown(plat::vk::Down);
    EXPECT_EQ(f.M.HotIndex(1), 1);
    EXPECT_EQ(f.M.Levels(), 2);
}

TEST(HtmlPopupMenu, SubmenuStaysOnTheMonitor)
{
    TSubmenuFixture f;
    // Near the right edge: the submenu opens left of its menu.
    f.M.Popup(1920 - 260, 100, &f.Host);
    f.Hover(0, 0);
    ASSERT_EQ(f.M.Levels(), 2);
    const plat::TRect root = f.M.MenuWindow(0)->BoundsRect(), sub = f.M.MenuWindow(1)->BoundsRect();
    EXPECT_EQ(sub.Right, root.Left);
    // Near the bottom of the work area: a submenu longer than the room
    // below its item moves up to end on it (the root just fits).
    TQzPopupMenu m;
    m.Items = { Item(u"a"), Item(u"b"), Item(u"c") };
    for (int i = 0; i < 5; ++i)
        m.Items[2].Items.push_back(Item(u"sub " + plat::IntToStr(i)));
    m.Popup(100, 100, &f.Host);
    const int h = m.MenuWindow()->BoundsRect().Height();
    m.Popup(100, 1040 - h, &f.Host);
    EXPECT_EQ(m.MenuWindow()->BoundsRect().Bottom, 1040);
    const plat::TRect r = m.ItemRect(2);
    static_cast<plat::THeadlessWindow&>(*m.MenuWindow()).MouseMove({}, r.Left + 3, r.Top + 3);
    ASSERT_EQ(m.Levels(), 2);
    EXPECT_EQ(m.MenuWindow(1)->BoundsRect().Bottom, 1040);
    EXPECT_LT(m.MenuWindow(1)->BoundsRect().Top, 1040 - h + r.Top);
}
