// Box layout, positioning and overflow, and element geometry: the passes
// as the layout driver runs them (boxes, reset, layout, positioning) on
// small documents in the box font.

#include <cmath>
#include <map>

#include "docs.h"
#include "oracle/geometrycompare.h"
#include "oracle/oraclefixture.h"

namespace qz::test {
namespace {

class TBarHost : public TQzDocumentHost {
public:
    std::unique_ptr<IQzScrollBar> CreateScrollBar(TElement*, bool Vertical) override
    {
        return std::make_unique<TQzHeadlessScrollBar>(Vertical);
    }
};

std::unique_ptr<TQzDocument> Layout(plat::StringView Html, plat::StringView Css = u"", float Width = 800,
    TQzDocumentHost* Host = nullptr)
{
    auto doc = MakeDoc(Html, BoxFontCss() + plat::String(Css));
    doc->Control = Host;
    RunLayout(*doc, Width);
    return doc;
}

void ExpectRect(TElement& Root, const char* Id, plat::TRectF Want)
{
    const plat::TRectF r = DocRect(ById(Root, Id));
    EXPECT_NEAR(r.Left, Want.Left, 0.01) << Id << " left";
    EXPECT_NEAR(r.Top, Want.Top, 0.01) << Id << " top";
    EXPECT_NEAR(r.Right - r.Left, Want.Right - Want.Left, 0.01) << Id << " width";
    EXPECT_NEAR(r.Bottom - r.Top, Want.Bottom - Want.Top, 0.01) << Id << " height";
}

// ---------------------------------------------------------------------------
// Box layout

TEST(BoxLayout, BlocksStackAndNestInsideTheirContainers)
{
    auto doc = Layout(u"<div id=a style='margin:0 10px; padding:5px; border:1px solid'>"
                      u"<div id=b style='height:30px'></div><div id=c style='padding-left:7px'>ab</div></div>"
                      u"<div id=d>x</div>");
    ExpectRect(*doc, "a", { 10, 0, 790, 62 });
    ExpectRect(*doc, "b", { 16, 6, 784, 36 });
    ExpectRect(*doc, "c", { 16, 36, 784, 56 });
    ExpectRect(*doc, "d", { 0, 62, 800, 82 });
}

TEST(BoxLayout, InlinePaddingMakesStartAndEndBlocksInTheSameFlow)
{
    for (const char16_t* dir : { u"ltr", u"rtl" }) {
        auto doc = Layout(u"<p id=p dir=" + plat::String(dir)
            + u"><span id=s style='padding-left:5px; padding-right:9px'>ab</span></p>");
        TElement& s = ById(*doc, "s");
        const bool rtl = plat::String(dir) == u"rtl";
        ASSERT_EQ(s.LineBlocks.Count(), 2);
        EXPECT_FLOAT_EQ(s.LineBlocks[0]->LogicalWidth, rtl ? 9 : 5) << U8(dir);
        EXPECT_FLOAT_EQ(s.LineBlocks[1]->LogicalWidth, rtl ? 5 : 9) << U8(dir);
        TFlow& f = *ById(*doc, "p").SelfFlow;
        EXPECT_EQ(f.FirstBlock, s.LineBlocks[0]);
        EXPECT_EQ(f.LastBlock, s.LineBlocks[1]);
    }
}

TEST(BoxLayout, MarginsCollapseThroughTheParent)
{
    auto doc = Layout(u"<div id=p style='margin:10px 0'><div id=c style='margin:20px 0; height:40px'></div></div>"
                      u"<div id=n style='height:10px'></div>");
    // The child's 20 wins over the parent's 10: both boxes start at 20, and
    // the parent's bottom margin takes the child's.
    EXPECT_FLOAT_EQ(ById(*doc, "p").MarginBottom, 20);
    EXPECT_FLOAT_EQ(DocRect(ById(*doc, "c")).Top, 20);
    EXPECT_FLOAT_EQ(DocRect(ById(*doc, "p")).Top, 20);
}

TEST(BoxLayout, InlineBlockShrinksToItsContentAndSitsOnTheBaseline)
{
    auto doc = Layout(u"<div id=d>ab<span id=ib style='display:inline-block; padding:5px'>cde</span></div>");
    TElement& ib = ById(*doc, "ib");
    EXPECT_FLOAT_EQ(ib.InnerWidth, 60);
    // The baseline of its one line of text: 5 padding + 16 ascent.
    EXPECT_FLOAT_EQ(ib.LineBlocks[0]->Ascent(), 21);
    ExpectRect(*doc, "ib", { 40, 0, 110, 30 });
    // Empty: on its bottom margin edge.
    auto empty = Layout(u"<div><span id=ib style='display:inline-block; padding:5px; height:50px'></span></div>");
    EXPECT_FLOAT_EQ(ById(*empty, "ib").LineBlocks[0]->Ascent(), 60);
}

TEST(BoxLayout, AVerticalBarThatAppearsNarrowsTheLines)
{
    TBarHost host;
    auto doc = Layout(u"<div id=s style='overflow:auto; width:300px; height:50px'>"
                      u"<div id=c style='height:200px'></div></div>",
        u"", 800, &host);
    TElement& s = ById(*doc, "s");
    ASSERT_TRUE(s.OverflowData());
    EXPECT_TRUE(s.OverflowData()->VVisible);
    EXPECT_EQ(s.VScrollBarWidth(), 17);
    EXPECT_FLOAT_EQ(ById(*doc, "c").CalcWidth(), 283);
    IQzScrollBar* bar = s.OverflowData()->VBar.get();
    EXPECT_EQ(bar->Max(), 200);
    EXPECT_EQ(bar->PageSize(), 50);
    // Without a host there are no bars, and nothing is narrowed.
    auto bare = Layout(u"<div id=s style='overflow:auto; width:300px; height:50px'>"
                       u"<div id=c style='height:200px'></div></div>");
    EXPECT_FALSE(ById(*bare, "s").OverflowData());
    EXPECT_FLOAT_EQ(ById(*bare, "c").CalcWidth(), 300);
}

TEST(BoxLayout, AHorizontalBarNeedsMoreThanOnePixelOfOverflow)
{
    for (const auto& [extra, shown] : { std::pair { 1, false }, std::pair { 2, true } }) {
        TBarHost host;
        auto doc = Layout(u"<div id=s style='overflow:auto; width:300px; height:50px'>"
                          u"<div style='width:"
                + plat::IntToStr(300 + extra) + u"px; height:10px'></div></div>",
            u"", 800, &host);
        EXPECT_EQ(ById(*doc, "s").OverflowData()->HVisible, shown) << extra;
    }
}

TEST(BoxLayout, TableCellContentFollowsItsVerticalAlignment)
{
    const struct {
        TVAlign Align;
        float Delta;
    } cases[] = { { vaBaseLine, 20 }, { vaMiddle, 20 }, { vaTop, 0 }, { vaBottom, 40 } };
    for (const auto& c : cases) {
        auto doc = Layout(u"<div id=d>x</div>");
        TElement& d = ById(*doc, "d");
        d.FOuterRect.Bottom = d.FOuterRect.Top + 100;
        d.ContentHeight = 60;
        d.BlockVAlign = c.Align;
        d.UpdateVAlign();
        EXPECT_FLOAT_EQ(d.VDelta, c.Delta) << int(c.Align);
    }
}

TEST(BoxLayout, DegenerateSizesStayFinite)
{
    const char16_t* cases[] = {
        u"<div style='width:0'><p>abc def</p></div>",
        u"<div style='font-size:0'>abc <span>def</span></div>",
        u"<div style='line-height:0'>abc</div>",
        u"<div style='float:left'><div style='width:50%; height:50%'>abc</div></div>",
        u"<div style='width:1e30px; height:1e30px; margin:1e30px'>abc</div>",
        u"<div style='position:absolute; right:0; bottom:0'><span style='display:inline-block; width:0'>x</span></div>",
    };
    for (const char16_t* html : cases) {
        auto doc = Layout(html);
        WalkBelow(doc.get(), [&](TQzNode* n) {
            auto* e = dynamic_cast<TElement*>(n);
            if (!e || e->IsText())
                return TQzWalkStep::Descend;
            const plat::TRectF r = DocRect(*e);
            for (float v : { r.Left, r.Top, r.Right, r.Bottom, e->InnerWidth, e->InnerHeight })
                EXPECT_TRUE(std::isfinite(v)) << U8(html) << " " << U8(e->Tag());
            return TQzWalkStep::Descend;
        });
    }
}

TEST(BoxLayout, HundredThousandNestedBlocksLayOut)
{
    // Each block's border box starts a pixel below its parent's.
    constexpr int kDepth = 100000;
    plat::String html;
    for (int i = 0; i < kDepth; ++i)
        html += i == 0 ? u"<div id=outer>" : i == kDepth - 1 ? u"<div id=inner>" : u"<div>";
    html += u"x";
    auto doc = Layout(html, u"div { padding-top: 1px }");
    const plat::TRectF outer = DocRect(ById(*doc, "outer")), inner = DocRect(ById(*doc, "inner"));
    EXPECT_FLOAT_EQ(inner.Top - outer.Top, kDepth - 1);
    EXPECT_FLOAT_EQ(outer.Bottom, inner.Bottom);
    EXPECT_GT(inner.Bottom - inner.Top, 1);
}

// ---------------------------------------------------------------------------
// Positioning

TEST(Positioning, AbsoluteBoxesAgainstTheirContainingBlock)
{
    const struct {
        const char16_t* Style;
        float X, Y;
    } cases[] = {
        // The top stays at the static place, below the line of text.
        { u"right:0; width:100px", 300, 20 },
        { u"left:10%; top:20px; width:10px", 40, 20 },
        { u"bottom:0; height:30px; width:10px", 0, 170 },
        // No offsets: the static place, after the text line.
        { u"width:10px", 0, 20 },
    };
    for (const auto& c : cases) {
        auto doc = Layout(u"<div id=cb style='position:relative; width:400px; height:200px'>ab"
                          u"<div id=a style='position:absolute; "
            + plat::String(c.Style) + u"'></div></div>");
        const plat::TRectF r = DocRect(ById(*doc, "a"));
        EXPECT_FLOAT_EQ(r.Left, c.X) << U8(c.Style);
        EXPECT_FLOAT_EQ(r.Top, c.Y) << U8(c.Style);
    }
}

TEST(Positioning, AFixedBoxStaysAtTheBottomOfTheViewAtAnyScroll)
{
    for (float scroll : { 0.0f, -250.0f, -1000.0f }) {
        auto doc = MakeDoc(u"<div style='height:3000px'></div><div id=f style='position:fixed; bottom:0; "
                           u"height:40px; width:100px'></div>",
            BoxFontCss());
        RunLayout(*doc, 800);
        // Scrolled: the view shows the document from -scroll down.
        doc->FDocOffsetY = scroll;
        doc->ViewRect = { 0, -scroll, 800, 600 - scroll };
        doc->FixedBoxes.clear();
        doc->PositionOutOfFlow();
        TElement& f = ById(*doc, "f");
        EXPECT_FLOAT_EQ(f.SurfaceTop(), -scroll);
        // On the device: the surface position plus the offset.
        EXPECT_FLOAT_EQ(f.SurfaceTop() + f.BorderRect().Top + scroll, 560) << scroll;
        ASSERT_EQ(doc->FixedBoxes.size(), 1u);
        EXPECT_TRUE(doc->FixedBoxes[0].Fixed);
    }
}

// Right and bottom move a relative box back; left and top win over them.
TEST(Positioning, RelativeBoxesMoveByTheirOffsets)
{
    auto doc = Layout(u"<div id=r style='position:relative; right:10px; bottom:10px; height:10px'></div>"
                      u"<div id=m style='position:relative; left:10px; top:5px; right:50px; bottom:50px; height:10px'>"
                      u"</div>");
    ExpectRect(*doc, "r", { -10, -10, 790, 0 });
    ExpectRect(*doc, "m", { 10, 15, 810, 25 });
}

TEST(Positioning, FloatsGoBesideOrBelowEarlierFloats)
{
    auto doc = Layout(u"<div style='width:400px'>"
                      u"<div id=f1 style='float:left; width:200px; height:100px'></div>"
                      u"<div id=f2 style='float:left; width:100px; height:50px'></div>"
                      u"<div id=f3 style='float:right; width:50px; height:10px'></div>"
                      u"<div id=f4 style='float:left; width:150px; height:10px; clear:left'></div></div>");
    ExpectRect(*doc, "f1", { 0, 0, 200, 100 });
    ExpectRect(*doc, "f2", { 200, 0, 300, 50 });
    ExpectRect(*doc, "f3", { 350, 0, 400, 10 });
    ExpectRect(*doc, "f4", { 0, 100, 150, 110 });
    // A narrower left float after a wider one that ends lower goes below it.
    auto below = Layout(u"<div style='width:400px'>"
                        u"<div id=w style='float:left; width:200px; height:100px'></div>"
                        u"<div id=n style='float:left; width:250px; height:10px'></div></div>");
    ExpectRect(*below, "n", { 0, 100, 250, 110 });
}

// A block that no float reaches keeps no float map, and its blocks inherit
// none; when a float grows to reach it, it takes one again and its text
// flows beside the float, and loses it when the float shrinks back.
TEST(Positioning, OnlyBlocksThatFloatsReachKeepAFloatMap)
{
    auto doc = Layout(u"<div id=o style='width:400px'>"
                      u"<div id=f style='float:left; width:50px; height:40px'></div>"
                      u"<p id=beside style='margin:0'>a</p>"
                      u"<div id=below style='margin-top:100px'><p id=deep style='margin:0'>b</p></div></div>");
    const auto textLeft = [&doc]() { return TextOf(*doc, "deep").FirstRun()->Left; };
    const struct {
        const char16_t* FloatHeight;
        bool BelowHasMap;
        float DeepTextLeft;
    } steps[] = { { u"40px", false, 0 }, { u"400px", true, 50 }, { u"40px", false, 0 } };
    for (const auto& st : steps) {
        ById(*doc, "f").SetSelfStyle(u"float:left; width:50px; height:" + plat::String(st.FloatHeight));
        doc->RecalcStyles();
        RunLayout(*doc, 800);
        const std::string at = U8(st.FloatHeight);
        EXPECT_TRUE(ById(*doc, "beside").HasFloatMap()) << at;
        EXPECT_EQ(ById(*doc, "below").HasFloatMap(), st.BelowHasMap) << at;
        EXPECT_EQ(ById(*doc, "deep").HasFloatMap(), st.BelowHasMap) << at;
        EXPECT_FLOAT_EQ(textLeft(), st.DeepTextLeft) << at;
    }
}

TEST(Positioning, OverflowingBoxesGrowTheScrollableExtent)
{
    auto doc = Layout(u"<div style='position:absolute; left:900px; top:700px; width:100px; height:50px'></div>"
                      u"<div style='position:relative; overflow:hidden; height:10px'><div style='position:absolute; "
                      u"left:5000px; width:10px; height:10px'></div></div>");
    // What a clipping container holds does not count.
    EXPECT_FLOAT_EQ(doc->ContentWidth, 1000);
    EXPECT_FLOAT_EQ(doc->ContentHeight, 750);
}

// Which containers let a box grow the extent: the answers for the containers
// above are kept as the layout goes from box to box, so boxes of clipping,
// fixed and plain containers alternate and nest here.
TEST(Positioning, OnlyWhatNoContainerClipsGrowsTheScrollableExtent)
{
    const plat::String wide = u"<div style='width: 3000px; height: 900px'></div>";
    const plat::String nested = u"<div><div>" + wide + u"</div></div>";
    struct TCase {
        const char* Name;
        plat::String Html;
        float Width, Height;
    } cases[] = {
        { "plain", nested, 3000, 900 },
        { "clipped", u"<div style='overflow: hidden; height: 10px'>" + nested + u"</div>", 800, 10 },
        { "clipped across", u"<div style='overflow-x: hidden; height: 10px'>" + nested + u"</div>", 800, 900 },
        { "clipped down", u"<div style='overflow-y: hidden; height: 10px'>" + nested + u"</div>", 3000, 10 },
        { "fixed", u"<div style='position: fixed; top: 0'>" + nested + u"</div>", 0, 0 },
        { "each clipping its own way",
            u"<div style='overflow-x: hidden'><div style='overflow-y: hidden; height: 20px'>" + nested
                + u"</div>" + nested + u"</div>",
            800, 920 },
        { "beside clipped ones",
            u"<div style='overflow: hidden; height: 5px'>" + nested + u"</div><div>" + nested
                + u"<div style='overflow: hidden; height: 5px'>" + nested + u"</div></div>",
            3000, 910 },
    };
    for (const TCase& c : cases) {
        auto doc = Layout(c.Html);
        EXPECT_FLOAT_EQ(doc->ContentWidth, c.Width) << c.Name;
        EXPECT_FLOAT_EQ(std::max(doc->ContentHeight, 600.0f), std::max(c.Height, 600.0f)) << c.Name;
    }
}

TEST(Positioning, DrawOriginsOfPositionedBoxes)
{
    auto doc = Layout(u"<div id=p style='position:relative; margin-left:10px; border:2px solid'>"
                      u"<div id=a style='position:absolute; left:0; top:0'></div></div>"
                      u"<div id=f style='position:fixed; top:0'></div>");
    doc->FDocOffsetX = -3;
    doc->FDocOffsetY = -40;
    TQzDrawInfo di;
    ById(*doc, "p").CalcDrawOrigin(di);
    EXPECT_FLOAT_EQ(di.ACX, 12);
    EXPECT_FLOAT_EQ(di.ACY, 2);
    TQzDrawInfo child = di;
    child.CX = child.CY = 99;
    ById(*doc, "a").CalcDrawOrigin(child);
    EXPECT_FLOAT_EQ(child.CX, 12);
    EXPECT_FLOAT_EQ(child.CY, 2);
    TQzDrawInfo fixed;
    ById(*doc, "f").CalcDrawOrigin(fixed);
    EXPECT_FLOAT_EQ(fixed.CX, 3);
    EXPECT_FLOAT_EQ(fixed.CY, 40);
}

TEST(Positioning, RunningElementsSitInThePageMargins)
{
    auto doc = Layout(u"<div id=h style='position:running(heading); height:10px'></div>"
                      u"<div id=f style='position:running(footer); height:10px'></div>");
    doc->Paged = true;
    doc->PageHeightPixels = 500;
    const int margins[4] = { 30, 0, 40, 20 };
    std::copy(std::begin(margins), std::end(margins), doc->PageMargins);
    doc->FootnoteHeight = 15;
    doc->FDocOffsetY = -100;
    TElement& h = ById(*doc, "h");
    TElement& f = ById(*doc, "f");
    EXPECT_FLOAT_EQ(h.RealLeft(), -20);
    EXPECT_FLOAT_EQ(h.SurfaceTop(), 100 - 30);
    EXPECT_FLOAT_EQ(f.SurfaceTop(), 500 - 40 + 100 - 30);
    TQzDrawInfo hd, fd;
    h.CalcDrawOrigin(hd);
    f.CalcDrawOrigin(fd);
    EXPECT_FLOAT_EQ(hd.CX, -20);
    EXPECT_FLOAT_EQ(hd.CY, -30 + 100);
    // The footer goes below the content and the footnotes.
    EXPECT_FLOAT_EQ(fd.CY, 500 - 40 - 30 + 15 + 100);
}

// ---------------------------------------------------------------------------
// Geometry

TEST(Geometry, TransformsApplyInCssOrderAboutTheirOrigin)
{
    const struct {
        const char16_t* Css;
        plat::TPointF In, Out;
        bool Painted;
    } cases[] = {
        // Rotated first (clockwise, y down), then moved.
        { u"transform:translate(10px,0) rotate(90deg); transform-origin:0 0", { 1, 0 }, { 10, 1 }, true },
        { u"transform:rotate(90deg) translate(10px,0); transform-origin:0 0", { 1, 0 }, { 0, 11 }, true },
        // About the left centre of a 100 x 40 box at (0, 0): (0, 20) stays.
        { u"transform:rotate(90deg); transform-origin:left center", { 0, 20 }, { 0, 20 }, true },
        { u"transform:scale(2); transform-origin:0 0", { 3, 4 }, { 6, 8 }, true },
        { u"transform:scale(0)", { 0, 0 }, { 50, 20 }, false },
        { u"transform:scaleX(0); transform-origin:0 0", { 5, 5 }, { 0, 5 }, true },
        { u"transform:translateX(50%); transform-origin:0 0", { 0, 0 }, { 50, 0 }, true },
    };
    for (const auto& c : cases) {
        auto doc = Layout(u"<div id=t style='width:100px; height:40px; " + plat::String(c.Css) + u"'></div>");
        TElement& t = ById(*doc, "t");
        EXPECT_EQ(t.CalcTransformMatrix(0, 0), c.Painted) << U8(c.Css);
        const plat::TPointF p = t.M().TransformPoint(c.In);
        EXPECT_NEAR(p.X, c.Out.X, 1e-3) << U8(c.Css);
        EXPECT_NEAR(p.Y, c.Out.Y, 1e-3) << U8(c.Css);
    }
}

TEST(Geometry, PositionsOfFixedDraggedAndStaticBoxes)
{
    auto doc = Layout(u"<div id=o style='margin-left:30px; padding:4px'><span id=i style='padding-left:6px'>ab"
                      u"<b id=a style='position:absolute'>c</b></span>"
                      u"<div id=r style='position:relative; height:5px'></div></div>"
                      u"<div id=f style='position:fixed; top:0; height:5px'></div>");
    doc->FDocOffsetX = -7;
    doc->FDocOffsetY = -300;
    TElement& f = ById(*doc, "f");
    EXPECT_FLOAT_EQ(f.SurfaceTop(), 300);
    EXPECT_FLOAT_EQ(f.RealTop(), 300);
    // An absolute box without offsets inside an inline container: the
    // padding edge of the nearest block.
    TElement& a = ById(*doc, "a");
    EXPECT_FLOAT_EQ(a.RealLeft(), 30);
    TElement& r = ById(*doc, "r");
    const float x = r.RealLeft(), y = r.RealTop();
    r.Flags.Include(efDrag);
    r.Flags.Include(efDragMoved);
    doc->DragX = 11;
    doc->DragY = -6;
    EXPECT_FLOAT_EQ(r.RealLeft(), x + 11);
    EXPECT_FLOAT_EQ(r.RealTop(), y - 6);
}

TEST(Geometry, DeepNestingCostsNoStackForPositions)
{
    // Only the container chain matters to positions.
    std::vector<std::unique_ptr<TElement>> chain;
    TElement* container = nullptr;
    for (int i = 0; i < 100000; ++i) {
        chain.push_back(std::make_unique<TElement>());
        TElement* e = chain.back().get();
        e->FContainer = container ? static_cast<TStyledHTMLNode*>(container) : e;
        e->FOuterRect = { 1, 2, 3, 4 };
        container = e;
    }
    EXPECT_FLOAT_EQ(container->RealLeft(), 99999);
    EXPECT_FLOAT_EQ(container->RealTop(), 2 * 99999);
}

// Painted and visible, as after a paint: what hit tests ask.
void MarkShown(TElement& Root)
{
    Root.Flags.Include(efDrawn);
    WalkBelow(&Root, [](TQzNode* n) {
        if (auto* e = ElementCast(n)) {
            e->Flags.Include(efDrawn);
            e->Flags.Include(efVisible);
        }
        return TQzWalkStep::Descend;
    });
}

TEST(Geometry, JointMatricesCarryTheAncestorsTransforms)
{
    auto doc = Layout(u"<div id=p style='transform:scale(2); transform-origin:0 0; width:100px; height:50px'>"
                      u"<div id=c style='transform:translate(10px, 0); width:20px; height:10px'></div></div>");
    TElement& p = ById(*doc, "p");
    TElement& c = ById(*doc, "c");
    ASSERT_TRUE(p.ApplyTransform(0, 0));
    ASSERT_TRUE(c.ApplyTransform(0, 0));
    ASSERT_TRUE(c.MJoint());
    // The child's move first, then the parent's scale.
    const plat::TPointF q = c.MJoint()->TransformPoint({ 1, 1 });
    EXPECT_FLOAT_EQ(q.X, 22);
    EXPECT_FLOAT_EQ(q.Y, 2);
    EXPECT_FLOAT_EQ(c.TransformByParents({ 1, 1 }).X, 2);
    const plat::TRectF r = c.GetBoundingClientRect();
    EXPECT_FLOAT_EQ(r.Left, 20);
    EXPECT_FLOAT_EQ(r.Right - r.Left, 40);
    plat::TPointF back { 22, 2 };
    p.PointToLocal(back);
    EXPECT_FLOAT_EQ(back.X, 11);
    c.RestoreTransform();
    p.RestoreTransform();
    // Without a transform the joint matrix goes.
    auto plain = Layout(u"<div id=e></div>");
    TElement& e = ById(*plain, "e");
    EXPECT_TRUE(e.ApplyTransform(0, 0));
    EXPECT_FALSE(e.MJoint());
}

TEST(Geometry, InlineElementsOverSeveralLines)
{
    auto doc = Layout(u"<div id=d style='width:120px'>ab <span id=s style='padding-left:5px'>cd efgh</span></div>");
    MarkShown(*doc);
    TElement& s = ById(*doc, "s");
    ASSERT_EQ(s.StartLine(), 0);
    ASSERT_EQ(s.EndLine(), 1);
    const plat::TRectF first = s.Rects(0), second = s.Rects(1);
    // "ab " then the start edge, "cd" on line 0; "efgh" on line 1.
    EXPECT_FLOAT_EQ(first.Left, 60);
    EXPECT_FLOAT_EQ(first.Right, 105);
    EXPECT_FLOAT_EQ(second.Left, 0);
    EXPECT_FLOAT_EQ(second.Right, 80);
    EXPECT_FLOAT_EQ(second.Top - first.Top, 20);
    const float x = s.RealLeft(), y = s.RealTop();
    EXPECT_TRUE(s.HitTest(x + 70, y + 5, true, false));
    EXPECT_TRUE(s.HitTest(x + 10, y + 25, true, false));
    EXPECT_FALSE(s.HitTest(x + 10, y + 5, true, false)) << "left of the start on the first line";
    EXPECT_FALSE(s.HitTest(x + 90, y + 25, true, false)) << "right of the end on the second line";
    EXPECT_EQ(s.HitTestEx(int(x + 10), int(y + 25)), htInside);
}

// Each line's rectangle is the border box of the run there: vertical
// borders count like vertical padding, on every line alike (the first
// line's block starts at the border top but is only as high as the text).
TEST(Geometry, LineRectanglesOfAnInlineBoxAreItsBorderBoxOnEachLine)
{
    const struct {
        const char16_t* Style;
        float Tops[3], Bottoms[3];
    } cases[] = {
        { u"", { 0, 20, 40 }, { 20, 40, 60 } },
        { u"border: 4px solid red", { -4, 16, 36 }, { 24, 44, 64 } },
        { u"padding: 4px 0", { -4, 16, 36 }, { 24, 44, 64 } },
        { u"border: 2px solid red; padding: 2px 0", { -4, 16, 36 }, { 24, 44, 64 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Style));
        auto doc = Layout(u"<div style='width:100px'><span id=s style='" + plat::String(c.Style)
            + u"'>aaaa bbbb cccc</span></div>");
        TElement& s = ById(*doc, "s");
        ASSERT_EQ(s.EndLine() - s.StartLine(), 2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(s.Rects(i).Top, c.Tops[i]) << "line " << i;
            EXPECT_FLOAT_EQ(s.Rects(i).Bottom, c.Bottoms[i]) << "line " << i;
        }
    }
}


TEST(Geometry, HitTestExBands)
{
    auto doc = Layout(u"<div id=b style='margin:10px; border:5px solid; padding:5px; width:100px; height:50px'>"
                      u"</div>");
    TElement& b = ById(*doc, "b");
    MarkShown(*doc);
    // Content at x 20..120, y 20..70.
    const struct {
        int X, Y;
        THitTestArea Want;
    } cases[] = {
        { 50, 40, htInside },
        { 15, 40, htBefore },
        { 125, 40, htAfter },
        { 50, 15, htBefore },
        { 50, 75, htAfter },
        { 5, 40, htBefore }, // in the margin, still the outer box
        { 200, 40, htOutside },
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.HitTestEx(c.X, c.Y), c.Want) << c.X << "," << c.Y;
    b.Flags.Exclude(efDrawn);
    EXPECT_EQ(b.HitTestEx(50, 40), htOutside);
}

TEST(Geometry, HitTestReachesChildrenUnlessClipped)
{
    for (const char16_t* overflow : { u"visible", u"hidden" }) {
        auto doc = Layout(u"<div id=p style='height:20px; overflow:" + plat::String(overflow)
            + u"'><div id=c style='position:relative; top:30px; height:20px'></div></div>");
        MarkShown(*doc);
        TElement& p = ById(*doc, "p");
        const bool clipped = plat::String(overflow) == u"hidden";
        EXPECT_TRUE(p.HitTest(10, 10, true, false));
        EXPECT_FALSE(p.HitTest(10, 40, true, false));
        // Below the parent, inside the child.
        EXPECT_EQ(p.HitTest(10, 40, false, false), !clipped) << U8(overflow);
    }
}

TEST(Geometry, ScrollIntoViewMovesOnlyWhatIsNeeded)
{
    TBarHost host;
    auto doc = Layout(u"<div id=s style='overflow:auto; height:100px'>"
                      u"<div id=a style='height:50px'></div><div id=b style='height:80px'></div>"
                      u"<div id=c style='height:300px'></div><div id=d style='height:40px'></div></div>",
        u"", 800, &host);
    TElement& s = ById(*doc, "s");
    ASSERT_TRUE(s.OverflowData() && s.OverflowData()->VVisible);
    s.ScrollIntoView(&ById(*doc, "a"));
    EXPECT_EQ(s.ScrollTop(), 0);
    // Its bottom meets the view's bottom.
    s.ScrollIntoView(&ById(*doc, "b"));
    EXPECT_EQ(s.ScrollTop(), 30);
    // Taller than the view: its top stays visible.
    s.ScrollIntoView(&ById(*doc, "c"));
    EXPECT_EQ(s.ScrollTop(), 130);
    s.ScrollIntoView(&ById(*doc, "a"));
    EXPECT_EQ(s.ScrollTop(), 0);
    // Offsets stay inside what the bar scrolls.
    s.SetScrollTop(100000);
    EXPECT_EQ(s.ScrollTop(), 470 - 100);
}

// ---------------------------------------------------------------------------
// Chromium (tests/data/oracle/layout, recorded with the box font)

std::unique_ptr<TQzDocument> LaidOutCase(const qztest::TGeometryFixture& F)
{
    auto doc = ParsedCase(F);
    RunLayout(*doc, float(F.ViewportWidth()));
    return doc;
}

// Where the layout deliberately differs from Chromium.
const std::map<std::string, std::string> kDeliberate = {
    // Only a positive top margin collapses through its container: a
    // negative one moves the child (and what follows it) but not the parent.
};

class LayoutOracle : public testing::TestWithParam<std::string> {
};

TEST_P(LayoutOracle, MatchesChromium)
{
    const auto fixture = qztest::TGeometryFixture::LoadCase("layout", GetParam());
    auto doc = LaidOutCase(fixture);
    int compared = 0;
    for (const qztest::TElementRecord& r : fixture.Elements()) {
        if (r.Id.empty() || !r.HasBox())
            continue;
        const std::string id = U8(r.Id);
        const plat::TRectF b = DocRect(ById(*doc, id));
        const float got[] = { b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top };
        const float want[] = { float(r.Border.X), float(r.Border.Y), float(r.Border.Width), float(r.Border.Height) };
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && std::abs(got[i] - want[i]) <= qztest::OracleTolerance;
        const auto deliberate = kDeliberate.find(GetParam() + "/" + id);
        if (deliberate != kDeliberate.end()) {
            EXPECT_FALSE(same) << id << " was to differ: " << deliberate->second;
            continue;
        }
        EXPECT_TRUE(same) << id << ": ours " << got[0] << "," << got[1] << " " << got[2] << "x" << got[3]
                          << ", Chromium's " << want[0] << "," << want[1] << " " << want[2] << "x" << want[3];
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutOracle, testing::ValuesIn(qztest::GeometryCases("layout")));

} // namespace
} // namespace qz::test
