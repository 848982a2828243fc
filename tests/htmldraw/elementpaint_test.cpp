// Element painting: the order of a box's layers, what skips them
// (visibility, passes, size, opacity), the overflow clip, transforms and
// opacity, link targets and areas of paged output, the designer frame, and
// the canvas state after a paint that raises.

#include "paintlog.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "htmldraw/document/docselection.h"
#include "htmldraw/layout/layoutkinds.h"
#include "qzutils/stackroom.h"

namespace qz::test {
namespace {

using Log = TPaintLogCanvas;

// The log entries whose first word is one of Words, in order.
std::vector<std::string> Only(std::initializer_list<const char*> Words)
{
    std::vector<std::string> out;
    for (const std::string& s : Log::Log)
        for (const char* w : Words)
            if (s.compare(0, std::strlen(w), w) == 0 && (s.size() == std::strlen(w) || s[std::strlen(w)] == ' '))
                out.push_back(w);
    return out;
}

TEST(ElementPaint, ShadowBackgroundAndBorderComeInTheirOrder)
{
    struct Case {
        const char16_t* Style;
        std::vector<std::string> Calls;
    } cases[] = {
        // An outer shadow lies under the background, an inset one over it.
        { u"box-shadow: 3px 3px 2px #000", { "Shadow", "FillRect", "Rect" } },
        { u"box-shadow: inset 3px 3px 2px #000", { "FillRect", "Shadow", "Rect" } },
        // No shadow on a box under 2 pixels.
        { u"box-shadow: 3px 3px 2px #000; width: 1px; border: 0", { "FillRect" } },
        { u"filter: blur(4px)", { "Blur", "FillRect", "Rect" } },
        { u"outline: 2px solid blue", { "FillRect", "Rect", "Rect" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Style));
        auto doc = PaintDoc(u"<div style='width:100px; height:50px; background:#f00; border:1px solid #00f; "
            + plat::String(c.Style) + u"'></div>");
        Paint(*doc);
        EXPECT_EQ(Only({ "Shadow", "FillRect", "Rect", "Blur" }), c.Calls);
    }
}

TEST(ElementPaint, AShadowPaintsWhereItsBlurReaches)
{
    // The canvas blurs a shadow out to three blur lengths: a repaint of an
    // area two lengths below the box paints the shadow there.
    auto doc = PaintDoc(u"<div style='margin-top:100px; height:4px; box-shadow:0 0 20px #000'></div>"
                        u"<div style='height:2000px'></div>");
    const struct {
        int Top;
        bool Painted;
    } cases[] = { { 140, true }, { 160, true }, { 180, false } };
    for (const auto& c : cases) {
        TPaintLogCanvas::Reset();
        doc->Draw(&DestSurface(), { 0, 0, 800, 600 }, { 0, c.Top, 800, c.Top + 10 }, 0, 0, 0);
        EXPECT_EQ(!Log::With("Shadow").empty(), c.Painted) << c.Top;
    }
}

TEST(ElementPaint, HiddenAndTransparentBoxesPaintNothing)
{
    for (const char16_t* style : { u"visibility: hidden", u"opacity: 0" }) {
        SCOPED_TRACE(U8(style));
        auto doc = PaintDoc(u"<div style='height:50px; border:1px solid red; " + plat::String(style)
            + u"'><div style='height:20px; border:1px solid blue'></div></div>");
        Paint(*doc);
        EXPECT_TRUE(Log::With("Rect").empty());
    }
    // A running element paints only in paged output.
    auto doc = PaintDoc(u"<div style='position: running(head); height:50px; border:1px solid red'></div>");
    Paint(*doc);
    EXPECT_TRUE(Log::With("Rect").empty());
}

// A template holds content for scripts to copy: the tree keeps it, but it
// takes no room and paints nothing, and a sheet inside styles nothing.
TEST(ElementPaint, ATemplatesContentStaysInTheTreeUnpainted)
{
    auto doc = PaintDoc(u"<div style='height:10px; background:#00f'></div><template id=t>"
                        u"<style>div { background: #f00 !important }</style><div id=in "
                        u"style='height:50px; background:#f00'>one <b>two</b><img style='width:9px; height:9px; "
                        u"border:1px solid #f00'></div></template><div id=b style='height:10px'></div>");
    TElement& in = ById(*doc, "in");
    EXPECT_EQ(in.Parent(), &ById(*doc, "t"));
    EXPECT_EQ(in.LineBlocks.Count(), 0);
    EXPECT_EQ(DocRect(ById(*doc, "b")).Top, 10);
    Paint(*doc);
    EXPECT_EQ(Log::With("FillRect").size(), 1u);
    for (const std::string& call : Log::Log)
        EXPECT_EQ(call.find("FFFF0000"), std::string::npos) << call;
}

TEST(ElementPaint, APositionedBoxPaintsItsBoxInTheZIndexPassOfItsOwn)
{
    auto doc = PaintDoc(u"<div id=z style='position:relative; z-index:2; height:40px; border:1px solid red'></div>");
    TElement& z = ById(*doc, "z");
    // The opacity of the ancestors comes from a paint.
    Paint(*doc);
    ASSERT_EQ(z.Style()->ZIndex, 6);
    const bool context = z.Flags.Contains(efStackingContext);
    for (int pass : { 0, 6 }) {
        SCOPED_TRACE(pass);
        Log::Reset();
        z.Draw(doc->RootFlow.get(), TQzDrawInfo { pass });
        EXPECT_EQ(Log::With("Rect").size(), pass == 6 ? 1u : 0u);
    }
    EXPECT_TRUE(context);
}

TEST(ElementPaint, EveryBoxOfAStackingContextPaintsOnceInItsOwnPass)
{
    // Beside a block: a float, an absolute box, and a float inside a block
    // (its pass is the body's, found through the block).
    auto doc = PaintDoc(u"<div style='height:10px; background:#000001'></div>"
                        u"<div style='float:left; width:10px; height:10px; background:#000002'></div>"
                        u"<div style='position:absolute; left:50px; width:10px; height:10px; background:#000003'></div>"
                        u"<div><div style='float:right; width:10px; height:10px; background:#000004'></div></div>");
    Paint(*doc);
    const std::vector<std::string> fills = Log::With("FillRect");
    for (const char* colour : { "FF000001", "FF000002", "FF000003", "FF000004" })
        EXPECT_EQ(std::count_if(fills.begin(), fills.end(),
                      [&](const std::string& l) { return l.find(colour) != std::string::npos; }),
            1)
            << colour;
}

// An absolute box is painted where the layout put it: in the view when no
// ancestor is positioned (not moved by the body's margin), in the padding
// box of a positioned ancestor even past a static block between them.
TEST(ElementPaint, AbsoluteBoxesPaintAtTheirContainingBlock)
{
    auto doc = PaintDoc(u"<div style='margin-left:60px'>"
                        u"<div id=a style='position:absolute; left:5px; top:7px; width:10px; height:10px; background:#000001'></div></div>"
                        u"<div style='position:relative; margin-left:100px; padding:10px; height:50px'><div style='margin-left:40px'>"
                        u"<div id=b style='position:absolute; left:1px; bottom:2px; width:10px; height:10px; background:#000002'></div>"
                        u"</div></div>",
        u"body { margin: 30px 20px }");
    Paint(*doc);
    struct Case {
        const char* Id;
        const char* Colour;
        plat::TRectF Want;
    } cases[] = {
        { "a", "FF000001", { 5, 7, 15, 17 } },
        { "b", "FF000002", { 121, 88, 131, 98 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(DocRect(ById(*doc, c.Id)), c.Want);
        EXPECT_TRUE(Log::Has("FillRect " + Box(c.Want) + " " + c.Colour)) << testing::PrintToString(Log::With("FillRect"));
    }
}

TEST(ElementPaint, OpacityMultipliesDownTheTree)
{
    auto doc = PaintDoc(u"<div style='opacity:0.5'><div id=c style='opacity:0.5; height:10px; "
                        u"border:1px solid #ff0000'></div></div>");
    Paint(*doc);
    EXPECT_FLOAT_EQ(ById(*doc, "c").Style()->CalculatedOpacity, 0.25f);
    ASSERT_EQ(Log::With("Rect").size(), 1u);
    EXPECT_NE(Log::With("Rect")[0].find("40FF0000"), std::string::npos) << Log::With("Rect")[0];
}

TEST(ElementPaint, OverflowClipsTheContentAndBalancesTheCanvasState)
{
    struct Case {
        const char16_t* Style;
        std::string Clip;
    } cases[] = {
        { u"overflow:hidden", "Clip 10,10,110,60" },
        { u"overflow-x:hidden", "Clip 10,-1000000,110,1000000" },
        { u"overflow:hidden; border-radius:8px", "ClipPath" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Style));
        auto doc = PaintDoc(u"<div style='margin:10px; width:100px; height:50px; " + plat::String(c.Style)
            + u"'><div style='height:200px; border:1px solid red'></div></div>");
        Paint(*doc);
        const size_t clip = Log::IndexOf(c.Clip), rect = Log::IndexOf("Rect");
        ASSERT_NE(clip, std::string::npos);
        EXPECT_LT(clip, rect);
        EXPECT_EQ(Log::Depth, 0);
    }
    // A box whose clip lies outside the view paints nothing inside.
    auto doc = PaintDoc(u"<div style='margin-top:900px; height:50px; overflow:hidden'>"
                        u"<div style='height:20px; border:1px solid red'></div></div>");
    Paint(*doc);
    EXPECT_TRUE(Log::With("Rect").empty());
    EXPECT_TRUE(Log::With("Clip").empty());
}

TEST(ElementPaint, ATransformedBoxPaintsUnderItsMatrixAndRestoresIt)
{
    auto doc = PaintDoc(u"<div style='transform: translate(30px, 5px); width:100px; height:20px; "
                        u"border:1px solid red'></div>");
    Paint(*doc);
    const size_t save = Log::IndexOf("Save"), matrix = Log::IndexOf("Matrix 30,5"), rect = Log::IndexOf("Rect"),
                 restore = Log::IndexOf("Restore");
    ASSERT_NE(matrix, std::string::npos);
    EXPECT_LT(save, matrix);
    EXPECT_LT(matrix, rect);
    EXPECT_LT(rect, restore);
    EXPECT_EQ(Log::Depth, 0);
}

TEST(ElementPaint, PagedOutputCarriesLinkTargetsAndLinkAreas)
{
    auto doc = PaintDoc(u"<p id=top style='margin:0; height:20px'>x</p><a href='#top' title=Up>go</a>");
    doc->Paged = true;
    Paint(*doc);
    EXPECT_TRUE(Log::Has("Anchor 0,0,800,20 top")) << ::testing::PrintToString(Log::Log);
    EXPECT_TRUE(Log::Has("BeginLink #top Up"));
    EXPECT_TRUE(Log::Has("Link 0,20,40,40 #top"));
    // Targets go to the canvas once, at the element's first paged paint.
    Paint(*doc);
    EXPECT_TRUE(Log::With("Anchor").empty());
    doc->Paged = false;
}

TEST(ElementPaint, TheDesignerFrameShowsTheSelectedBoxAndItsHandles)
{
    auto doc = PaintDoc(u"<div id=d style='width:100px; height:40px; resize:both; overflow:auto'></div>");
    TElement& d = ById(*doc, "d");
    d.Flags.Include(efDesignerSelected);
    doc->HighlightCurrentBlock = true;
    // Alpha 0 switches the frame off.
    doc->DesignerSelectionColor = 0x00FF0000;
    Paint(*doc);
    EXPECT_TRUE(Log::With("Rect").empty());

    doc->DesignerSelectionColor = 0xFFFF0000;
    Paint(*doc);
    // The frame, the resizing frame, and eight handles.
    EXPECT_TRUE(Log::Has("Rect 0,0,100,40 80FF0000 1 solid")) << ::testing::PrintToString(Log::Log);
    EXPECT_EQ(Log::With("FillRect").size(), 8u);
    EXPECT_EQ(Log::With("Rect").size(), 10u);
}

TEST(ElementPaint, APaintThatRaisesLeavesTheCanvasBalancedAndTheDocumentUsable)
{
    auto doc = PaintDoc(u"<div style='transform: translate(5px, 0); height:50px; overflow:hidden'>"
                        u"<div style='opacity:0.5; border:1px solid red; height:10px'></div></div>");
    TPaintLogCanvas::Reset();
    TPaintLogCanvas::FailOn = "Rect";
    EXPECT_THROW(doc->Draw(&DestSurface(), { 0, 0, 800, 600 }), plat::Exception);
    EXPECT_EQ(Log::Depth, 0);
    EXPECT_EQ(Log::Log.back(), "EndScene");
    EXPECT_FALSE(doc->Painting);
    Paint(*doc);
    EXPECT_EQ(Log::With("Rect").size(), 1u);
    EXPECT_EQ(Log::Depth, 0);
}

TEST(ElementPaint, PaintingTreesDeeperThanTheStackCostsNoOverflow)
{
    // Built without the parser, which limits nesting itself.
    auto doc = PaintDoc(u"<div id=root></div>");
    TElement* e = &ById(*doc, "root");
    constexpr int depth = 4000;
    for (int i = 0; i < depth; ++i)
        e = e->Add(doc->CreateElement(u"div"));
    // Content in view, for every box around it.
    e->SetInnerText(u"x");
    // Styling and laying such a tree out is not what this test is about:
    // they get a stack of their own.
    CallOnFreshStack(size_t(1) << 30, [&] { doc->CalcSize(800, 600); });
    int drawn = 0;
    doc->BeforeElementDraw = [&](TElement* E) { drawn += E->Tag() == u"div"; };
    // A paint on a stack far too small for the tree.
    CallOnFreshStack(size_t(3) << 20, [&] { Paint(*doc); });
    EXPECT_EQ(drawn, depth + 1);
    EXPECT_EQ(Log::Depth, 0);
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

TEST(ResizeHint, TheSizeOfTheBoxBeingResizedShowsBesideIt)
{
    struct Case {
        TElementFlag Tracking;
        int UserWidth, UserHeight;
        std::string Text;
    } cases[] = {
        { efHSizeTracking, 0, 0, "DrawString 120 px" },
        { efHSizeTracking, 150, 0, "DrawString 150 px" },
        { efVSizeTracking, 0, 0, "DrawString 40 px" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        auto doc = PaintDoc(u"<div id=d style='width:120px; height:40px; resize:both; overflow:auto'></div>");
        TElement& d = ById(*doc, "d");
        d.Flags.Include(c.Tracking);
        d.SetUserWidth(c.UserWidth);
        d.SetUserHeight(c.UserHeight);
        doc->SizingElement = &d;
        Paint(*doc);
        EXPECT_TRUE(TPaintLogCanvas::Has(c.Text)) << ::testing::PrintToString(TPaintLogCanvas::Log);
        doc->SizingElement = nullptr;
    }
    // A host that shows the hint itself.
    auto doc = PaintDoc(u"<div id=d style='width:120px; height:40px'></div>");
    TElement* shown = nullptr;
    doc->OnShowResizeHint = [&](TElement* E) { shown = E; };
    doc->SizingElement = &ById(*doc, "d");
    doc->SizingElement->Flags.Include(efHSizeTracking);
    Paint(*doc);
    EXPECT_EQ(shown, doc->SizingElement);
    EXPECT_TRUE(TPaintLogCanvas::With("DrawString").empty());
    doc->SizingElement = nullptr;
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// The rectangle of a box entry ("Rect 1,2,3,4 ..."); False for entries
// without one.
bool EntryBox(const std::string& E, plat::TRectF& R)
{
    static const char* const kWords[] = { "FillRect ", "Rect ", "Shadow ", "RoundRect ", "Ellipse ", "FillEllipse " };
    for (const char* w : kWords)
        if (E.compare(0, std::strlen(w), w) == 0)
            return std::sscanf(E.c_str() + std::strlen(w), "%f,%f,%f,%f", &R.Left, &R.Top, &R.Right, &R.Bottom) == 4;
    return false;
}

bool Meets(const plat::TRectF& A, const plat::TRectF& B)
{
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Where the text of each text element lies on the page.
std::map<std::string, plat::TRectF> TextRects(TQzDocument& Doc)
{
    std::map<std::string, plat::TRectF> out;
    WalkBelow(&Doc, [&](TQzNode* N) {
        if (auto* e = ElementCast(N); e && e->IsText() && e->FirstRun()) {
            const plat::TRectF r = e->FirstRun()->R();
            out[U8(static_cast<TTextElement*>(e)->Text)]
                = layout::Moved(r, e->SurfaceLeft(), e->SurfaceTop());
        }
        return TQzWalkStep::Descend;
    });
    return out;
}

// Paints Html whole and then only Clip: the repaint holds, in their order,
// every box and text the whole view paints there; how many those were.
size_t ExpectRepaintMatchesWhole(const plat::String& Html, const plat::TRect& clip)
{
    auto doc = PaintDoc(Html);
    Paint(*doc);
    const std::vector<std::string> whole = Log::Log;
    const std::map<std::string, plat::TRectF> texts = TextRects(*doc);
    const plat::TRectF clipF { float(clip.Left), float(clip.Top), float(clip.Right), float(clip.Bottom) };
    Log::Reset();
    doc->Draw(&DestSurface(), { 0, 0, 800, 600 }, clip, 0, 0, 0);
    const std::vector<std::string> part = Log::Log;

    size_t at = 0, expected = 0;
    for (const std::string& e : whole) {
        plat::TRectF r;
        bool inside = EntryBox(e, r) && Meets(r, clipF);
        if (e.compare(0, 11, "DrawString ") == 0)
            if (auto t = texts.find(e.substr(11)); t != texts.end())
                inside = Meets(t->second, clipF);
        if (!inside)
            continue;
        ++expected;
        const auto found = std::find(part.begin() + ptrdiff_t(at), part.end(), e);
        EXPECT_TRUE(found != part.end()) << e;
        if (found != part.end())
            at = size_t(found - part.begin()) + 1;
    }
    return expected;
}

// A repaint of a small rectangle paints, in their order, every box and
// text the whole view paints there, also of boxes whose painting lies away
// from their place in the flow: a tall float and a shifted box met before
// the rectangle, a transformed and a shadowed box, content overflowing a
// short box, an inline box over several lines, text with a shadow.
TEST(ElementPaint, ARepaintOfARectanglePaintsWhatTheWholeViewPaintsThere)
{
    plat::String html = u"<div style='float:left; width:50px; height:400px; background:#f00'></div>"
                        u"<div style='position:relative; top:260px; height:10px; border:1px solid #0f0'></div>"
                        u"<div style='transform:translate(0, 250px); height:10px; background:#00f'></div>"
                        u"<div style='box-shadow:0 240px 0 #888; height:10px'></div>"
                        u"<div style='height:10px'><div style='margin-top:250px; height:10px; background:#0ff'></div></div>"
                        u"<p style='width:120px'><span style='background:#ff0'>";
    for (int i = 0; i < 12; ++i)
        html += u"s" + plat::IntToStr(i) + u" ";
    html += u"</span></p>";
    for (int i = 0; i < 30; ++i)
        html += u"<p style='margin:0" + plat::String(i == 14 ? u"; text-shadow:0 30px #000" : u"") + u"'>t"
            + plat::IntToStr(i) + u"</p>";
    // The overflowing content and the inline box's lines reach it.
    EXPECT_GE(ExpectRepaintMatchesWhole(html, { 40, 240, 200, 300 }), 3u);
}

// Floats and shadowed boxes take part in the walk over the lines: a float
// placed below the float before it, a shadowed float, a shadow reaching
// down from a box lines above, a float overflowing the short box that
// holds it; and an absolute box far from the static box holding it.
TEST(ElementPaint, ARepaintFindsFloatsAndShadowsAwayFromTheirLines)
{
    plat::String html = u"<div style='height:5px'><div style='float:left; width:20px; height:190px; background:#f0f'></div></div>"
                        u"<div><div style='position:absolute; top:200px; left:500px; width:10px; height:10px; background:#0ff'></div></div>"
                        u"<div style='float:left; width:300px; height:150px; background:#f00'></div>"
                        u"<div style='float:left; width:300px; height:30px; background:#0f0'></div>"
                        u"<div style='box-shadow:0 200px 0 #888; height:10px'></div>"
                        u"<div style='float:right; width:40px; height:10px; background:#00f; box-shadow:0 190px 4px #444'></div>"
                        u"<div style='float:right; width:40px; height:10px; background:#ff0'></div>";
    for (int i = 0; i < 40; ++i)
        html += u"<p style='margin:0'>t" + plat::IntToStr(i) + u"</p>";
    EXPECT_GE(ExpectRepaintMatchesWhole(html, { 0, 160, 800, 220 }), 5u);
}

// Far down a very tall page (past a million pixels) the lines in view
// still paint: the walk over the lines must not take them for lying below
// everything.
TEST(ElementPaint, LinesFarDownATallPagePaint)
{
    for (int tall : { 900000, 1500000, 6000000 }) {
        SCOPED_TRACE(tall);
        plat::String html = u"<div style='height:" + plat::IntToStr(tall) + u"px'></div>";
        for (int i = 0; i < 40; ++i)
            html += u"<p style='margin:0'>far" + plat::IntToStr(i) + u"</p>";
        auto doc = PaintDoc(html);
        Log::Reset();
        doc->Draw(&DestSurface(), { 0, 0, 800, 600 }, { 0, tall, 800, tall + 600 }, 0, float(tall), 0);
        const std::vector<std::string> texts = TPaintLogCanvas::With("DrawString");
        EXPECT_NE(std::find(texts.begin(), texts.end(), "DrawString far0"), texts.end()) << ::testing::PrintToString(texts);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "DrawString far20"), texts.end());
    }
}

} // namespace
} // namespace qz::test
