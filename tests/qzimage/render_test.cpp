// Pages rendered to pictures: the screen view at a width, the whole page,
// printed pages, the files a page may read, and SVG output checked by
// xmllint and by an independent renderer (rsvg-convert) against our own
// bitmap of the same page.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <utility>

#include "htmldraw/element/textelement.h"
#include "htmldraw/htmldraw.h"
#include "imagetest.h"
#include "oracle/pixeldiff.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"
#include "programs.h"
#include "qztables/tablesunit.h"

namespace qz::test {
namespace {

const char16_t* const kBlock = u"<html><body style=\"margin:0\">"
                               u"<div style=\"width:50px;height:30px;background:#ff0000\"></div></body></html>";

TQzRenderRequest Request(plat::String Html, int32_t W, int32_t H, float Scale = 1)
{
    TQzRenderRequest r;
    r.HTML = std::move(Html);
    r.Width = W;
    r.Height = H;
    r.Scale = Scale;
    return r;
}

TEST(RenderView, SizeAndScale)
{
    RegisterBoxFont();
    struct {
        float Scale;
        int W, H; // of the picture
        int RedX, RedY, WhiteX, WhiteY;
    } cases[] = {
        { 1, 200, 100, 49, 29, 51, 31 },
        { 2, 400, 200, 99, 59, 102, 62 },
        { 0.5f, 100, 50, 24, 14, 26, 16 },
    };
    for (const auto& c : cases) {
        const plat::TBitmap32 b = RenderHTMLToBitmap(Request(kBlock, 200, 100, c.Scale));
        ASSERT_EQ(b.Width(), c.W) << c.Scale;
        ASSERT_EQ(b.Height(), c.H) << c.Scale;
        EXPECT_EQ(OnWhite(b, 1, 1), 0xFFFF0000u) << c.Scale;
        EXPECT_EQ(OnWhite(b, c.RedX, c.RedY), 0xFFFF0000u) << c.Scale;
        EXPECT_EQ(OnWhite(b, c.WhiteX, c.WhiteY), 0xFFFFFFFFu) << c.Scale;
        // A page without a background shows on opaque white.
        EXPECT_EQ(b.Pixel(c.W - 1, c.H - 1), 0xFFFFFFFFu) << c.Scale;
    }
}

TEST(RenderView, FullPageIsAsLongAsTheDocument)
{
    RegisterBoxFont();
    const plat::String html = u"<html><body style=\"margin:0\"><div style=\"height:700px\"></div>"
                              u"<div style=\"height:20px;background:#0000ff\"></div></body></html>";
    const plat::TBitmap32 b = RenderHTMLToBitmap(Request(html, 300, 0));
    EXPECT_EQ(b.Width(), 300);
    EXPECT_EQ(b.Height(), 720);
    EXPECT_EQ(OnWhite(b, 10, 710), 0xFF0000FFu);
    // A given height cuts the view.
    EXPECT_EQ(RenderHTMLToBitmap(Request(html, 300, 400)).Height(), 400);
}

// The page is styled for the width of the view it is drawn in, at a given
// height and for the whole page; the picture comes with its document when
// asked.
TEST(RenderView, MediaQueriesFollowTheView)
{
    RegisterBoxFont();
    const plat::String html = u"<html><head><style>div { height: 20px; background: #ff0000 }"
                              u"@media (max-width: 500px) { div { background: #0000ff } }"
                              u"@media (min-width: 501px) { div { background: #00ff00 } }"
                              u"</style></head><body style=\"margin:0\"><div></div></body></html>";
    struct {
        int W, H;
        uint32_t Colour;
    } cases[] = {
        { 400, 100, 0xFF0000FFu },
        { 800, 400, 0xFF00FF00u },
        { 501, 30, 0xFF00FF00u },
        { 500, 30, 0xFF0000FFu },
        { 800, 0, 0xFF00FF00u },
        { 400, 0, 0xFF0000FFu },
    };
    for (const auto& c : cases) {
        const TQzRenderedPicture p = RenderHTMLPicture(Request(html, c.W, c.H));
        ASSERT_NE(p.Document, nullptr);
        EXPECT_EQ(OnWhite(p.Bitmap, 5, 5), c.Colour) << c.W << " x " << c.H;
        EXPECT_EQ(OnWhite(RenderHTMLToBitmap(Request(html, c.W, c.H)), 5, 5), c.Colour) << c.W << " x " << c.H;
    }
}

// A request handed over is drawn as one kept by the caller, though its text
// is freed once the page is read: nothing drawn later may still read it
// (the sanitizer sees a read of the freed text).
TEST(RenderView, AHandedOverRequestDrawsAsAKeptOne)
{
    RegisterBoxFont();
    const plat::String html = u"<html><head><title>Kept</title><style>p.x { color: #0000ff; font: 16px/20px 'DejaVu Sans' }"
                              u"</style></head><body style=\"margin:0\"><p class=\"x\" title=\"a title\">Words of a "
                              u"paragraph &amp; an entity</p><pre>  pre\n  text</pre><textarea>area text</textarea>"
                              u"<input value=\"a value\"><ul><li>item</li></ul></body></html>";
    const TQzRenderRequest kept = Request(html, 300, 200);
    TQzRenderRequest handed = kept;
    const TQzRenderedPicture a = RenderHTMLPicture(kept);
    const TQzRenderedPicture b = RenderHTMLPicture(std::move(handed));
    EXPECT_EQ(kept.HTML, html);
    EXPECT_TRUE(handed.HTML.empty());
    ASSERT_EQ(a.Bitmap.Width(), b.Bitmap.Width());
    ASSERT_EQ(a.Bitmap.Height(), b.Bitmap.Height());
    int different = 0, drawn = 0;
    for (int y = 0; y < a.Bitmap.Height(); ++y)
        for (int x = 0; x < a.Bitmap.Width(); ++x) {
            different += a.Bitmap.Pixel(x, y) != b.Bitmap.Pixel(x, y);
            drawn += a.Bitmap.Pixel(x, y) != 0xFFFFFFFFu;
        }
    EXPECT_EQ(different, 0);
    EXPECT_GT(drawn, 100);
}

// A bold or italic word inside a paragraph is drawn in its own face: the
// same word on the next line, after a hidden run of the same width, is the
// reference (it is a run of its own there).
TEST(RenderView, StyledWordsInsideARunKeepTheirFace)
{
    for (const char16_t* tag : { u"b", u"i" }) {
        const plat::String t(tag);
        // (A DOCTYPE: the reference line holds no text of the block, which
        // in quirks mode leaves the block's strut out of it.)
        const plat::String html = u"<!DOCTYPE html><html><body style=\"margin:0;font:24px/30px 'DejaVu Sans'\">"
                                  u"<div>Hello <" + t + u">word</" + t + u"></div>"
                                  u"<div><span style=\"visibility:hidden\">Hello </span><" + t + u">word</" + t + u"></div>"
                                  u"<div>Hello <span>word</span></div></body></html>";
        const plat::TBitmap32 b = RenderHTMLToBitmap(Request(html, 300, 90));
        int differentFromReference = 0, differentFromRegular = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 60; x < 200; ++x) {
                differentFromReference += OnWhite(b, x, y) != OnWhite(b, x, y + 30);
                differentFromRegular += OnWhite(b, x, y) != OnWhite(b, x, y + 60);
            }
        EXPECT_EQ(differentFromReference, 0) << plat::StringToUTF8(t);
        EXPECT_GT(differentFromRegular, 100) << plat::StringToUTF8(t);
    }
}

// A view of a page drawn as the renderer lays it out (stopping below the
// view where it can) or laid out whole.
struct TDrawnView {
    plat::TBitmap32 Picture;
    bool Bounded = false;
    int DocumentHeight = 0;
};

TDrawnView DrawView(const plat::String& Html, int W, int H, bool Bound)
{
    QzCanvasDXEnsureStarted();
    TQzDocument doc(TQzCanvasClassType::Of<TQzCanvasDX>(), false);
    doc.DefaultBackgroundColor = 0xFFFFFFFFu;
    doc.LayoutBound = Bound ? float(H) : 0;
    doc.Parse(Html);
    doc.CalcSize(W, H);
    TDrawnView v;
    v.Bounded = doc.LayoutBounded();
    TQzBitmapDX bitmap(W, H, true);
    bitmap.Pixels().Fill(0xFFFFFFFFu);
    doc.Draw(&bitmap, plat::TRect { 0, 0, W, H }, plat::TRect { 0, 0, W, H }, 0, 0, 0);
    v.Picture = std::move(bitmap.Pixels());
    // Laid out again without the bound, the page is as long as it is.
    doc.LayoutBound = 0;
    doc.CalcSize(W, H);
    EXPECT_FALSE(doc.LayoutBounded());
    v.DocumentHeight = doc.DocumentHeight;
    return v;
}

int DifferentPixels(const plat::TBitmap32& A, const plat::TBitmap32& B)
{
    int n = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            n += A.Pixel(x, y) != B.Pixel(x, y);
    return n;
}

// What lies far below a view is left out of its layout only where none of
// it paints into the view: each tail below sits under a spacer well past
// the view's bottom (and the slack below it), and reaches up into the view
// in its own way, or sizes a box the view shows. Each picture equals that
// of the page laid out whole; the point named shows the tail's colour.
TEST(RenderView, WhatLiesBelowTheViewIsLeftOutOnlyWhereItCannotShow)
{
    RegisterBoxFont();
    QzTablesEnsureStarted();
    constexpr int W = 300, H = 200;
    // 2000 px of lines.
#define TALL                                                                                                           \
    u"<div style='height:50px'>a</div><div style='height:50px'>b</div><div style='height:50px'>c</div>"               \
    u"<div style='height:50px'>d</div><div style='height:1800px'></div>"
    // The tail starts 2100 px down.
    const plat::String line = u"<div style='height:40px'>one two three</div>";
    struct {
        const char* Name;
        const char16_t* Head; // before the spacer
        const char16_t* Tail; // after it
        bool Bounded;
        int X, Y;
        uint32_t Colour; // at X, Y (0: not checked)
    } cases[] = {
        { "plain text", u"", u"", true, 0, 0, 0 },
        { "fixed header at the end", u"",
            u"<div style='position:fixed;top:0;left:0;width:300px;height:40px;background:#0000ff'></div>", false,
            150, 20, 0xFF0000FFu },
        { "negative margin", u"", u"<div style='margin-top:-2080px;height:50px;background:#00ff00'></div>", false, 150,
            20, 0xFF00FF00u },
        { "absolute box with top", u"",
            u"<div style='position:absolute;top:20px;left:10px;width:50px;height:50px;background:#ff0000'></div>",
            false, 30, 40, 0xFFFF0000u },
        { "relative offset", u"",
            u"<div style='position:relative;top:-2080px;height:50px;background:#ff0000'></div>", false, 150, 20,
            0xFFFF0000u },
        { "transform", u"",
            u"<div style='transform:translateY(-2080px);height:50px;background:#ff0000'></div>", false, 150, 20,
            0xFFFF0000u },
        { "float pulled up", u"",
            u"<div style='float:left;margin-top:-2080px;width:80px;height:50px;background:#00ff00'></div>", false, 40,
            20, 0xFF00FF00u },
        { "shadow cast upwards", u"",
            u"<div style='height:20px;box-shadow:0 -2080px 0 #ff0000'></div>", false, 150, 30, 0xFFFF0000u },
        // The tail stays below, but sizes a box in the view.
        { "float beside the tail", u"<div style='float:right;width:60px;height:3000px;background:#00ff00'></div>", u"",
            true, 270, 150, 0xFF00FF00u },
        // A box centred beside a tall one lies below the view, unless the
        // tall one is cut short.
        // Placed from the bottom of a box the view sizes: the bound holds.
        { "absolute box at the bottom of a fixed one",
            u"<div style='position:fixed;top:0;bottom:0;left:0;width:40px'><div style='position:absolute;bottom:0;"
            u"left:0;width:40px;height:30px;background:#0000ff'></div></div>",
            u"", true, 20, 185, 0xFF0000FFu },
        { "table cell centred in its row",
            u"<table style='border-spacing:0'><tr><td style='vertical-align:middle;padding:0'>"
            u"<div style='width:50px;height:400px;background:#0000ff'></div></td>"
            u"<td style='padding:0'><div style='height:600px'></div>" TALL u"</td></tr></table>",
            u"", true, 25, 150, 0xFFFFFFFFu },
        { "flex item centred in its line",
            u"<div style='display:flex;align-items:center'><div style='width:50px;height:400px;background:#0000ff'></div>"
            u"<div><div style='height:600px'></div>" TALL u"</div></div>",
            u"", true, 25, 150, 0xFFFFFFFFu },
        { "columns balanced over all the content",
            u"<div style='column-count:2;column-gap:0'><div style='height:900px;background:#00ff00'></div>"
            u"<div style='height:900px;background:#0000ff'></div></div>",
            u"", true, 200, 100, 0xFF0000FFu },
        { "gradient over the whole page", u"", u"", false, 0, 0, 0 },
        { "absolute box in a box of the tail", u"",
            u"<div style='position:relative'><span style='position:absolute;top:0;right:0'>#</span>x</div>", true, 0,
            0, 0 },
        // The boxes of a subtree are made when the layout reaches it: what
        // the view shows must come out as a whole layout makes it.
        { "margin collapsing through boxes made late",
            u"<div style='background:#0000ff'><div><div style='margin-top:30px;height:20px;background:#ff0000'></div>"
            u"</div></div>",
            u"", true, 150, 40, 0xFFFF0000u },
        { "list markers and counters in the view and below",
            u"<style>.n::before{content:counter(k) '.';counter-increment:k}</style>"
            u"<ol style='margin:0'><li>a</li><li><div>b</div></li></ol><div class=n></div><div><div class=n></div></div>",
            u"<ol><li>c</li></ol><div class=n></div>", true, 0, 0, 0 },
        { "line wider than the view below it", u"<div style='white-space:nowrap'>one two three four five six seven</div>",
            u"<div><div style='white-space:nowrap'>one two three four five six seven eight nine ten eleven twelve</div>"
            u"</div>",
            true, 0, 0, 0 },
        { "absolute box in a box made late",
            u"<div><div style='position:relative;left:10px'>x<div style='position:absolute;top:5px;right:5px;width:20px;"
            u"height:20px;background:#0000ff'></div></div></div>",
            u"", true, 290, 15, 0xFF0000FFu },
        { "float in a box made late", u"<div><div style='float:right;width:60px;height:120px;background:#00ff00'></div>"
            u"<div>one two three four five six seven eight nine ten eleven</div></div>",
            u"", true, 270, 100, 0xFF00FF00u },
    };
    for (const auto& c : cases) {
        const bool gradient = std::string(c.Name) == "gradient over the whole page";
        plat::String html = u"<html><body style='margin:0;font:20px/24px QzBox";
        html += gradient ? u";background:linear-gradient(#ffffff,#000000)'>" : u"'>";
        html += c.Head;
        // In a box of its own, so that the tail follows a box that could
        // end early.
        html += u"<div><div style='height:900px'></div>";
        for (int i = 0; i < 30; ++i)
            html += line;
        html += u"</div>";
        html += c.Tail;
        html += u"</body></html>";
        const TDrawnView bounded = DrawView(html, W, H, true), whole = DrawView(html, W, H, false);
        EXPECT_EQ(bounded.Bounded, c.Bounded && !gradient) << c.Name;
        EXPECT_FALSE(whole.Bounded) << c.Name;
        EXPECT_EQ(DifferentPixels(bounded.Picture, whole.Picture), 0) << c.Name;
        EXPECT_EQ(bounded.DocumentHeight, whole.DocumentHeight) << c.Name;
        if (c.Colour) {
            EXPECT_EQ(OnWhite(bounded.Picture, c.X, c.Y), c.Colour) << c.Name;
        }
    }
#undef TALL
}

// What the style pass of a view left for later (the subtrees the bounded
// layout never reached) is styled by whatever needs it next, as a whole
// pass styles it: every element's style and marks, element by element.
std::string StyleMarks(TQzDocument& Doc)
{
    std::string marks;
    WalkBelow(&Doc, [&](TQzNode* N) {
        TElement* e = ElementCast(N);
        TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
        if (!s)
            return TQzWalkStep::Skip;
        marks += plat::StringToUTF8(e->Tag()) + ':' + std::to_string(int(s->Display())) + ','
            + std::to_string(int(s->Position())) + ',' + std::to_string(int(s->Float())) + ','
            + std::to_string(s->IntFontSize) + ',' + std::to_string(s->MarginTopPx()) + ','
            + std::to_string(e->Flags.Contains(efVisible)) + std::to_string(e->Flags.Contains(efHasOutOfFlowElements))
            + std::to_string(e->Flags.Contains(efHasFloatElements)) + std::to_string(e->Flags.Contains(efStyleCalculated));
        // What generated content says (counters are read in order).
        for (TStyledHTMLNode* g : { e->Before(), e->After() })
            if (g)
                marks += '[' + plat::StringToUTF8(g->InnerText()) + ']';
        marks += ';';
        return TQzWalkStep::Descend;
    });
    return marks;
}

// Pages whose sheets (no style attributes, which are never left for
// later) put something below the view that reaches into it, or read what
// is styled in order, in a subtree the pass could leave unstyled. Each
// bounded picture equals the whole one, and the point named shows the
// colour the tail gives it.
TEST(RenderView, StylesLeftForLaterAreThoseOfAWholePass)
{
    RegisterBoxFont();
    constexpr int W = 300, H = 200;
    struct {
        const char* Name;
        const char16_t* Sheet;
        const char16_t* Head; // in the view
        const char16_t* Tail; // 2100 px down, before more lines
        int X, Y;
        uint32_t Colour; // at X, Y (0: not checked)
        bool Left; // the view styles fewer elements (checked when true)
    } cases[] = {
        { "plain tail", u".x{color:#ff0000}", u"", u"<div class=x><p>one <b>two</b></p><ul><li>three</li></ul></div>", 0,
            0, 0, true },
        { "fixed box from the sheet",
            u".f{position:fixed;top:0;left:0;width:300px;height:40px;background:#0000ff}", u"",
            u"<div><div><div class=f></div></div></div>", 150, 20, 0xFF0000FFu, false },
        { "negative margin from the sheet", u".m{margin-top:-2080px;height:50px;background:#00ff00}", u"",
            u"<div><div><div class=m></div></div></div>", 150, 20, 0xFF00FF00u, false },
        { "transform from the sheet", u"div > .t{transform:translateY(-2080px);height:50px;background:#ff0000}", u"",
            u"<div><div><div class=t></div></div></div>", 150, 20, 0xFFFF0000u, false },
        { "::before pulled up", u".b::before{content:'';display:block;margin-top:-2080px;height:30px;background:#0000ff}",
            u"", u"<div><div><div class=b>x</div></div></div>", 150, 30, 0xFF0000FFu, false },
        // The link state is set as the element is styled.
        { "rule behind a state the pass sets",
            u"a:link{display:block;position:relative;top:-2080px;height:30px;background:#ff0000}", u"",
            u"<div><div><a href='x'>link</a></div></div>", 150, 35, 0xFFFF0000u, false },
        // The view's reader comes after a subtree that steps the counter.
        { "counter stepped in a subtree before its reader",
            u".n{counter-increment:k}.r::before{content:counter(k, lower-roman);font:20px 'DejaVu Sans'}",
            u"<div><div class=n></div><div class=n></div><div class=n></div></div><div class=r></div>", u"", 0, 0, 0,
            true },
        { "structural rules read later siblings", u"p:last-child{background:#ff0000}p:first-child{color:#0000ff}",
            u"<div><p>a</p><p>b</p></div>", u"<div><p>c</p><p>d</p></div>", 0, 0, 0, true },
        { "float in the tail", u".fl{float:right;width:40px;height:40px;background:#00ff00}", u"",
            u"<div><div><div class=fl></div>text</div></div>", 0, 0, 0, false },
    };
    for (const auto& c : cases) {
        plat::String html = u"<html><head><style>body{margin:0;font:20px/24px QzBox}.sp{height:2100px}";
        html += c.Sheet;
        html += u"</style></head><body><div>";
        html += c.Head;
        html += u"<div class=sp></div></div><div>";
        html += c.Tail;
        for (int i = 0; i < 30; ++i)
            html += u"<div><p>one two three</p></div>";
        html += u"</div></body></html>";
        QzCanvasDXEnsureStarted();
        TQzDocument whole(TQzCanvasClassType::Of<TQzCanvasDX>(), false), view(TQzCanvasClassType::Of<TQzCanvasDX>(), false);
        for (TQzDocument* d : { &whole, &view }) {
            d->DefaultBackgroundColor = 0xFFFFFFFFu;
            d->CalcSize(W, H);
        }
        view.LayoutBound = H;
        whole.Parse(html);
        view.Parse(html);
        whole.CalcSize(W, H);
        view.CalcSize(W, H);
        if (c.Left) {
            EXPECT_LT(view.StyledElementCount, whole.StyledElementCount) << c.Name;
        }
        const auto draw = [&](TQzDocument& D) {
            TQzBitmapDX bitmap(W, H, true);
            bitmap.Pixels().Fill(0xFFFFFFFFu);
            D.Draw(&bitmap, plat::TRect { 0, 0, W, H }, plat::TRect { 0, 0, W, H }, 0, 0, 0);
            return std::move(bitmap.Pixels());
        };
        const plat::TBitmap32 bounded = draw(view), all = draw(whole);
        EXPECT_EQ(DifferentPixels(bounded, all), 0) << c.Name;
        if (c.Colour) {
            EXPECT_EQ(OnWhite(bounded, c.X, c.Y), c.Colour) << c.Name;
        }
        // Asked for what lies under a point, the view styles the rest.
        view.GetElementAt(10, 10, u"", u"");
        EXPECT_FALSE(view.StylesWait()) << c.Name;
        EXPECT_EQ(StyleMarks(view), StyleMarks(whole)) << c.Name;
        view.LayoutBound = 0;
        view.CalcSize(W, H);
        EXPECT_EQ(view.DocumentHeight, whole.DocumentHeight) << c.Name;
    }
}

// Each way into a view whose styles wait styles the rest first: a layout
// without the bound, one made again at once, the texts prepared ahead.
TEST(RenderView, WhatNeedsTheWholeTreeStylesWhatWaits)
{
    RegisterBoxFont();
    QzCanvasDXEnsureStarted();
    plat::String html = u"<html><head><style>body{margin:0;font:20px/24px QzBox}p{margin:0}</style></head><body>";
    for (int i = 0; i < 100; ++i)
        html += u"<div><p>one two</p><p>three</p></div>";
    html += u"</body></html>";
    TQzDocument whole(TQzCanvasClassType::Of<TQzCanvasDX>(), false);
    whole.Parse(html);
    whole.CalcSize(300, 100);
    const std::string marks = StyleMarks(whole);
    const std::function<void(TQzDocument&)> ways[] = {
        [](TQzDocument& D) {
            D.LayoutBound = 0;
            D.CalcSize(300, 100);
        },
        [](TQzDocument& D) { D.RecalcLayout(); },
        [](TQzDocument& D) { TTextElement::PrepareAhead(D); },
        [](TQzDocument& D) {
            TElement* e = nullptr;
            int32_t at = 0;
            D.GetNearestElement(10, 10, e, at);
        },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        TQzDocument doc(TQzCanvasClassType::Of<TQzCanvasDX>(), false);
        doc.LayoutBound = 100;
        doc.Parse(html);
        doc.CalcSize(300, 100);
        ASSERT_TRUE(doc.StylesWait()) << i;
        ways[i](doc);
        EXPECT_FALSE(doc.StylesWait()) << i;
        EXPECT_EQ(StyleMarks(doc), marks) << i;
    }
}

// A layout made again at once (as the mouse's changes do) lays out whole,
// and so makes the boxes the bounded layout before it left unmade.
TEST(RenderView, ALayoutMadeAgainAfterABoundedOneIsWhole)
{
    RegisterBoxFont();
    QzCanvasDXEnsureStarted();
    plat::String html = u"<html><body style='margin:0;font:20px/24px QzBox'>";
    for (int i = 0; i < 100; ++i)
        html += u"<div><p style='margin:0'>one two</p><p style='margin:0'>three</p></div>";
    html += u"</body></html>";
    TQzDocument doc(TQzCanvasClassType::Of<TQzCanvasDX>(), false);
    doc.LayoutBound = 100;
    doc.Parse(html);
    doc.CalcSize(300, 100);
    ASSERT_TRUE(doc.LayoutBounded());
    EXPECT_LT(doc.CalcHeight(), 100 * 48);
    doc.RecalcLayout();
    EXPECT_FALSE(doc.LayoutBounded());
    EXPECT_EQ(doc.CalcHeight(), 100 * 48);
}

// The renderer's own view of a long page is laid out with the bound; the
// picture of the whole page is not.
TEST(RenderView, ViewsOfAGivenHeightLeaveOutWhatLiesBelow)
{
    RegisterBoxFont();
    plat::String html = u"<html><body style='margin:0;font:20px QzBox'><div style='height:20px;background:#ff0000'></div>";
    for (int i = 0; i < 200; ++i)
        html += u"<p>line</p>";
    html += u"</body></html>";
    const TQzRenderedPicture view = RenderHTMLPicture(Request(html, 300, 100));
    EXPECT_TRUE(view.Document->LayoutBounded());
    EXPECT_EQ(OnWhite(view.Bitmap, 10, 10), 0xFFFF0000u);
    const TQzRenderedPicture page = RenderHTMLPicture(Request(html, 300, 0));
    EXPECT_FALSE(page.Document->LayoutBounded());
    EXPECT_GT(page.Bitmap.Height(), 200 * 20);
}

// A view written to PNG a few rows at a time (at 1000 px wide, parts of 32
// rows) gives the bytes of the whole picture's PNG wherever a part's edge
// could show: blurs cut by the edges (one starting above the page, one
// inside another), a shadow and a gradient across them, text, rounded
// corners, a fixed box at the bottom, other scales and a whole page.
TEST(RenderView, APictureWrittenInPartsIsThePngOfTheWholeOne)
{
    RegisterBoxFont();
    plat::String text = u"<p style='font:16px/19px \"DejaVu Sans\"'>";
    for (int i = 0; i < 4; ++i)
        text += u"Lines of words that wrap across the edges of the parts the picture is written in, again and again. ";
    text += u"</p>";
    struct {
        const char* Name;
        plat::String Body;
        int32_t W, H;
        float Scale;
    } cases[] = {
        // A blur works on what is painted under its box before it: the
        // lines of text it is pulled up over.
        { "blur across edges",
            text + text + u"<div style='margin-top:-120px;height:150px;filter:blur(6px)'></div>" + text, 1000, 400, 1 },
        { "blur above the page and a blur inside a blur",
            text + u"<div style='margin-top:-70px;height:90px;filter:blur(4px)'></div>" + text + text
                + u"<div style='margin-top:-160px;height:200px;filter:blur(3px)'><div style='margin:40px;height:60px;"
                  u"filter:blur(8px)'></div></div>"
                + text,
            1000, 400, 1 },
        { "shadow, gradient, corners",
            u"<div style='margin:60px;height:90px;border-radius:20px;box-shadow:0 10px 30px #000;background:#fff'>"
            u"</div><div style='height:250px;background:linear-gradient(45deg,#f0f,#0ff)'></div>" + text,
            1000, 500, 1 },
        { "fixed box at the bottom",
            text + u"<div style='position:fixed;bottom:0;left:0;right:0;height:70px;background:#336'></div>", 1000, 300,
            1 },
        { "scaled", text + text + u"<div style='margin-top:-60px;height:100px;filter:blur(5px)'></div>" + text, 700, 300,
            1.5f },
        { "whole page, small", text + text + u"<div style='height:3000px;background:linear-gradient(#000,#fff)'></div>",
            1000, 0, 0.2f },
    };
    for (const auto& c : cases) {
        const TQzRenderRequest r = Request(u"<html><body style='margin:0'>" + c.Body + u"</body></html>", c.W, c.H, c.Scale);
        const std::string whole = plat::EncodePNG(RenderHTMLPicture(r).Bitmap);
        const TQzRenderedPNG parts = RenderHTMLToPNG(r);
        EXPECT_TRUE(parts.Document);
        EXPECT_EQ(parts.Bytes == whole, true) << c.Name;
    }
}

TEST(RenderView, BadRequestsRaise)
{
    struct {
        int32_t W, H, Page;
        float Scale;
        const char* Message;
    } cases[] = {
        { 0, 100, 0, 1, "Invalid view size 0 x 100" },
        { 100, -1, 0, 1, "Invalid view size 100 x -1" },
        { 100, 100, 0, 0, "Invalid scale: it must be greater than 0" },
        { 100, 100, 0, NAN, "Invalid scale: it must be greater than 0" },
        { 100, 100, -1, 1, "Invalid page number -1" },
        { 40000, 100, 0, 1, "The picture would be 40000 pixels on a side (at most 32000)" },
        { 100, 100, 3, 1, "Page 3 is out of range: the document has 1 page" },
    };
    for (const auto& c : cases) {
        TQzRenderRequest r = Request(kBlock, c.W, c.H, c.Scale);
        r.Page = c.Page;
        try {
            (void)RenderHTMLToBitmap(r);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

TEST(RenderPage, PrintedPageOnWhite)
{
    RegisterBoxFont();
    plat::String html = u"<html><head><style>@page { size: 400px 300px; margin: 0 } p { margin: 0 }</style></head>"
                        u"<body style=\"margin:0;font:20px QzBox\">"
                        u"<div style=\"width:100px;height:50px;background:#00ff00\"></div>";
    // Lines enough for a second page.
    for (int i = 0; i < 15; ++i)
        html += u"<p>line</p>";
    html += u"</body></html>";
    TQzRenderRequest r = Request(html, 100, 100, 2);
    r.Page = 1;
    const plat::TBitmap32 b = RenderHTMLToBitmap(r);
    EXPECT_EQ(b.Width(), 800);
    EXPECT_EQ(b.Height(), 600);
    EXPECT_EQ(OnWhite(b, 100, 50), 0xFF00FF00u);
    EXPECT_EQ(b.Pixel(300, 200), 0xFFFFFFFFu);
    r.Page = 2;
    // The second page holds lines, not the block.
    EXPECT_NE(OnWhite(RenderHTMLToBitmap(r), 100, 50), 0xFF00FF00u);
    r.Page = 3;
    EXPECT_THROW((void)RenderHTMLToBitmap(r), plat::Exception);
}

// An SVG image's text is recorded with fonts of the short-lived document
// that rendered it; the image keeps them alive while it is drawn, on
// screen and on a printed page (they were read after being freed).
TEST(RenderFiles, TextOfAnSVGImagePaintsAfterItsDocumentIsGone)
{
    QzImageEnsureStarted();
    TTempFolder t;
    t.Write("label.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"40\">"
        "<text x=\"0\" y=\"30\" font-family=\"DejaVu Sans\" font-size=\"30\" fill=\"#000000\">HH</text></svg>");
    const std::string page = t.Write("page.html",
        "<html><body style=\"margin:0\"><img src=\"label.svg\" style=\"display:block\"></body></html>");
    for (int32_t printed : { 0, 1 }) {
        TQzRenderRequest r = Request(plat::UTF8ToString(plat::ReadFileBytes(plat::UTF8ToString(page))), 200, 100);
        r.FileName = plat::UTF8ToString(page);
        r.Page = printed;
        const plat::TBitmap32 b = RenderHTMLToBitmap(r);
        // The text leaves dark pixels in the image's place.
        int dark = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                dark += (OnWhite(b, x, y) & 0xFF) < 96;
        EXPECT_GT(dark, 20) << "page " << printed;
    }
}

TEST(RenderFiles, LinksReadOnlyInsideTheRoot)
{
    RegisterBoxFont();
    TTempFolder t;
    const std::string inside = "div { width: 40px; height: 40px; background: #0000ff }";
    t.Write("site/_static/blue.css", inside);
    t.Write("outside.css", "div { background: #00ff00 !important }");
    const plat::String html = u"<html><head><link rel=\"stylesheet\" href=\"../_static/blue.css?v=3\">"
                              u"<link rel=\"stylesheet\" href=\"../../outside.css\"></head>"
                              u"<body style=\"margin:0\"><div></div></body></html>";
    const std::string page = t.Write("site/docs/page.html", "");
    struct {
        std::string Root;
        uint32_t Want;
    } cases[] = {
        // The page's own folder: the sheet one level up is refused too.
        { "", 0xFFFFFFFFu },
        { (t.Path / "site").string(), 0xFF0000FFu },
        { t.Path.string(), 0xFF00FF00u },
    };
    for (const auto& c : cases) {
        TQzRenderRequest r = Request(html, 100, 100);
        r.FileName = plat::UTF8ToString(page);
        r.RootFolder = plat::UTF8ToString(c.Root);
        EXPECT_EQ(OnWhite(RenderHTMLToBitmap(r), 20, 20), c.Want) << c.Root;
    }
}

// A page's own fonts as WOFF2 and WOFF beside it: the text comes out in the
// box font (solid blocks, where the fallback leaves white inside its
// letters), printed too, and the SVG of the page names the family.
TEST(RenderFiles, WebFontsDrawTheirTextAndKeepTheirNameInSVG)
{
    QzImageEnsureStarted();
    TTempFolder t;
    const auto page = [&](const std::string& Family, const std::string& File) {
        return "<html><head><style>@page { size: 200px 100px; margin: 0 }"
               "@font-face { font-family: WebBox; src: url(fonts/" + File + ") format('" + File.substr(File.find('.') + 1)
            + "') }p { margin: 0; font: 40px/50px " + Family + "; color: #000000 }</style></head>"
              "<body style=\"margin:0\"><p>HH</p></body></html>";
    };
    // The share of dark pixels where the box font's two glyphs stand.
    const auto solid = [](const plat::TBitmap32& B) {
        int dark = 0, all = 0;
        for (int y = 8; y < 42; ++y)
            for (int x = 2; x < 78; ++x, ++all)
                dark += (OnWhite(B, x, y) & 0xFF) < 96;
        return double(dark) / all;
    };
    for (const std::string file : { "box.woff2", "box.woff" }) {
        std::filesystem::create_directories(t.Path / "fonts");
        std::filesystem::copy_file(TestDataFolder() + "/fonts/QzBox." + file.substr(4), t.Path / "fonts" / file,
            std::filesystem::copy_options::overwrite_existing);
        for (int32_t printed : { 0, 1 }) {
            TQzRenderRequest r = Request(plat::UTF8ToString(page("WebBox, 'DejaVu Sans'", file)), 200, 100);
            r.FileName = plat::UTF8ToString(t.Write("page.html", ""));
            r.Page = printed;
            EXPECT_GT(solid(RenderHTMLToBitmap(r)), 0.99) << file << " page " << printed;
            TQzRenderRequest fallback = r;
            fallback.HTML = plat::UTF8ToString(page("'DejaVu Sans'", file));
            EXPECT_LT(solid(RenderHTMLToBitmap(fallback)), 0.6) << file << " page " << printed;
        }
        TQzRenderRequest r = Request(plat::UTF8ToString(page("WebBox, 'DejaVu Sans'", file)), 200, 100);
        r.FileName = plat::UTF8ToString((t.Path / "page.html").string());
        r.Page = 1;
        const std::string svg = plat::StringToUTF8(RenderHTMLToSVG(r));
        EXPECT_NE(svg.find("font-family: WebBox;"), std::string::npos) << svg.substr(0, 600);
    }
}

// The two routes: our printed page as a bitmap, and our SVG of it drawn by
// rsvg-convert.
TEST(RenderSVG, IndependentRendererDrawsWhatWePaint)
{
    RegisterBoxFont();
    const std::string xmllint = qztest::FindProgram("xmllint"), rsvg = qztest::FindProgram("rsvg-convert");
    if (xmllint.empty() || rsvg.empty())
        GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
    TTempFolder t;
    const plat::String html = u"<html><head><style>@page { size: 300px 200px; margin: 10px }"
                              u"body { font: 20px QzBox; margin: 0 } </style></head><body>"
                              u"<div style=\"width:120px;height:40px;background:#3366cc\"></div>"
                              u"<p style=\"color:#cc0000;margin:10px 0\">Ab &amp; c</p>"
                              u"<div style=\"margin-left:150px;width:60px;height:30px;background:#22aa22\"></div>"
                              u"</body></html>";
    TQzRenderRequest r = Request(html, 300, 200, 1);
    r.Page = 1;
    const std::string svgFile = t.Write("page.svg", plat::StringToUTF8(RenderHTMLToSVG(r)));
    ASSERT_EQ(std::system(("'" + xmllint + "' --noout '" + svgFile + "'").c_str()), 0);
    t.Write("fonts.conf",
        "<?xml version=\"1.0\"?>\n<fontconfig><include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include><dir>"
            + TestDataFolder() + "/fonts</dir><cachedir>" + (t.Path / "cache").string() + "</cachedir></fontconfig>\n");
    const std::string png = (t.Path / "page.svg.png").string();
    ASSERT_EQ(std::system(("FONTCONFIG_FILE='" + (t.Path / "fonts.conf").string() + "' '" + rsvg + "' -b white -o '"
                              + png + "' '" + svgFile + "'")
                              .c_str()),
        0);
    const plat::TBitmap32 theirs = qztest::LoadPNGFile(png);
    const plat::TBitmap32 ours = RenderHTMLToBitmap(r);
    const qztest::TPixelDiff d = qztest::ComparePixels(ours, theirs, 24);
    ASSERT_TRUE(d.SameSize) << theirs.Width() << " x " << theirs.Height();
    EXPECT_LT(d.Fraction(), 0.01) << d.Differing << " pixels differ";
    // The view box keeps the page's coordinates while the scale sizes it.
    r.Scale = 2;
    const std::string scaled = plat::StringToUTF8(RenderHTMLToSVG(r));
    EXPECT_NE(scaled.find("width=\"600\" height=\"400\" viewBox=\"0 0 300 200\""), std::string::npos);
}

} // namespace
} // namespace qz::test
