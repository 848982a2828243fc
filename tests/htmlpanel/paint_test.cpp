// Painting, scrolling and zooming on the headless host.

#include <algorithm>

#include "htmldraw/forms/widgets.h"
#include "paneltest.h"
#include "platform/threads/clock.h"
#include "qzcanvasdx/qzcanvasdx.h"
#include "qzclasses/classesunit.h"

using namespace qz;
using namespace qz::test;

namespace {

// The document painted whole into a bitmap at the panel's offsets.
plat::TBitmap32 Reference(TQzPanel& P)
{
    TQzDocument& d = *P.Doc();
    const int w = P.ClientWidth(), h = P.ClientHeight();
    TQzBitmapDX b(w, h, true);
    const float sf = d.Surface->ScaleFactor();
    d.Draw(&b, plat::TRect(0, 0, w, h), plat::TRect(0, 0, w, h), -float(P.OffsetX) / sf, -float(P.OffsetY) / sf, 0);
    plat::TBitmap32 r;
    r.SetSize(w, h);
    r.CopyRect(b.Pixels(), 0, 0, w, h, 0, 0);
    return r;
}

// Html eight times over, so that the moves of a test meet it at each edge.
plat::String Repeated(const plat::String& Html)
{
    plat::String s;
    for (int i = 0; i < 8; ++i)
        s += Html;
    return s;
}

} // namespace

TEST(PanelPaint, TheWindowShowsTheDocumentAtItsOffset)
{
    TPanelFixture f;
    f.Show(TallPage());
    plat::TBitmap32 shown;
    shown.SetSize(f.Panel->ClientWidth(), f.Panel->ClientHeight());
    shown.CopyRect(f.Pixels(), 0, 0, shown.Width(), shown.Height(), 0, 0);
    EXPECT_EQ(DifferentPixels(shown, Reference(*f.Panel)), 0);
    EXPECT_EQ(f.Pixels().Pixel(250, 5), 0xFFFFCC00u);
}

TEST(PanelPaint, ScrollingByDAndRepaintingTheStripEqualsAFullRepaint)
{
    // Moves down and up, small and nearly a page, one after another, on a
    // plain page and on pages with fixed boxes, whose old pixels must not
    // stay behind anywhere they painted. Fixed boxes repaint where they
    // are and where the scroll carried their pixels; only what cannot be
    // bounded (a background fixed to the view, a transform) repaints all.
    const plat::String box = u"position:fixed;top:30px;left:40px;width:100px;height:50px;background:#c00;";
    struct TCase {
        const char* Name;
        plat::String Extra;
        bool Partial;
    } cases[] = {
        { "plain", u"", true },
        { "shadow", u"<div style='" + box + u"box-shadow:3px 6px 5px #060'>fixed</div>", true },
        { "outline", u"<div style='" + box + u"outline:3px solid #00f;outline-offset:4px'>o</div>", true },
        { "overflowing child",
            u"<div style='" + box + u"'><div style='width:30px;height:150px;margin-left:90px;background:#0a0'></div></div>",
            true },
        { "nested fixed",
            u"<div style='" + box + u"'><div style='position:fixed;top:120px;left:200px;width:40px;height:30px;"
                                    u"background:#909;box-shadow:0 0 4px #000'></div></div>",
            true },
        { "at the bottom edge",
            u"<div style='position:fixed;bottom:0;right:0;width:150px;height:40px;background:#339;"
            u"box-shadow:0 -3px 4px #000'>corner</div>",
            true },
        { "scrolling sidebar",
            u"<div style='position:fixed;top:0;bottom:0;left:0;width:80px;overflow:auto;background:#eee'>"
                + TallPage(40) + u"</div>",
            true },
        // Boxes in the flow whose painting reaches beyond their line: the
        // strip paints them where they reach into it, however far their
        // box lies outside.
        { "blurred shadows", Repeated(u"<div style='margin:60px 30px;height:4px;background:#fff;"
                                      u"box-shadow:2px 3px 16px #030'></div>"),
            true },
        // Its box lies more than one blur length above the first strip,
        // its shadow reaches into it.
        { "blur beyond one length", u"<div style='height:174px'></div><div style='height:4px;background:#fff;"
                                    u"box-shadow:0 0 20px #000'></div>",
            true },
        { "text shadows", Repeated(u"<p style='text-shadow:2px 2px 6px #a00;font-size:20px'>shadowed</p>"), true },
        // Painting that reaches past the box's own rectangle: an outline
        // moved out by its offset, an inline box's vertical padding (its
        // background covers it, the line does not), a text shadow far
        // below its text and one of an inline box's text.
        { "outline offsets", Repeated(u"<div style='margin:40px 30px;height:10px;outline:2px dashed #00f;"
                                      u"outline-offset:12px'></div>"),
            true },
        { "padded inline boxes", Repeated(u"<p style='margin:0 0 40px'>a <span style='padding:24px 4px;"
                                          u"background:#c0c'>pad</span> b</p>"),
            true },
        { "padded inline boxes in one flow",
            u"<div>" + Repeated(u"a <span style='padding:12px 4px;background:#c0c'>pad</span> b<br><br>") + u"</div>",
            true },
        { "far text shadows", Repeated(u"<p style='text-shadow:3px 24px 4px #a00;margin:30px 0'>far below</p>"), true },
        { "inline text shadows",
            Repeated(u"<p>a <b style='text-shadow:-4px 12px 5px #06c;background:#ffd;padding:3px 0'>bold</b> b</p>"),
            true },
        { "relative offsets", Repeated(u"<div style='position:relative;top:45px;left:10px;height:12px;background:#0a0'>"
                                       u"r</div><p>text</p>"),
            true },
        { "overflowing content", Repeated(u"<div style='height:5px'><div style='height:70px;width:50px;background:#c60'>"
                                          u"</div></div><div style='height:30px'></div>"),
            true },
        { "positioned boxes",
            Repeated(u"<div style='position:relative;height:30px'><div style='position:absolute;top:40px;left:60px;"
                     u"width:40px;height:25px;background:#609;z-index:2'></div>z</div>"),
            true },
        { "tables", Repeated(u"<table style='border-collapse:collapse'><tr><td style='border:2px solid #333;"
                             u"background:#eef'>cell</td><td style='box-shadow:0 4px 8px #000'>two</td></tr></table>"),
            true },
        { "inline blocks", Repeated(u"<p>a <span style='display:inline-block;width:40px;height:30px;background:#399;"
                                    u"vertical-align:top'></span> b</p>"),
            true },
        { "transformed", u"<div style='" + box + u"transform:rotate(20deg)'>turned</div>", false },
        { "fixed background",
            u"<div style='height:300px;background-attachment:fixed;background-image:url(data:image/png;base64,"
            u"iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAYAAACp8Z5+AAAAGUlEQVR4nGNgYGj4/x+IEfR/IAOI4TRBFQDsnCfhX9iObQAAAABJRU5ErkJggg==)'>"
            u"</div>",
            false },
    };
    const int moves[] = { 7, 33, -12, 150, -1, 60, 1, 1 };
    for (const TCase& c : cases) {
        TPanelFixture a, b;
        a.Show(c.Extra + TallPage());
        b.Show(c.Extra + TallPage());
        int y = 0;
        for (int d : moves) {
            a.Win().PaintLog.clear();
            a.Panel->ScrollY(d);
            y += d;
            a.Host.ProcessMessages();
            ASSERT_EQ(a.Win().PaintLog.size(), 1u);
            const std::vector<plat::TRect>& painted = a.Win().PaintLog[0];
            if (std::string(c.Name) == "plain") {
                ASSERT_EQ(painted.size(), 1u);
                EXPECT_EQ(painted[0].Height(), std::abs(d)) << d;
            }
            const int w = a.Panel->ClientWidth(), h = a.Panel->ClientHeight();
            std::vector<bool> covered(size_t(w * h));
            for (const plat::TRect& r : painted)
                for (int py = std::max(r.Top, 0); py < std::min(r.Bottom, h); ++py)
                    for (int px = std::max(r.Left, 0); px < std::min(r.Right, w); ++px)
                        covered[size_t(py * w + px)] = true;
            EXPECT_EQ(std::count(covered.begin(), covered.end(), true) < w * h, c.Partial) << c.Name << ", " << d;
            b.Panel->OffsetY = y;
            b.Panel->Repaint();
            b.Host.ProcessMessages();
            ASSERT_EQ(a.Panel->OffsetY, y);
            EXPECT_EQ(DifferentPixels(a.Pixels(), b.Pixels()), 0) << "after " << d << ", " << c.Name;
        }
    }
}

TEST(PanelPaint, ScrollingKeepsTheFixedBoxesExtentsWhileTheyCannotHaveMoved)
{
    // Scrolls reuse the extents found at the first; a box scrolled inside
    // the sidebar, and an edit that moves the header right before a
    // scroll (no paint between), must still give a full paint's pixels,
    // and the edit makes the extents found again.
    const plat::String page = u"<div id='side' style='position:fixed;top:0;bottom:0;left:0;width:80px;"
                              u"overflow:auto;background:#eee'><div style='position:absolute;top:150px;left:60px;"
                              u"width:70px;height:20px;background:#c0c'></div>"
        + TallPage(40)
        + u"</div><div id='head' style='position:fixed;top:0;left:100px;width:120px;height:24px;"
          u"background:#03c;box-shadow:0 3px 4px #000'></div>"
        + TallPage();
    TPanelFixture a, b;
    a.Show(page);
    b.Show(page);
    const auto byId = [](TPanelFixture& F, const plat::String& Id) -> TElement& {
        for (TQzNode* n = F.Panel->Doc()->NextNode(); n; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id)
                return *e;
        throw std::runtime_error("no element");
    };
    int y = 0;
    const auto scroll = [&](int D) {
        a.Panel->ScrollY(D);
        y += D;
        a.Host.ProcessMessages();
        b.Panel->OffsetY = y;
        b.Panel->Repaint();
        b.Host.ProcessMessages();
        EXPECT_EQ(DifferentPixels(a.Pixels(), b.Pixels()), 0) << "at " << y;
    };
    for (int d : { 12, 12, -5, 30 })
        scroll(d);
    EXPECT_EQ(a.Panel->FixedExtentWalks(), 1);
    for (TPanelFixture* f : { &a, &b }) {
        byId(*f, u"side").SetScrollTop(120);
        f->Host.ProcessMessages();
    }
    scroll(12);
    scroll(-20);
    const int walks = a.Panel->FixedExtentWalks();
    for (TPanelFixture* f : { &a, &b })
        byId(*f, u"head").SetAttribute(u"style", u"position:fixed;top:90px;left:150px;width:60px;height:30px;"
                                                 u"background:#0a0;outline:3px solid #f00;outline-offset:5px");
    scroll(-7);
    scroll(25);
    scroll(-3);
    EXPECT_GT(a.Panel->FixedExtentWalks(), walks);
}

TEST(PanelPaint, ScrollClampsAndBarRanges)
{
    TPanelFixture f(300, 200);
    f.Panel->SetVerticalScrollBar(qsbAuto);
    f.Show(TallPage(20)); // 400 px
    int scrolled = 0;
    f.Panel->OnScroll = [&](plat::TObject*) { ++scrolled; };
    f.Panel->Scroll(0, 0, true);
    EXPECT_EQ(scrolled, 0);
    f.Panel->ScrollY(1000000);
    EXPECT_EQ(f.Panel->OffsetY, 400 - f.Panel->ClientHeight());
    f.Panel->ScrollY(-5000);
    EXPECT_EQ(f.Panel->OffsetY, 0);
    EXPECT_EQ(scrolled, 2);
    const plat::TScrollInfo si = f.Panel->Window()->GetScrollInfo(true);
    EXPECT_EQ(si.Max, 400);
    EXPECT_EQ(si.Page, 200);
    EXPECT_TRUE(plat::ScrollBarShows(si));

    // A document that fits, or is one pixel taller than the view: the bar
    // hides (range max client height - 1).
    for (int lines : { 5, 10 }) {
        TPanelFixture g(300, 201);
        g.Panel->SetVerticalScrollBar(qsbAuto);
        g.Show(TallPage(lines));
        g.Panel->ScrollY(50);
        EXPECT_EQ(g.Panel->OffsetY, lines == 10 ? 0 : 0) << lines;
        const plat::TScrollInfo s = g.Panel->Window()->GetScrollInfo(true);
        EXPECT_FALSE(plat::ScrollBarShows(s)) << lines << ": max " << s.Max << " page " << s.Page;
    }
}

TEST(PanelPaint, ScrollBarRequests)
{
    TPanelFixture f(300, 200);
    f.Panel->SetVerticalScrollBar(qsbAuto);
    f.Show(TallPage(50)); // 1000 px
    struct TCase {
        plat::TScrollCode Code;
        int Track;
        int Start;
        int Expected; // OffsetY once a smooth scroll has finished
    } cases[] = {
        { plat::sbLineDown, 0, 0, 5 },
        { plat::sbLineUp, 0, 10, 5 },
        { plat::sbLineUp, 0, 0, 0 },
        { plat::sbPageDown, 0, 0, 200 },
        { plat::sbPageDown, 0, 700, 800 },
        { plat::sbPageUp, 0, 150, 0 },
        { plat::sbBottom, 0, 0, 800 },
        { plat::sbThumbTrack, 321, 0, 321 },
        { plat::sbEndScroll, 0, 40, 40 },
    };
    for (const TCase& c : cases) {
        f.Panel->OffsetY = c.Start;
        f.Panel->UpdateScrollBars();
        f.Win().ScrollBarRequest(true, c.Code, c.Track);
        for (int i = 0; i < 40 && f.Panel->InSmoothScroll(); ++i) {
            f.Panel->AnimationTick(10);
            f.Host.ProcessMessages();
        }
        EXPECT_EQ(f.Panel->OffsetY, c.Expected) << int(c.Code) << " from " << c.Start;
    }
}

// The styled vertical bar: the window keeps its place, the panel's hook
// draws it, and presses on its parts scroll.
TEST(PanelPaint, StyledScrollBarPaintsAndScrollsByItsParts)
{
    TPanelFixture f(300, 200);
    f.Panel->SetVerticalScrollBar(qsbAuto);
    f.Show(TallPage(50)); // 1000 px
    plat::THeadlessWindow& w = f.Win();
    ASSERT_TRUE(w.VScrollBarOwnerDrawn());
    EXPECT_EQ(w.VScrollBarRect(), plat::TRect(284, 0, 300, 200));
    const plat::TBitmap32& px = w.VScrollBarPixels;
    ASSERT_EQ(px.Width(), 16);
    ASSERT_EQ(px.Height(), 200);
    TQzScrollingStyleHook& hook = f.Panel->ScrollingStyleHook();
    // The track between two square buttons; the thumb's length is the
    // page's share of the range, at the top.
    EXPECT_EQ(hook.UpButtonRect(), plat::TRect(0, 0, 16, 16));
    EXPECT_EQ(hook.DownButtonRect(), plat::TRect(0, 184, 16, 200));
    const plat::TRect t = hook.ThumbRect();
    EXPECT_EQ(t.Top, 16);
    EXPECT_EQ(t.Height(), 168 * 200 / 1001);
    EXPECT_EQ(px.Pixel(8, t.Top + 5), QzBarThumbColor);
    EXPECT_EQ(px.Pixel(8, 150), QzBarTrackColor);
    int glyph = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            glyph += px.Pixel(x, y) == QzBarGlyphColor;
    EXPECT_GT(glyph, 4);
    // Hover lights the thumb; the panel's event paints over the picture.
    int painted = 0;
    f.Panel->OnVScrollBarPaint = [&painted](TQzScrollingStyleHook&, plat::TBitmap32& P) {
        ++painted;
        P.FillRect(0, 199, 1, 200, 0xFFFF0000);
    };
    w.VScrollBarPointer(plat::bpMove, 8, t.Top + 5);
    EXPECT_EQ(hook.ThumbState(), bstHot);
    EXPECT_EQ(px.Pixel(8, t.Top + 5), QzBarThumbHotColor);
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(px.Pixel(0, 199), 0xFFFF0000u);
    w.VScrollBarPointer(plat::bpLeave, -1, -1);
    EXPECT_EQ(hook.ThumbState(), bstNormal);

    const auto settle = [&f] {
        for (int i = 0; i < 40 && f.Panel->InSmoothScroll(); ++i) {
            f.Panel->AnimationTick(10);
            f.Host.ProcessMessages();
        }
    };
    struct TCase {
        const char* Part;
        int Start, Y, Expected;
    } cases[] = {
        { "down button", 0, 190, 5 },
        { "up button", 10, 5, 5 },
        { "lower track", 0, 150, 200 },
        { "upper track", 400, 40, 200 },
        { "thumb", 0, 30, 0 },
    };
    for (const TCase& c : cases) {
        f.Panel->ScrollY(c.Start - f.Panel->OffsetY);
        f.Panel->UpdateScrollBars();
        w.VScrollBarPointer(plat::bpDown, 8, c.Y);
        w.VScrollBarPointer(plat::bpUp, 8, c.Y);
        settle();
        EXPECT_EQ(f.Panel->OffsetY, c.Expected) << c.Part;
    }
    // The thumb dragged by 67 of the 135 free pixels: about half of the
    // 801 positions; the thumb follows the pointer while dragging.
    w.VScrollBarPointer(plat::bpDown, 8, 30);
    EXPECT_TRUE(hook.Dragging());
    EXPECT_EQ(hook.ThumbState(), bstPressed);
    w.VScrollBarPointer(plat::bpMove, 40, 30 + 67);
    EXPECT_EQ(hook.ThumbRect().Top, 16 + 67);
    EXPECT_NEAR(f.Panel->TargetYOffset(), 801 * 67 / 135, 1);
    w.VScrollBarPointer(plat::bpUp, 40, 30 + 67);
    EXPECT_FALSE(hook.Dragging());
    settle();
    EXPECT_NEAR(f.Panel->OffsetY, 801 * 67 / 135, 1);
    EXPECT_EQ(hook.ThumbRect().Top, 16 + 67);
    // A page that fits: no bar, nothing drawn.
    f.Show(TallPage(5));
    EXPECT_TRUE(w.VScrollBarRect().IsEmpty());
    EXPECT_TRUE(w.VScrollBarPixels.Empty());
}

TEST(PanelPaint, HostedControlsMoveWithTheContent)
{
    QzClassesEnsureStarted();
    TPanelFixture f;
    f.Show(u"<body style='margin:0'><div style='height:100px'></div><input type=text name=a value=hi>" + TallPage(20)
        + u"</body>");
    ASSERT_EQ(f.Win().Controls().size(), 1u);
    plat::IHostControl* c = f.Win().Controls()[0];
    const plat::TRect before = c->Bounds();
    EXPECT_TRUE(c->Visible());
    EXPECT_EQ(c->Text(), u"hi");
    f.Panel->ScrollY(30);
    EXPECT_EQ(c->Bounds().Top, before.Top - 30);
    f.Host.ProcessMessages();
    EXPECT_EQ(c->Bounds().Top, before.Top - 30);
    // A scroll of more than a page repaints everything and still moves it.
    f.Panel->ScrollY(250);
    f.Host.ProcessMessages();
    EXPECT_EQ(c->Bounds().Top, before.Top - 280);
    // What the user types reaches the form's value.
    static_cast<plat::THeadlessControl*>(c)->UserType(u"typed");
    EXPECT_NE(f.Panel->Doc()->FormValues().Text().find(u"a=typed"), plat::String::npos);
}

// The window moves every control with its pixels; one in a fixed box is
// put back after each paint, after a move of a single pixel too, while
// one in the flow keeps the move.
TEST(PanelPaint, ControlsInFixedBoxesStayWhereTheyAre)
{
    QzClassesEnsureStarted();
    TPanelFixture f;
    f.Show(u"<body style='margin:0'><div style='position:fixed;top:20px;left:10px;background:#ddd'>"
           u"<input type=text name=q style='width:80px'></div><div style='height:100px'></div>"
           u"<input type=text name=a style='width:80px'>"
        + TallPage(30) + u"</body>");
    ASSERT_EQ(f.Win().Controls().size(), 2u);
    plat::IHostControl *fixed = f.Win().Controls()[0], *flow = f.Win().Controls()[1];
    const plat::TRect f0 = fixed->Bounds(), a0 = flow->Bounds();
    int y = 0;
    for (int d : { 1, 1, -1, 5, 1, -2 }) {
        f.Panel->ScrollY(d);
        y += d;
        f.Host.ProcessMessages();
        EXPECT_EQ(fixed->Bounds(), f0) << "at " << y;
        EXPECT_EQ(flow->Bounds().Top, a0.Top - y);
    }
}

// A scroll alone updates only the elements that host controls; a zoom
// that keeps the layout, and elements taken out between paints, still
// reach the controls.
TEST(PanelPaint, HostedControlsFollowScrollZoomAndRemoval)
{
    QzClassesEnsureStarted();
    TPanelFixture f;
    f.Show(u"<body style='margin:0'><div style='height:100px'></div><input type=text name=a style='width:80px'>"
        + TallPage(10) + u"<div id=box><div><p>deep <input type=text name=b style='width:60px'></p></div></div>"
        + TallPage(20) + u"</body>");
    ASSERT_EQ(f.Win().Controls().size(), 2u);
    plat::IHostControl *a = f.Win().Controls()[0], *b = f.Win().Controls()[1];
    const plat::TRect a0 = a->Bounds(), b0 = b->Bounds();
    for (int step = 1; step <= 3; ++step) {
        f.Panel->ScrollY(17);
        f.Host.ProcessMessages();
        EXPECT_EQ(a->Bounds().Top, a0.Top - 17 * step);
        EXPECT_EQ(b->Bounds().Top, b0.Top - 17 * step);
    }
    // The controls' places come from the document after each paint, not
    // only from the window's scroll: a move behind the window's back is
    // put right by the next scroll.
    b->SetBounds(plat::TRect(0, 0, b0.Width(), b0.Height()));
    f.Panel->ScrollY(-51);
    f.Host.ProcessMessages();
    EXPECT_EQ(b->Bounds(), b0);
    // Twice the size at the top, where the offsets stay 0 and the layout
    // is kept.
    f.Panel->SetScale(200);
    f.Host.ProcessMessages();
    EXPECT_EQ(f.Panel->OffsetY, 0);
    EXPECT_NEAR(a->Bounds().Width(), 2 * a0.Width(), 2);
    EXPECT_NEAR(a->Bounds().Top, 2 * a0.Top, 2);
    f.Panel->SetScale(100);
    f.Host.ProcessMessages();
    // The deep one's subtree goes; the other still follows the scroll.
    TElement* box = nullptr;
    for (TQzNode* n = f.Panel->Doc()->NextNode(); n && !box; n = n->NextNode())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == u"box")
            box = e;
    ASSERT_NE(box, nullptr);
    box->SetInnerHTML(u"<p>gone</p>");
    f.Panel->ScrollY(20);
    f.Host.ProcessMessages();
    EXPECT_EQ(a->Bounds().Top, a0.Top - 20);
}

TEST(PanelPaint, SmoothScrollEasesOutOver200ms)
{
    auto clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride use(clock);
    TPanelFixture f;
    f.Show(TallPage(60));
    f.Panel->SetTargetPosition(0, 400);
    EXPECT_TRUE(f.Panel->SubscribedtoAnimation());
    std::vector<int> offsets;
    for (int i = 0; i < 30 && f.Panel->InSmoothScroll(); ++i) {
        f.Panel->AnimationTick(20);
        clock->Advance(20);
        f.Host.ProcessMessages();
        offsets.push_back(f.Panel->OffsetY);
    }
    EXPECT_EQ(f.Panel->OffsetY, 400);
    EXPECT_FALSE(f.Panel->SubscribedtoAnimation());
    // Ease-out: the first step goes furthest; at 100 of 200 ms three
    // quarters of the way are done.
    ASSERT_GE(offsets.size(), 5u);
    EXPECT_EQ(offsets[0], 76); // 400 * (1 - 0.9^2)
    EXPECT_EQ(offsets[4], 300);
    EXPECT_LE(offsets.size(), 10u);
}

TEST(PanelPaint, ZoomAndDpi)
{
    TPanelFixture f;
    f.Show(TallPage(30));
    EXPECT_EQ(f.Panel->Scale(), 100);
    f.Panel->SetDPI(144);
    EXPECT_FLOAT_EQ(f.Panel->Doc()->Surface->ScaleFactor(), 1.5f);
    EXPECT_EQ(f.Panel->Scale(), 100);
    f.Panel->SetDPI(96);
    f.Panel->ScrollY(100);
    f.Panel->SetScale(200);
    EXPECT_EQ(f.Panel->OffsetY, 200); // the offset scales with the zoom
    EXPECT_EQ(f.Panel->GetDocumentHeight(), 1200);
    f.Host.ProcessMessages();
    EXPECT_EQ(DifferentPixels(f.Pixels(), Reference(*f.Panel)), 0);
}

TEST(PanelPaint, SmoothZoomRunsOver100msOnTheTicks)
{
    auto clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride use(clock);
    TPanelFixture f;
    f.Show(TallPage(30));
    f.Panel->SetTargetScale(150);
    EXPECT_TRUE(f.Panel->InSmoothZoom());
    std::vector<int> scales;
    for (int i = 0; i < 20 && f.Panel->InSmoothZoom(); ++i) {
        f.Panel->AnimationTick(25);
        clock->Advance(25);
        f.Host.ProcessMessages();
        scales.push_back(f.Panel->Scale());
    }
    EXPECT_EQ(scales, (std::vector<int> { 112, 125, 138, 150 }));
    EXPECT_FALSE(f.Panel->SubscribedtoAnimation());
}

TEST(PanelPaint, AutoHeightFollowsTheContent)
{
    TPanelFixture f(300, 50);
    f.Panel->SetAutoHeight(true);
    f.Show(TallPage(7));
    EXPECT_EQ(f.Panel->Height(), 140);
}

// A long page laid out to the view first: the first paint shows what a
// panel that laid the whole page out shows, and the rest follows it, so
// that the page's length, the bar's range and a scroll to the end are the
// whole page's. Anything that scrolls before then lays out the rest first.
TEST(PanelPaint, ALongPageShownFromTheViewsLayoutIsLaidOutWholeAfterwards)
{
    const plat::String page = TallPage(400); // 8000 px
    TPanelFixture whole, first, early;
    for (TPanelFixture* x : { &whole, &first, &early }) {
        x->Panel->SetVerticalScrollBar(qsbAuto);
        x->Panel->LayOutViewFirst = x != &whole;
    }
    whole.Show(page);
    bool boundedAtFirstPaint = false;
    int shownDifferences = -1;
    first.Panel->AfterPaint = [&](plat::TObject*) {
        if (shownDifferences >= 0)
            return;
        boundedAtFirstPaint = first.Panel->Doc()->LayoutBounded();
        shownDifferences = DifferentPixels(first.Pixels(), whole.Pixels());
    };
    first.Show(page);
    EXPECT_TRUE(boundedAtFirstPaint);
    EXPECT_EQ(shownDifferences, 0);
    // The paint posted the rest of the layout.
    first.Host.ProcessMessages();
    EXPECT_FALSE(first.Panel->Doc()->LayoutBounded());
    EXPECT_EQ(first.Panel->Doc()->LayoutBound, 0);
    EXPECT_EQ(first.Panel->GetDocumentHeight(), whole.Panel->GetDocumentHeight());
    EXPECT_EQ(first.Panel->Window()->GetScrollInfo(true).Max, whole.Panel->Window()->GetScrollInfo(true).Max);

    // Scrolled before it was painted at all: the scroll reaches the end of
    // the whole page.
    early.Panel->HTML().SetText(page);
    early.Panel->SetParent(early.Form.get());
    ASSERT_TRUE(early.Panel->Doc()->LayoutBounded());
    early.Panel->ScrollY(1000000);
    whole.Panel->ScrollY(1000000);
    EXPECT_EQ(early.Panel->OffsetY, whole.Panel->OffsetY);
    EXPECT_EQ(early.Panel->OffsetY, 8000 - early.Panel->ClientHeight());
    early.Host.ProcessMessages();
    whole.Host.ProcessMessages();
    EXPECT_EQ(DifferentPixels(early.Pixels(), whole.Pixels()), 0);

    // A page the view holds whole leaves nothing out: no second layout.
    TPanelFixture shortPage;
    shortPage.Panel->LayOutViewFirst = true;
    shortPage.Show(TallPage(3));
    const uint64_t generation = shortPage.Panel->Doc()->LayoutGeneration;
    shortPage.Host.ProcessMessages();
    EXPECT_EQ(shortPage.Panel->Doc()->LayoutGeneration, generation);
    EXPECT_EQ(shortPage.Panel->Doc()->LayoutBound, 0);
}
