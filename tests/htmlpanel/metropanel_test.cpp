// The tile panel: the tile markup and the page (goldens), the default
// colours, clicks on tiles and the close button, and a drag that reorders
// the tiles and the items while every tile slides to its new place under
// the page's left/top transitions, stepped by the animation thread on a
// fake clock.

#include <optional>

#include "htmlcss/style/elementstyle.h"
#include "htmldraw/document/docanimationthread.h"
#include "htmlpanel/htmlpanel.h"
#include "paneltest.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/threads/clock.h"
#include "platform/threads/mainthread.h"
#include "qztables/tablesunit.h"

using namespace qz;

namespace {

// A colour of 0 leaves the choice to the list, which picks a default from the image index when the
// tile is added. The default texts are short enough to keep the tile at its single width.
std::unique_ptr<TQzMetroItem> Tile(const plat::String& Id, const plat::String& Caption = u"Caption", int Image = -1,
    uint32_t Color = 0, const plat::String& Description = u"desc")
{
    return std::make_unique<TQzMetroItem>(Id, Caption, Description, u"i", Image, Color, u"");
}

} // namespace

TEST(HtmlMetroPanel, TileMarkupAndPageAreTheGoldenOnes)
{
    TQzMetroItem t(u"t1", u"Mail", u"3 new", u"12", 4, 0x1BA1E2, u"<span>x</span>");
    // The colour is written as six hex digits with e0 after them, and the image index becomes the
    // src, so 4 gives "4".
    EXPECT_EQ(t.AsHTML(180, 120),
        u"<a id=\"t1\" href=\"1\" class=\"panel\" style=\"background-color: #1BA1E2e0; width: 180px; height: 120px;\">"
        u"<div class=\"info\">12</div><table style=\"width: 100%\"><tr><td style=\"vertical-align: top\">"
        u"<img src=\"4\"/></td><td><div class=\"paneltitle\">Mail</div><div class=\"desc\">3 new</div></td></tr>"
        u"</table><span>x</span></a>");
    // Wide for a caption of 21 characters or a description of 51; no
    // image without an index; at least six digits of colour.
    struct TCase {
        size_t Caption, Description;
        // The width expected when AsHTML is asked for 180: a long text doubles it to 360.
        int Width;
    };
    for (const TCase c : { TCase { 20, 50, 180 }, TCase { 21, 0, 360 }, TCase { 0, 51, 360 } }) {
        TQzMetroItem w(u"w", plat::String(c.Caption, u'c'), plat::String(c.Description, u'd'), u"", -1, 0xFF, u"");
        const plat::String s = w.AsHTML(180, 90);
        // One search covers the colour's padding and both sizes: 0xFF must come out as 0000FF,
        // directly followed by e0, the chosen width and the height as passed.
        EXPECT_NE(s.find(u"#0000FFe0; width: " + plat::IntToStr(c.Width) + u"px; height: 90px;"), plat::String::npos);
        EXPECT_EQ(s.find(u"<img"), plat::String::npos);
    }
    TQzMetroPanel p;
    p.SetCaption(u"Start");
    p.Items.AddItem(Tile(u"a", u"A", -1, 0x123456, u"d"));
    // The item's own markup is pinned above, so it is reused here and this check is about the page
    // around it. The tile has to be rendered at 180 by 120, the size the panel uses when none is
    // set.
    EXPECT_EQ(p.RenderHTML(), u"<body width=\"100%\"><div class=\"main\"><div class=\"title\">Start</div>"
                              + p.Items.GetItem(0)->AsHTML(180, 120) + u"</div></body>");
    p.CloseButtonIndex = 3;
    EXPECT_TRUE(p.RenderHTML().starts_with(u"<body width=\"100%\"><div class=\"main\"><div style=\"float:right; width: "
                                           u"70px\"><a id=\"close\"><img src=\"3\"/></a></div><div class=\"title\">Start"));
    EXPECT_TRUE(p.Styles().Text().starts_with(u" body {background-color: #333; font-family: Segoe UI Light; }"));
}

TEST(HtmlMetroPanel, DefaultColoursByImageIndexMod11)
{
    struct TCase {
        int Image;
        uint32_t Color;
    };
    TQzMetroList l;
    // 13 leaves 2 and 11 leaves 0, so 11 repeats the colour of 0. A negative index is not wrapped
    // around: -5 gets the colour of 0 as well.
    for (const TCase c : { TCase { 0, 0xA4A400 }, TCase { 13, 0x1BA1E2 }, TCase { -5, 0xA4A400 }, TCase { 10, 0xB81B6C },
             TCase { 11, 0xA4A400 }, TCase { 7, 0x7FC800 } })
        EXPECT_EQ(l.AddItem(Tile(u"x", u"", c.Image))->Color, c.Color) << c.Image;
    // A chosen colour stays; FindItem matches the id exactly.
    EXPECT_EQ(l.AddItem(Tile(u"Own", u"", 2, 0x010203))->Color, 0x010203u);
    // The loop added six tiles, at 0 to 5, so this one is at 6. Those six share the id "x", which
    // the list accepts.
    EXPECT_EQ(l.FindItem(u"Own"), l.GetItem(6));
    EXPECT_EQ(l.FindItem(u"own"), nullptr);
}

namespace {

// A panel with four tiles, A to D, on a headless host, with its own animation thread running on a
// fake clock. The order of the members matters: the clock override is in force before the
// constructor's body starts the thread, and it is still there when the destructor's body stops it.
struct TMetroFixture {
    std::shared_ptr<plat::TFakeClock> Clock = std::make_shared<plat::TFakeClock>();
    plat::TClockOverride UseClock { Clock };
    plat::THeadlessHost Host;
    std::unique_ptr<TAnimationThread> Thread;
    std::optional<TAnimationThreadOverride> UseThread;
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<TQzMetroPanel> Panel;

    TMetroFixture()
    {
        QzHtmlPanelEnsureStarted();
        QzTablesEnsureStarted();
        Thread = std::make_unique<TAnimationThread>();
        // Time may be advanced only once the thread is waiting on the clock; an earlier step could
        // pass before the thread had begun to wait.
        EXPECT_TRUE(Clock->WaitForWaiters(1));
        UseThread.emplace(Thread.get());
        Form = Host.CreateWindow(nullptr, 1000, 500);
        Panel = std::make_unique<TQzMetroPanel>(&Host);
        Panel->SetBounds(1000, 500);
        Panel->SetCaption(u"Tiles");
        for (const char16_t* id : { u"A", u"B", u"C", u"D" })
            Panel->Items.AddItem(Tile(id));
        Panel->SetParent(Form.get());
        Panel->Render();
        Host.ProcessMessages();
    }
    // The panel goes first, while the thread it may be subscribed to still exists, then the
    // override that points to the thread, then the thread itself. The last pump runs what the
    // thread had still queued for the main thread, while the host and the clock are alive.
    ~TMetroFixture()
    {
        Panel.reset();
        UseThread.reset();
        Thread.reset();
        plat::PumpMainThread();
    }
    // One step of the animation. The order is needed: advance the time, wait until the thread is
    // back at the clock, run what it queued for the main thread, then let the window handle its
    // messages. Checks made without the wait could see the state before the step.
    void Tick(int Ms)
    {
        Clock->Advance(Ms);
        EXPECT_TRUE(Clock->WaitForWaiters(1));
        plat::PumpMainThread();
        Host.ProcessMessages();
    }
    plat::THeadlessWindow& Win() { return static_cast<plat::THeadlessWindow&>(*Panel->Window()); }
    // Walks the document in tree order and returns the first element with the id. A missing one
    // throws, so callers need no null check.
    TElement& ById(const plat::String& Id)
    {
        for (TQzNode* n = Panel->Doc()->NextNode(); n; n = n->NextNode())
            if (auto* e = dynamic_cast<TElement*>(n); e && e->GetAttribute(u"id") == Id)
                return *e;
        throw std::runtime_error("no element");
    }
    // The tile's middle in the window's pixels.
    plat::TPoint Middle(const plat::String& Id)
    {
        const plat::TRectF r = ById(Id).GetBoundingClientRect();
        return plat::TPoint(int(r.Left + r.Width() / 2), int(r.Top + r.Height() / 2));
    }
    // The order in the item list. TreeOrder reads the same from the document, and a reorder has to
    // change both alike.
    std::string Order()
    {
        std::string s;
        for (int i = 0; i < Panel->Items.Count(); ++i)
            s += plat::StringToUTF8(Panel->Items.GetItem(i)->Id);
        return s;
    }
    std::string TreeOrder()
    {
        std::string s;
        // The tiles are siblings, so the parent of A serves wherever A has moved. The title is a
        // child of it too and is skipped by its tag.
        TElement* main = ElementCast(ById(u"A").Parent());
        for (int i = 0; i < main->Count(); ++i)
            if (TElement* e = ElementCast(main->GetNode(i)); e && e->Tag() == u"a")
                s += plat::StringToUTF8(e->GetAttribute(u"id"));
        return s;
    }
    // Hovers over the start, presses, moves halfway and then to the end with the button held, and
    // releases there. Positions must be taken beforehand, since a drop can move the tiles.
    void Drag(plat::TPoint From, plat::TPoint To)
    {
        Win().MouseMove({}, From.X, From.Y);
        Win().MouseDown(plat::mbLeft, { plat::ssLeft }, From.X, From.Y);
        Win().MouseMove({ plat::ssLeft }, (From.X + To.X) / 2, (From.Y + To.Y) / 2);
        Win().MouseMove({ plat::ssLeft }, To.X, To.Y);
        Win().MouseUp(plat::mbLeft, {}, To.X, To.Y);
    }
};

} // namespace

TEST(HtmlMetroPanel, ClicksOnTilesAndTheCloseButton)
{
    TMetroFixture f;
    f.Panel->CloseButtonIndex = 0;
    // Whatever the index, the picture is a 16 by 16 green PNG, which gives the close link
    // something with a size to click on.
    f.Panel->Images = [](int) {
        plat::TBitmap32 b(16, 16);
        b.Fill(0xFF00FF00);
        const std::string s = plat::EncodePNG(b);
        return TQzBytes(s.begin(), s.end());
    };
    // The fixture has already rendered the page without a close button, so it is rendered again
    // with the new settings.
    f.Panel->Render();
    f.Host.ProcessMessages();
    std::vector<plat::String> clicked;
    int closes = 0;
    // The sender is the item here, but the panel itself for the close event below.
    f.Panel->OnItemClick = [&](plat::TObject* s) { clicked.push_back(static_cast<TQzMetroItem*>(s)->Id); };
    f.Panel->OnCloseClick = [&](plat::TObject* s) {
        EXPECT_EQ(s, f.Panel.get());
        ++closes;
    };
    const plat::TPoint c = f.Middle(u"C");
    f.Win().Click(c.X, c.Y);
    EXPECT_EQ(clicked, std::vector<plat::String> { u"C" });
    // No address is opened for a tile's link, and no refusal shown.
    EXPECT_TRUE(f.Host.MessagesShown.empty());
    EXPECT_TRUE(f.Host.OpenedURIs.empty());
    const plat::TPoint x = f.Middle(u"close");
    f.Win().Click(x.X, x.Y);
    EXPECT_EQ(closes, 1);
    // The close link is an anchor with an id, like the tiles, yet its click must not be reported
    // as an item's.
    EXPECT_EQ(clicked.size(), 1u);
    // A click reported on an element whose id names no item: no item event.
    f.Panel->DoElementClick(&f.ById(u"close"));
    EXPECT_EQ(clicked.size(), 1u);
}

TEST(HtmlMetroPanel, DragReordersAndSlidesTheTiles)
{
    TMetroFixture f;
    std::vector<std::tuple<std::string, int, int>> moves;
    f.Panel->OnItemMoved = [&](TQzMetroPanel* s, TQzMetroItem* it, int o, int n) {
        EXPECT_EQ(s, f.Panel.get());
        moves.emplace_back(plat::StringToUTF8(it->Id), o, n);
    };
    const plat::TPoint a = f.Middle(u"A"), c = f.Middle(u"C");
    // Taken before the drag, as the place from which B's slide has to start.
    const float bLeft = f.ById(u"B").GetBoundingClientRect().Left;
    // A onto the left half of C.
    const int w = int(f.ById(u"C").GetBoundingClientRect().Width());
    // A quarter of the width left of C's middle is still on C, so A goes in before it: with a
    // width of 180 that is 45 pixels.
    f.Drag(a, { c.X - w / 4, c.Y });
    EXPECT_EQ(f.Order(), "BACD");
    EXPECT_EQ(f.TreeOrder(), "BACD");
    ASSERT_EQ(moves.size(), 1u);
    // The new index counts the list without the dragged tile: once A is out, C is at 1, and A
    // takes that place.
    EXPECT_EQ(moves[0], std::make_tuple(std::string("A"), 0, 1));
    // B starts where it was and slides left under the transitions.
    TElement& b = f.ById(u"B");
    ASSERT_FALSE(f.Panel->Doc()->Animations.empty());
    // Only 10 ms into the slide, B has hardly left its old place; the tolerance of 20 pixels
    // allows for that first bit of movement.
    f.Tick(10);
    const float start = b.GetBoundingClientRect().Left;
    EXPECT_NEAR(start, bLeft, 20);
    f.Tick(400);
    const float mid = b.GetBoundingClientRect().Left;
    EXPECT_LT(mid, start - 10);
    // Another second in steps of 100 ms, enough for the transitions to end. The check after it
    // shows that B was still on its way at 410 ms.
    for (int i = 0; i < 10; ++i)
        f.Tick(100);
    EXPECT_LT(b.GetBoundingClientRect().Left, mid - 10);
    // The finished slide leaves nothing behind: no running animation, no drag offset and no drag
    // mark on the tile that made room.
    EXPECT_TRUE(f.Panel->Doc()->Animations.empty());
    EXPECT_EQ(f.Panel->Doc()->DragX, 0);
    EXPECT_FALSE(b.Flags.Contains(efDragMoved));
}

TEST(HtmlMetroPanel, DropOnItselfOrOnNoTileMovesNothing)
{
    TMetroFixture f;
    int moves = 0;
    f.Panel->OnItemMoved = [&](TQzMetroPanel*, TQzMetroItem*, int, int) { ++moves; };
    const plat::TPoint b = f.Middle(u"B");
    // An offset of 15 and 5 pixels from the middle keeps the pointer on B, so this drop is on the
    // dragged tile itself.
    f.Drag(b, { b.X + 15, b.Y + 5 });
    EXPECT_EQ(f.Order(), "ABCD");
    EXPECT_EQ(f.TreeOrder(), "ABCD");
    // Dropped far up on the title's line: it counts as the first line of
    // tiles, so the drop lands on a tile again.
    f.Drag(b, { b.X, 5 });
    // Counted over both drags. The second keeps B's x, so the tile it lands on is B again.
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(f.Order(), "ABCD");
    // A drag that moves nothing must also clear its state.
    EXPECT_EQ(f.Panel->Doc()->DragX, 0);
    EXPECT_EQ(f.Panel->Doc()->DragElement, nullptr);
}
