// The small HTML controls: the image resolvers of the control-document
// pattern, the label, and the balloon hint.

#include "htmldraw/document/docselection.h"
#include "htmlpanel/htmlpanel.h"
#include "paneltest.h"
#include "qzcanvasdx/bitmapdx.h"

using namespace qz;
using namespace qz::test;

namespace {

struct TControlFixture {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 600, 400);
    TControlFixture() { QzHtmlPanelEnsureStarted(); }
};

plat::THeadlessWindow& Win(TQzControl& C) { return static_cast<plat::THeadlessWindow&>(*C.Window()); }

// How many pixels of B differ from the colour C.
int NotColor(const plat::TBitmap32& B, uint32_t C)
{
    int n = 0;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            n += B.Pixel(x, y) != C;
    return n;
}

} // namespace

TEST(ControlImages, ResolverVariants)
{
    std::vector<plat::String> read;
    TQzImageResolverContext c;
    c.ImageList = [](int i) { return TQzBytes { uint8_t(i) }; };
    c.Component = [](const plat::String& n, int i) {
        return TQzBytes { uint8_t(n.size()), uint8_t(i + 1) };
    };
    c.Glyph = [] { return TQzBytes { 0xEE }; };
    c.ProgramFolder = u"/prog/";
    c.ReadFile = [&](const plat::String& f) {
        read.push_back(f);
        return TQzBytes { 0xF1 };
    };
    struct TCase {
        TQzImageResolver V;
        const char16_t* Url;
        TQzBytes Want;
        const char16_t* File; // the name read, if any
    };
    const TQzBytes none, file { 0xF1 };
    const TCase cases[] = {
        { irLabel, u"3", file, u"/prog/3" }, // no image list for the label
        { irListBox, u"3", { 3 }, nullptr },
        { irSpeedButton, u"GLYPH", { 0xEE }, nullptr },
        { irListBox, u"glyph", file, u"/prog/glyph" },
        { irLabel, u"http://x/a.png", none, nullptr },
        { irSpeedButton, u"http://x/a.png", file, u"http://x/a.png" },
        { irLabel, u"https://x/a.png", none, nullptr }, // left to the document
        { irComboBox, u"https://x/a.png", file, u"https://x/a.png" },
        { irLabel, u"/form/ImageList1/3", { 10, 4 }, nullptr },
        { irLabel, u"/form/Image1", { 6, 0 }, nullptr },
        { irListBox, u"/form/Image1", { 6, 0 }, nullptr },
        { irComboBox, u"/form/Image1", file, u"/prog//form/Image1" },
        { irLabel, u"file:///a.png", file, u"/prog/a.png" },
        { irLabel, u"..\\pics\\a.png", file, u"/prog/pics\\a.png" },
        { irListBox, u"file:c:/a.png", file, u"c:/a.png" },
        { irListBox, u"//server/a.png", file, u"/prog///server/a.png" },
        { irPopupMenu, u"//server/a.png", file, u"//server/a.png" }, // UNC kept
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(plat::StringToUTF8(t.Url));
        read.clear();
        EXPECT_EQ(ResolveControlImage(t.V, t.Url, c), t.Want);
        if (t.File) {
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0], t.File);
        } else
            EXPECT_TRUE(read.empty());
    }
    c.Component = [](const plat::String&, int) -> TQzBytes { throw std::runtime_error("broken"); };
    EXPECT_TRUE(ResolveControlImage(irLabel, u"/form/X", c).empty());
}

TEST(HtmlLabel, AutoSizeFollowsTheContent)
{
    TControlFixture f;
    TQzLabel l(&f.Host);
    l.SetBounds(10, 10, 50, 20);
    l.SetParent(f.Form.get());
    l.SetCaption(u"<b>a much longer first line</b><br>short");
    const int wide = l.Width(), twoLines = l.Height();
    EXPECT_GT(wide, 100); // grown to the widest line, not wrapped at 50
    l.SetCaption(u"<b>a much longer first line</b>");
    EXPECT_EQ(l.Width(), wide);
    EXPECT_LT(l.Height(), twoLines);
    // With word wrap only the height follows.
    l.SetSize(60, 20);
    l.SetWordWrap(true);
    EXPECT_EQ(l.Width(), 60);
    EXPECT_GT(l.Height(), twoLines);
    // An empty caption measures as a blank and draws nothing.
    l.SetWordWrap(false);
    l.SetCaption(u" ");
    const plat::TPoint blank(l.Width(), l.Height());
    l.SetCaption(u"");
    EXPECT_EQ(plat::TPoint(l.Width(), l.Height()), blank);
    l.Repaint();
    EXPECT_EQ(NotColor(l.Pixels(), l.Color()), 0);
    l.SetCaption(u"<span style='color:red'>ink</span>");
    l.Repaint();
    EXPECT_GT(NotColor(l.Pixels(), l.Color()), 0);
}

TEST(HtmlLabel, LinksAndRebuildAfterTheClick)
{
    TControlFixture f;
    TQzLabel l(&f.Host);
    l.SetParent(f.Form.get());
    l.SetCaption(u"<a href='x' style='display:block;height:20px'>link</a><p style='margin:0;height:20px'>text</p>");
    l.Repaint();
    std::vector<plat::String> clicked;
    TQzDocument* during = nullptr;
    l.OnUrlClick = [&](TElement* e) {
        clicked.push_back(e->GetAttribute(u"href"));
        during = l.Doc();
        l.SetCaption(u"<p>changed</p>"); // inside the event: no rebuild yet
        EXPECT_EQ(l.Doc(), during);
        EXPECT_EQ(l.Doc()->Body()->InnerText(), u"link\r\ntext");
    };
    Win(l).Click(5, 30); // the paragraph: not reported
    EXPECT_TRUE(clicked.empty());
    Win(l).Click(5, 5);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], u"x");
    // Rebuilt when the event returned (the new document may take the old
    // one's address, so its text shows it).
    EXPECT_EQ(l.Doc()->Body()->InnerText(), u"changed");
}

TEST(HtmlLabel, TitleHintsThroughTheBalloon)
{
    TControlFixture f;
    TQzLabel l(&f.Host);
    l.SetParent(f.Form.get());
    l.SetCaption(u"<span title='<b>bold</b> hint' style='display:inline-block;width:60px;height:20px'>x</span>");
    l.Repaint();
    Win(l).MouseMove({}, 5, 5);
    EXPECT_TRUE(l.TitleHint().ShowingHint());
    EXPECT_EQ(l.TitleHint().Description, u"<b>bold</b> hint");
    Win(l).MouseLeave();
    EXPECT_FALSE(l.TitleHint().ShowingHint());
    // Not while the left button is held.
    Win(l).MouseDown(plat::mbLeft, { plat::ssLeft }, 100, 5);
    Win(l).MouseMove({ plat::ssLeft }, 5, 5);
    EXPECT_FALSE(l.TitleHint().ShowingHint());
}

TEST(HtmlLabel, FontsAndDPI)
{
    EXPECT_TRUE(IsTrueTypeFont(u"DejaVu Sans"));
    EXPECT_FALSE(IsTrueTypeFont(u""));
    TControlFixture f;
    TQzLabel l(&f.Host);
    l.SetParent(f.Form.get());
    l.SetFont(u"DejaVu Sans", 12, 0xFF000000);
    l.SetCaption(u"<p style='margin:0'>size</p>");
    EXPECT_EQ(l.Doc()->DefaultFontName, u"DejaVu Sans");
    EXPECT_FLOAT_EQ(l.Doc()->DefaultFontSize, 16); // 12 pt at 96 dpi
    const int h96 = l.Height();
    l.SetDPI(192);
    EXPECT_EQ(l.Doc()->DPI(), 192);
    EXPECT_FLOAT_EQ(l.Doc()->Surface->ScaleFactor(), 2);
    EXPECT_NEAR(l.Height(), 2 * h96, 2);
}

TEST(BalloonHint, SizesAndReuse)
{
    TControlFixture f;
    TQzBalloonHint h(&f.Host);
    h.Description = u"<b>hint</b>";
    h.PrepareDocument();
    TQzDocument* first = h.Doc();
    h.PrepareDocument();
    EXPECT_EQ(h.Doc(), first); // the same description reuses the document
    const plat::TPoint balloon = h.HintSize();
    h.Style = bhsStandard;
    const plat::TPoint standard = h.HintSize();
    EXPECT_EQ(balloon.Y, standard.Y + 10);
    EXPECT_EQ(balloon.X, standard.X);
    // An image list with index -1 reserves nothing; an index reserves the
    // image and 4 px.
    h.Images = [](int) { return TQzBytes(); };
    EXPECT_EQ(h.HintSize(), standard);
    h.ImageIndex = 0;
    EXPECT_EQ(h.HintSize().X, standard.X + h.ImageWidth + 4);
    h.Description = u"other";
    h.PrepareDocument();
    EXPECT_NE(h.Doc()->Body()->InnerText(), u"hint");
}

TEST(BalloonHint, StemAndKeyColour)
{
    TControlFixture f;
    TQzBalloonHint h(&f.Host);
    h.Description = u"x";
    const plat::TPoint s = h.HintSize();
    TQzBitmapDX b(s.X, s.Y, true);
    // The stem: the shape in the middle of the 10-px strip, the key colour
    // beside it.
    const auto stemAt = [&](bool Top) {
        const int y = Top ? 5 : s.Y - 5;
        return b.Pixels().Pixel(s.X / 2, y) != QzBalloonKeyColor && b.Pixels().Pixel(2, y) == QzBalloonKeyColor;
    };
    h.PaintHint(b, true);
    EXPECT_EQ(b.Pixels().Pixel(0, 0), QzBalloonKeyColor); // around the shape
    EXPECT_TRUE(stemAt(true));
    EXPECT_FALSE(stemAt(false));
    h.PaintHint(b, false);
    EXPECT_FALSE(stemAt(true));
    EXPECT_TRUE(stemAt(false));
    h.AlwaysBottom = true; // the stem stays on top when the hint pops above
    h.PaintHint(b, false);
    EXPECT_TRUE(stemAt(true));
}

TEST(BalloonHint, ShowsBelowOrAbove)
{
    TControlFixture f;
    TQzBalloonHint h(&f.Host);
    h.Description = u"hint";
    h.ShowHint({ 100, 100 });
    ASSERT_TRUE(h.ShowingHint());
    EXPECT_TRUE(h.PopsBelow());
    EXPECT_EQ(h.HintWindow()->BoundsRect().Top, 120);
    h.ShowHint({ 100, 1035 }); // the work area ends at 1040
    EXPECT_FALSE(h.PopsBelow());
    EXPECT_LT(h.HintWindow()->BoundsRect().Bottom, 1036);
    h.HideHint();
    EXPECT_FALSE(h.ShowingHint());
}
