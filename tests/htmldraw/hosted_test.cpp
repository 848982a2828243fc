// Overflow scroll bars placed over their boxes and scrolling them, and the
// details element that opens and closes.

#include "docs.h"

namespace qz::test {
namespace {

// Stands in for a window as the document's host. The bars it hands out are plain objects, so a
// test can read their bounds, range and visibility, or move them, with no window system running.
class THeadlessBarHost : public TQzDocumentHost {
public:
    // Ownership passes to the caller. The element is ignored, since every box gets the same kind
    // of bar and just the direction matters.
    std::unique_ptr<IQzScrollBar> CreateScrollBar(TElement*, bool Vertical) override
    {
        return std::make_unique<TQzHeadlessScrollBar>(Vertical);
    }
};

// Host is declared before Doc, so it is destroyed after it: the document holds a raw pointer to
// the host for its whole life. The repaint handler captures this, so a TBarDoc must stay where it
// was built and not be moved.
struct TBarDoc {
    THeadlessBarHost Host;
    std::unique_ptr<TQzDocument> Doc;
    int Repaints = 0;

    explicit TBarDoc(plat::StringView Html)
    {
        Doc = std::make_unique<TQzDocument>(MeasureClass());
        Doc->ParseStyles(BoxFontCss());
        // Set before the layout below, which asks the host for the bars of scrolling boxes.
        Doc->Control = &Host;
        Doc->Parse(plat::String(Html));
        // Attached after parsing, but the layout that follows may still count, so a test that
        // counts repaints sets the counter to zero first.
        Doc->OnRepaint = [this](plat::TObject*) { ++Repaints; };
        Layout();
    }
    // Sizes come first, then the placing of bars and controls, which depends on the sizes. The 800
    // x 600 viewport is what the expected numbers below assume.
    void Layout()
    {
        Doc->CalcSize(800, 600);
        Doc->UpdateControls();
    }
    // Dereferences without a check: the id must name a box that has overflow data. A test where
    // the box may have none asks OverflowData() itself.
    TOverflowData& Data(const char* Id) { return *ById(*Doc, Id).OverflowData(); }
};

// A 300 x 50 box scrolling content of the given size; Framed puts it at
// (20, 10) with a 2 px border and 3 px padding.
plat::String Box(int ContentWidth, int ContentHeight, bool Framed = false)
{
    // The set size is that of the content box, so the frame comes on top: 300 + 2 * (2 + 3) = 310
    // wide and 50 + 10 = 60 high. With overflow:auto the child's fixed size alone decides which
    // bars show.
    return plat::String(u"<div id=s style='overflow:auto; width:300px; height:50px")
        + (Framed ? u"; margin:10px 0 0 20px; border:2px solid; padding:3px" : u"") + u"'><div style='width:"
        + plat::IntToStr(ContentWidth) + u"px; height:" + plat::IntToStr(ContentHeight) + u"px'></div></div>";
}

// Wider content overflows only past one pixel of slack.
TEST(OverflowBars, ShownOnlyWhereTheContentOverflows)
{
    // The bar is 17 px thick. In the 302 x 40 case the horizontal bar leaves 50 - 17 = 33 px of
    // height, less than 40, so one bar brings on the other. In the 100 x 200 case the vertical bar
    // leaves 283 px of width, enough for 100, and no second bar follows.
    const struct {
        int W, H;
        bool HShown, VShown;
    } cases[] = {
        { 300, 40, false, false },
        { 301, 40, false, false },
        // The horizontal bar's room leaves 40 px overflowing downwards.
        { 302, 40, true, true },
        { 100, 200, false, true },
        { 400, 200, true, true },
    };
    for (const auto& c : cases) {
        TBarDoc d(Box(c.W, c.H));
        TOverflowData& od = d.Data("s");
        // Both bars exist even when neither is needed; whether one shows is a matter of its
        // visibility, not of its presence.
        ASSERT_TRUE(od.HBar && od.VBar);
        EXPECT_EQ(od.HBar->Visible(), c.HShown) << c.W << "x" << c.H;
        EXPECT_EQ(od.VBar->Visible(), c.VShown) << c.W << "x" << c.H;
    }
}

// The border box is 310 x 60 at (20, 10), its padding box 56 high; a
// horizontal bar takes its room out of the set height.
TEST(OverflowBars, SitAtTheRightAndBottomEdgesOfTheBorderBox)
{
    // The right edge is 20 + 310 = 330. Content 100 px wide fits beside the bar, so no horizontal
    // bar shortens it.
    TBarDoc v(Box(100, 200, true));
    EXPECT_EQ(v.Data("s").VBar->BoundsRect(), (plat::TRect { 330 - 17, 10, 330, 10 + 56 }));
    // Content 30 px high still fits in the 33 px the bar leaves, so there is no vertical bar and
    // this one spans the full border box, down to 10 + 60 = 70.
    TBarDoc h(Box(400, 30, true));
    EXPECT_EQ(h.Data("s").HBar->BoundsRect(), (plat::TRect { 20, 70 - 17, 330, 70 }));
    // Both: the horizontal bar stops short of the vertical one.
    TBarDoc both(Box(400, 200, true));
    // The corner where the bars would meet is left to the vertical bar, so the horizontal one ends
    // at 313 instead of 330.
    EXPECT_EQ(both.Data("s").HBar->BoundsRect().Right, 330 - 17);
    EXPECT_TRUE(both.Data("s").VBar->Visible());
}

TEST(OverflowBars, HiddenInPagedDocumentsAndInvisibleBoxes)
{
    TBarDoc d(Box(400, 200));
    TOverflowData& od = d.Data("s");
    // Checked first, so that the hidden bars below can be put down to the paged mode.
    ASSERT_TRUE(od.HBar->Visible() && od.VBar->Visible());
    d.Doc->Paged = true;
    // Places the bars again without a new layout: the mode is looked at when placing, not just
    // when sizes are computed.
    od.Updatepos();
    EXPECT_FALSE(od.HBar->Visible());
    EXPECT_FALSE(od.VBar->Visible());

    // overflow:scroll asks for bars whatever the content, so it is the box's visibility that hides
    // them here.
    TBarDoc hidden(u"<div id=s style='overflow:scroll; height:20px; visibility:hidden'>x</div>");
    EXPECT_FALSE(hidden.Data("s").VBar->Visible());
    EXPECT_FALSE(hidden.Data("s").HBar->Visible());
}

TEST(OverflowBars, MovingABarScrollsRepaintsAndRunsScrollOnce)
{
    TBarDoc d(u"<div id=s onscroll=moved style='overflow:auto; height:50px'><div style='height:200px'></div></div>");
    TRecordingAdapter adapter;
    // Attached after the first layout, so the list holds just the calls caused by the steps below.
    d.Doc->SetScriptAdapter(&adapter);
    TOverflowData& od = d.Data("s");
    d.Repaints = 0;
    // Moves the bar itself, as a user's drag would. The box's offset, its ScrollTop and the
    // onscroll script have to follow from the bar, the opposite direction to SetVOffset in the
    // next test.
    od.VBar->SetPosition(30);
    EXPECT_EQ(od.VOffset, 30);
    EXPECT_EQ(ById(*d.Doc, "s").ScrollTop(), 30);
    EXPECT_EQ(adapter.Calls, std::vector<std::string> { "run s scroll moved" });
    EXPECT_GE(d.Repaints, 1);
    // The adapter is declared after the document and so destroyed before it; detaching keeps the
    // document from holding a pointer to a dead object.
    d.Doc->SetScriptAdapter(nullptr);
}

TEST(OverflowBars, OffsetWritesStayInsideTheRange)
{
    TBarDoc d(u"<div id=s onscroll=moved style='overflow:auto; height:50px'><div style='height:200px'></div></div>");
    TRecordingAdapter adapter;
    d.Doc->SetScriptAdapter(&adapter);
    TOverflowData& od = d.Data("s");
    // The largest offset is the bar's maximum less one page: 200 px of content in a 50 px box
    // leaves 150.
    const int range = od.VBar->Max() - od.VBar->PageSize();
    ASSERT_EQ(range, 150);
    d.Repaints = 0;
    // Far past the end: the offset is cut to 150, the bar is moved to match, and the change costs
    // exactly one repaint.
    od.SetVOffset(1000);
    EXPECT_EQ(od.VOffset, range);
    EXPECT_EQ(od.VBar->Position(), range);
    EXPECT_EQ(d.Repaints, 1);
    // The same value again changes nothing; our own bar move is no scroll.
    od.SetVOffset(range);
    EXPECT_EQ(d.Repaints, 1);
    // Covers both writes so far: neither the one that moved the bar nor the repeated one ran the
    // script.
    EXPECT_TRUE(adapter.Calls.empty());
    od.SetVOffset(-5);
    EXPECT_EQ(od.VOffset, 0);
    // A page larger than the range never gives a negative offset.
    od.VBar->SetPageSize(od.VBar->Max() + 40);
    // Maximum less page is now -40. The lower bound has to win over the upper one, or the write of
    // 10 would be cut to -40.
    od.SetVOffset(10);
    EXPECT_EQ(od.VOffset, 0);
    d.Doc->SetScriptAdapter(nullptr);
}

// ---------------------------------------------------------------------------
// Details

TEST(Details, ShowsOnlyItsSummaryUntilAReleaseOpensIt)
{
    // The block after the details element is the gauge: its top moves down when the details grow.
    auto doc = MakeDoc(u"<details id=d><summary id=s>title</summary><p id=p>body</p>tail</details><div id=after>x</div>",
        BoxFontCss());
    TElement& d = ById(*doc, "d");
    ASSERT_TRUE(dynamic_cast<TDetailsElement*>(&d));
    // Lays the document out again before measuring, so a change made since the last call takes
    // effect. The result is the top of the block below, not the height of the details alone.
    auto height = [&] {
        doc->CalcSize(800, 600);
        return ById(*doc, "after").RealTop() + ById(*doc, "after").FOuterRect.Top;
    };
    // A press and its release at the same point, given straight to the details element; the third
    // argument tells the press (true) from the release (false).
    auto release = [&] {
        bool ignore = false;
        d.DoMouseDown(0, 0, true, ignore, {});
        d.DoMouseDown(0, 0, false, ignore, {});
    };
    const float closed = height();
    EXPECT_EQ(ById(*doc, "p").BaseStyle()->Display(), dsNone);
    EXPECT_NE(ById(*doc, "s").BaseStyle()->Display(), dsNone);
    release();
    // The release marks the layout as stale; the new height is there once height() has laid the
    // document out.
    EXPECT_TRUE(doc->NeedRecalc());
    const float open = height();
    EXPECT_GT(open, closed);
    EXPECT_NE(ById(*doc, "p").BaseStyle()->Display(), dsNone);
    release();
    EXPECT_FLOAT_EQ(height(), closed);
}

TEST(Details, TheOpenAttributeOpensItAndAReleaseStillClosesIt)
{
    auto doc = MakeDoc(u"<details id=d open><summary>title</summary><p id=p>body</p></details>", BoxFontCss());
    TElement& d = ById(*doc, "d");
    doc->CalcSize(800, 600);
    EXPECT_NE(ById(*doc, "p").BaseStyle()->Display(), dsNone);
    bool ignore = false;
    d.DoMouseDown(0, 0, true, ignore, {});
    d.DoMouseDown(0, 0, false, ignore, {});
    // The style is read after a fresh layout, since the release leaves the document waiting for
    // one.
    doc->CalcSize(800, 600);
    EXPECT_EQ(ById(*doc, "p").BaseStyle()->Display(), dsNone);
}

TEST(Details, ALayoutAtAnotherWidthLeavesTheHiddenContentsStyleAsItIs)
{
    auto doc = MakeDoc(u"<details><summary>title</summary><p id=p>body</p></details><div>x</div>", BoxFontCss());
    doc->CalcSize(800, 600);
    // Taken after the first layout, so the edit that hid the paragraph is already counted. The
    // changed width then makes the second layout do real work.
    const uint64_t edits = StyleEditCount();
    doc->CalcSize(600, 600);
    EXPECT_EQ(ById(*doc, "p").BaseStyle()->Display(), dsNone);
    // Hiding it again would count as an edit, voiding every answer kept
    // by style for the rest of the layout.
    EXPECT_EQ(StyleEditCount(), edits);
}

// What the paints leave on controls, bars and texts, as one line per part.
std::string PlacedParts(TElement& Root)
{
    // Turns the state of the parts into text, so that two moments can be compared with one string
    // comparison and a mismatch shows which part differs. The tests are separate ifs, since one
    // element may have both a control and bars.
    std::string out;
    auto bounds = [&](const char* What, const IQzControl& C) {
        const plat::TRect r = C.BoundsRect();
        out += std::string(What) + " " + std::to_string(r.Left) + "," + std::to_string(r.Top) + " "
            + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + (C.Visible() ? " shown\n" : " hidden\n");
    };
    WalkBelow(&Root, [&](TQzNode* n) {
        // An element whose control has not been made gives no line, so a control made too late
        // shows up as a missing line.
        if (auto* c = dynamic_cast<TControlElement*>(n); c && c->Control)
            bounds("control", *c->Control);
        if (auto* e = dynamic_cast<TElement*>(n); e && e->OverflowData()) {
            if (e->OverflowData()->VBar)
                bounds("vbar", *e->OverflowData()->VBar);
            if (e->OverflowData()->HBar)
                bounds("hbar", *e->OverflowData()->HBar);
        }
        // Unselected texts get a line too, so a selection flag left behind after clearing is
        // caught.
        if (auto* t = dynamic_cast<TTextElement*>(n))
            out += t->TextFlags.Contains(tfInSelection)
                ? "text " + std::to_string(t->SelStart) + ".." + std::to_string(t->SelEnd) + "\n"
                : "text -\n";
        return TQzWalkStep::Descend;
    });
    return out;
}

// Passed to Draw as its target. The tests look at what a paint leaves on the parts, not at pixels.
plat::TObject PaintTarget;

// A paint updates controls only where something can have moved them; each
// step below changes what a paint must follow, and after it the parts must
// stand where the whole walk puts them.
TEST(ControlUpdates, PaintsLeaveThePartsWhereTheWholeWalkPutsThem)
{
    using TStep = std::function<void(TQzDocument&)>;
    // Returns a step to be run later, so it captures by value. What is copied of the ids is the
    // pointer, which is why they are string literals; the same goes for attr below.
    const auto select = [](const char* From, int32_t SP, const char* To, int32_t EP) {
        return [=](TQzDocument& D) {
            D.Selection->SetStartElement(&TextOf(D, From));
            D.Selection->StartPos = SP;
            D.Selection->SetEndElement(&TextOf(D, To));
            D.Selection->EndPos = EP;
        };
    };
    const auto attr = [](const char* Id, const char16_t* Name, const char16_t* Value) {
        return [=](TQzDocument& D) { ById(D, Id).SetAttribute(Name, Value); };
    };
    // The tall last block makes the page longer than the 600 px view, so there is room to scroll.
    // Box s holds 200 px in 50 but does not scroll until a step restyles it.
    const plat::String plain = u"<div style='height:30px'></div><p id=a>alpha beta</p><p id=b>gamma</p>"
                               u"<div id=w><div id=s style='width:300px; height:50px'><div style='height:200px'>"
                               u"</div></div></div><div style='height:2000px'></div>";
    const plat::String withControl = u"<div style='height:30px'></div><p id=a>alpha</p><div id=w>"
                                     u"<control id=c></control></div><div style='height:2000px'></div>";
    // The steps of a case build on each other in one document. Several end by undoing or
    // scrolling, since a part that should vanish or move is as easy to miss as one that should
    // appear.
    const struct {
        const char* Name;
        plat::String Html;
        std::vector<TStep> Steps;
    } cases[] = {
        { "control inserted after the first paint", plain,
            { [](TQzDocument& D) { ById(D, "b").SetInnerHTML(u"<control id=c></control>"); },
                [](TQzDocument& D) { D.SetScrollTop(40); } } },
        { "overflow box appearing by a restyle", plain,
            { [](TQzDocument& D) {
                 ById(D, "s").SetAttribute(u"style", u"overflow:auto; width:300px; height:50px");
             },
                [](TQzDocument& D) { D.SetScrollTop(25); } } },
        { "selection made, then cleared", plain,
            { select("a", 3, "b", 2), [](TQzDocument& D) { D.Selection->Clear(); } } },
        { "text of a selected range edited", plain,
            { select("a", 2, "a", 6), [](TQzDocument& D) { TextOf(D, "a").SetContent(u"al"); },
                [](TQzDocument& D) { D.Selection->Clear(); } } },
        { "display:none toggled on a control's ancestor", withControl,
            { attr("w", u"style", u"display:none"), attr("w", u"style", u"display:block") } },
        { "scrolling alone", withControl,
            { [](TQzDocument& D) { D.SetScrollTop(100); }, [](TQzDocument& D) { D.SetScrollTop(0); } } },
    };
    for (const auto& c : cases) {
        TBarDoc d(u"");
        d.Doc->EnableSelection = true;
        // Set before the case's HTML is parsed, so that a control element in it finds the handler.
        // The box gets its 80 x 20 size here.
        d.Doc->OnCreateControl = [](TQzDocument*, TElement*, plat::TObject*& Control) {
            auto* e = new THeadlessEditBox;
            e->SetBounds(0, 0, 80, 20);
            Control = e;
        };
        d.Doc->Parse(c.Html);
        const auto paint = [&] {
            // The document is shifted up by its scroll offset, as a window would paint it. There
            // is no call of CalcSize: a step that needs a new layout has to get it from the paint.
            d.Doc->Draw(&PaintTarget, { 0, 0, 800, 600 }, { 0, 0, 800, 600 }, 0, -float(d.Doc->ScrollTop()), 0);
        };
        // Gives the steps a settled, painted document to change; without it the first step would
        // be tested against a first paint.
        paint();
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            c.Steps[i](*d.Doc);
            paint();
            // Recorded before UpdateControls walks the whole document and puts every part right.
            // Taken afterwards, it would compare the walk with itself and could not fail.
            const std::string painted = PlacedParts(*d.Doc);
            d.Doc->UpdateControls();
            EXPECT_EQ(painted, PlacedParts(*d.Doc)) << c.Name << ", step " << i;
        }
    }
}

// An edit that makes a box scroll asks for the layout that gives it its
// bars: the next paint shows them where a document with the box scrolling
// from the start has them.
TEST(OverflowBars, AnEditThatMakesABoxScrollGetsItsBarsFromTheNextPaint)
{
    using TEdit = std::function<void(TElement&)>;
    // Three routes to the same final style. The attribute replaces the old one and so repeats the
    // size, the added declaration leaves the size alone, and the class takes its overflow from the
    // sheet.
    const struct {
        const char* Name;
        TEdit Edit;
    } cases[] = {
        { "style attribute", [](TElement& E) { E.SetAttribute(u"style", u"overflow:auto; width:300px; height:50px"); } },
        { "style added", [](TElement& E) { E.AddCSS(u"overflow: auto", false, 0); } },
        { "class added", [](TElement& E) { E.AddClass(u"sc"); } },
    };
    // Gives the visibility of the vertical and the horizontal bar as two digits, then the vertical
    // bar's top and bottom and the horizontal bar's left and right.
    const auto bars = [](TBarDoc& D) {
        const TOverflowData* od = ById(*D.Doc, "s").OverflowData();
        if (!od)
            return std::string("none");
        const plat::TRect v = od->VBar->BoundsRect(), h = od->HBar->BoundsRect();
        return std::to_string(od->VBar->Visible()) + std::to_string(od->HBar->Visible()) + " v " + std::to_string(v.Top)
            + "-" + std::to_string(v.Bottom) + " h " + std::to_string(h.Left) + "-" + std::to_string(h.Right);
    };
    const plat::String sheet = u"<style>.sc { overflow: auto }</style><p>x</p>";
    TBarDoc fresh(sheet + u"<div id=s style='overflow:auto; width:300px; height:50px'><div style='width:500px;"
                          u" height:200px'></div></div>");
    // The box starts at 60, below the paragraph. Each bar gives way to the other: 60 + 50 - 17 =
    // 93 and 300 - 17 = 283.
    ASSERT_EQ(bars(fresh), "11 v 60-93 h 0-283");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBarDoc d(sheet + u"<div id=s style='width:300px; height:50px'><div style='width:500px; height:200px'></div>"
                          u"</div>");
        // Without overflow data at the start, bars found later can come from the edit alone.
        ASSERT_EQ(bars(d), "none");
        c.Edit(ById(*d.Doc, "s"));
        // One paint has to do the layout the edit asked for; calling Layout() here would hide an
        // edit that forgot to ask.
        d.Doc->Draw(&PaintTarget, { 0, 0, 800, 600 }, { 0, 0, 800, 600 }, 0, 0, 0);
        d.Doc->UpdateControls();
        EXPECT_EQ(bars(d), bars(fresh));
    }
}

// The bars take their room out of a set size, as browsers do, and add it to
// a size of the content: the first layout, which makes the bars, and every
// later one give the box the same sizes and the bars the same ranges.
TEST(OverflowBars, TheFirstLayoutSizesTheBoxAsTheLaterOnesDo)
{
    // Asked of a bar rather than written as a number, so the expected sizes follow the bar's
    // thickness.
    const int bar = TQzHeadlessScrollBar(true).Thickness();
    // Where the height is free, the bar is added: a 20 px line gives 20 + bar. With
    // max-height:30px, 20 + bar is cut back to 30. "abc" is 60 px wide, so the shrunk boxes are 60
    // + bar. The last one would need 13 * 60 + 12 * 20 = 1020 px and is held to the 800 px of the
    // view, bar included.
    const struct {
        const char16_t* Style;
        const char16_t* Content;
        // The border box; 0: not checked.
        float Width, Height;
    } cases[] = {
        { u"overflow:scroll; width:300px; height:50px", u"x", 300, 50 },
        { u"overflow:auto; width:300px; height:50px", u"<div style='width:400px; height:200px'></div>", 300, 50 },
        { u"overflow:scroll; width:300px", u"x", 300, 20 + float(bar) },
        { u"overflow:auto; width:300px", u"<div style='width:400px; height:30px'></div>", 300, 30 + float(bar) },
        { u"overflow-x:scroll; overflow-y:hidden; width:300px; height:50px", u"x", 300, 50 },
        // max-height bounds the height with the bar.
        { u"overflow:auto; width:300px; max-height:30px", u"<div style='width:400px; height:20px'></div>", 300, 30 },
        { u"overflow:auto; width:300px; height:50px", u"<div style='width:400px; height:40px'></div>", 300, 50 },
        // The lines the vertical bar narrows are taller.
        { u"overflow-y:scroll; width:100px", u"one two three", 100, 0 },
        { u"overflow:auto; width:100px; height:50px", u"one two three four five six", 100, 50 },
        // A width that shrinks to fit holds the content beside the bar.
        { u"float:left; overflow-y:scroll", u"abc", 60 + float(bar), 0 },
        { u"display:inline-block; overflow:scroll", u"abc", 60 + float(bar), 0 },
        { u"position:absolute; overflow-y:scroll", u"abc", 60 + float(bar), 0 },
        { u"float:left; overflow-y:scroll", u"abc abc abc abc abc abc abc abc abc abc abc abc abc", 800, 0 },
    };
    // Collects what a later layout could get wrong, including the top of the next block, which
    // shows whether the box took the same room in the flow.
    const auto sizes = [](TBarDoc& D) {
        const TElement& e = ById(*D.Doc, "s");
        const TOverflowData& od = *e.OverflowData();
        // A bar that is not shown gives a dash, so its range plays no part in the comparison.
        const auto range = [](const IQzScrollBar& B, bool Shown) {
            return Shown ? std::to_string(B.Max()) + "/" + std::to_string(B.PageSize()) : std::string("-");
        };
        return "box " + std::to_string(e.FOuterRect.Right - e.FOuterRect.Left) + "x"
            + std::to_string(e.FOuterRect.Bottom - e.FOuterRect.Top) + " inner " + std::to_string(e.InnerWidth) + "x"
            + std::to_string(e.InnerHeight) + " content " + std::to_string(e.ContentHeight) + " v "
            + range(*od.VBar, od.VVisible) + " h " + range(*od.HBar, od.HVisible) + " next at "
            + std::to_string(DocRect(ById(*D.Doc, "n")).Top);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.Style));
        TBarDoc d(plat::String(u"<div id=s style='") + c.Style + u"'>" + c.Content + u"</div><div id=n>x</div>");
        const TElement& e = ById(*d.Doc, "s");
        if (c.Width != 0) {
            EXPECT_FLOAT_EQ(e.FOuterRect.Right - e.FOuterRect.Left, c.Width);
        }
        if (c.Height != 0) {
            EXPECT_FLOAT_EQ(e.FOuterRect.Bottom - e.FOuterRect.Top, c.Height);
            // The next block starts where the box ends. This holds for boxes in normal flow; the
            // floated, inline and absolute cases leave Height at 0 and skip it.
            EXPECT_FLOAT_EQ(DocRect(ById(*d.Doc, "n")).Top, c.Height);
        }
        const std::string first = sizes(d);
        // The size of the view has not changed, so the layout is marked stale to make it run
        // again, this time with the bars already made.
        d.Doc->SetNeedRecalc(true);
        d.Layout();
        EXPECT_EQ(sizes(d), first) << "laid out again";
        // Sizes from the narrower layout must not stick: the last case is bound by the width of
        // the view and has to return to 800.
        d.Doc->CalcSize(600, 600);
        d.Layout();
        EXPECT_EQ(sizes(d), first) << "at another width and back";
    }
}

} // namespace
} // namespace qz::test
