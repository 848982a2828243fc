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
