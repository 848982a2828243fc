// The layout-and-paint driver: viewport and document size, the restyle,
// relayout and repaint flags, re-entry, the scene a canvas receives, the
// load event and the blended-selection rectangles.

#include "docs.h"
#include "htmldraw/paint/paintvisits.h"
#include "paintlog.h"

namespace qz::test {
namespace {

// A measuring canvas that keeps the scenes it was given; with FullRepaint
// its class asks for whole-view repaints.
template <bool FullRepaint> class TSceneCanvas : public TQzMeasureCanvas {
public:
    // One list for each instantiation: the true and false canvases record separately, while a
    // class derived from one of them shares its list. Being static, it outlives the document and
    // carries over from test to test, so a test has to start by emptying it, as SceneDoc does.
    static inline std::vector<TQzCanvasScene> Scenes;
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self)
    {
        // Starts from the base class's flags and only adds to them, so a canvas with FullRepaint
        // set differs from the plain one in that single flag.
        TQzCanvasFlags f = TQzCanvas::GetFlags(Self);
        if (FullRepaint)
            f.Include(TQzCanvasFlag::qcfFullRepaint);
        return f;
    }
    void BeginScene(const TQzCanvasScene& AScene) override
    {
        // The base call comes first so the canvas is set up as usual; the list then gets a copy,
        // which later changes to the caller's scene cannot alter.
        TQzCanvas::BeginScene(AScene);
        Scenes.push_back(AScene);
    }
};

// Something to stand for a back end's drawing surface.
plat::TObject DestCanvas;

class TLoadCounter : public TQzScriptAdapter {
public:
    int Loads = 0;
    // Starts at -1, which no laid-out document has, so a load event that never ran cannot be
    // mistaken for one that saw a height. The height is taken inside the callback because a later
    // layout may change it.
    float HeightAtLoad = -1;
    void OnLoad(TQzDocument* ADocument) override
    {
        ++Loads;
        HeightAtLoad = ADocument->FOuterRect.Bottom;
    }
};

std::unique_ptr<TQzDocument> BoxDoc(plat::StringView Html, plat::StringView Css = u"")
{
    // The caller's rules follow the font rules, so at equal specificity they win.
    return MakeDoc(Html, BoxFontCss() + plat::String(Css));
}

// Rectangles given and the rectangles expected from them.
struct TRectsCase {
    const char* Name;
    // Not const, because one of the tests has Given edited in place by the merge.
    std::vector<plat::TRectF> Given, Expected;
};

// A document parsed from Html on canvas class T, its record of scenes
// emptied.
template <class T> std::unique_ptr<TQzDocument> SceneDoc(plat::StringView Html)
{
    // Emptied before the document exists, so Scenes[0] in a test is the first scene of this very
    // document. T needs a static Scenes list, which limits it to TSceneCanvas and classes derived
    // from it.
    T::Scenes.clear();
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<T>());
    doc->Parse(plat::String(Html));
    return doc;
}

TEST(DriverLayout, ViewportIsScaledToCssPixelsByTheDocumentDpi)
{
    auto doc = BoxDoc(u"<p>x</p>");
    // 192 dpi is twice the 96 of a CSS pixel, so 800 by 600 device pixels give a client area of
    // 400 by 300. The scene's viewport stays in device pixels, which is why the last check still
    // expects 800 by 600.
    doc->SetDPI(192);
    doc->CalcSize(800, 600);
    EXPECT_EQ(doc->ClientWidth, 400);
    EXPECT_EQ(doc->ClientHeight, 300);
    EXPECT_EQ(doc->ScaledClientWidth, 400);
    EXPECT_FLOAT_EQ(doc->ViewRect.Right, 400);
    EXPECT_EQ(doc->Scene.ViewPort, (plat::TRect { 0, 0, 800, 600 }));
}

TEST(DriverLayout, DocumentHeightFollowsViewportBodyAndContent)
{
    // Height is the expected bottom of the outer rectangle for a view 600 high. In the third case
    // the explicit body height of 50 decides and the 2000 pixels of content overflowing it do not
    // count; the view then raises 50 to 600. Without a body height the same content gives 2000.
    struct Case {
        const char16_t* Css;
        const char16_t* Html;
        float Height;
    } cases[] = {
        // Shorter than the view: as tall as the view.
        { u"", u"<p style='margin:0'>x</p>", 600 },
        // An explicit body height, but never below the view.
        { u"body { height: 900px }", u"<p style='margin:0'>x</p>", 900 },
        { u"body { height: 50px }", u"<div style='height:2000px'></div>", 600 },
        // Content taller than the view.
        { u"", u"<div style='height:2000px'></div>", 2000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Html) + " " + U8(c.Css));
        auto doc = BoxDoc(c.Html, c.Css);
        doc->CalcSize(800, 600);
        EXPECT_FLOAT_EQ(doc->FOuterRect.Bottom, c.Height);
        EXPECT_FLOAT_EQ(doc->FOuterRect.Right, 800);
        EXPECT_GE(doc->DocumentHeight, 0);
    }
}

TEST(DriverLayout, CalcSizeClearsTheLayoutFlagsAndAsksForARepaint)
{
    auto doc = BoxDoc(u"<p id=p>x</p>");
    // Each of these flags is first set to the opposite of what is expected below, so the checks
    // show that CalcSize itself changed them.
    doc->SetChanged(true);
    doc->SetNeedRecalc(true);
    doc->NeedFullRecalc = true;
    doc->NeedRepaint = false;
    doc->CalcSize(800, 600);
    EXPECT_FALSE(doc->Changed());
    EXPECT_FALSE(doc->NeedRecalc());
    EXPECT_FALSE(doc->NeedFullRecalc);
    EXPECT_TRUE(doc->NeedRepaint);
    // Both mark work in progress and have to be down again once CalcSize has returned.
    EXPECT_FALSE(doc->Calculating);
    EXPECT_FALSE(doc->InLayoutPass);
    ASSERT_TRUE(doc->RootFlow);
}

TEST(DriverLayout, RecalcLayoutKeepsTheDocumentSizeAndFiresNothing)
{
    auto doc = BoxDoc(u"<div id=d style='height:2000px'></div>");
    int sizeChanges = 0;
    doc->OnSizeChanged = [&](plat::TObject*) { ++sizeChanges; };
    doc->CalcSize(800, 600);
    EXPECT_EQ(sizeChanges, 1);
    const int height = doc->DocumentHeight;
    // The count is already 1 from CalcSize; a relayout at the same size must leave it there as
    // well as keep the height.
    doc->RecalcLayout();
    EXPECT_EQ(doc->DocumentHeight, height);
    EXPECT_FLOAT_EQ(doc->FOuterRect.Bottom, 2000);
    EXPECT_EQ(sizeChanges, 1);
}

TEST(DriverLayout, LoadEventRunsOnceAfterTheFirstLayout)
{
    auto doc = BoxDoc(u"<div style='height:700px'></div>");
    TLoadCounter adapter;
    doc->SetScriptAdapter(&adapter);
    doc->CalcSize(800, 600);
    // A second layout at another size must not fire the event again. The content is 700 high,
    // above the 600 of the first view, so the height seen by the adapter can only come from the
    // finished layout of the content.
    doc->CalcSize(400, 300);
    EXPECT_EQ(adapter.Loads, 1);
    // The scripts saw the laid-out document.
    EXPECT_FLOAT_EQ(adapter.HeightAtLoad, 700);
    // The adapter is declared after the document and so is destroyed before it; detaching it keeps
    // the document from holding a pointer to a dead object.
    doc->SetScriptAdapter(nullptr);
}

TEST(DriverPaint, DrawInsideBeforePaintOnlyAsksForARepaint)
{
    auto doc = BoxDoc(u"<p>x</p>");
    doc->CalcSize(800, 600);
    bool repaintAsked = false;
    int repaints = 0;
    doc->OnRepaint = [&](plat::TObject*) { ++repaints; };
    // Runs in the middle of the outer Draw, so the Draw and Repaint in it are re-entrant calls.
    // Both may only raise NeedRepaint: the nested Draw must not paint, which PaintCount staying at
    // 1 shows, and Repaint must not call OnRepaint.
    doc->BeforePaint = [&](plat::TObject*) {
        doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
        repaintAsked = doc->NeedRepaint;
        // Lowered between the two calls so that each has to raise it on its own; otherwise the
        // flag left by Draw would hide a Repaint that did nothing.
        doc->NeedRepaint = false;
        doc->Repaint();
        repaintAsked = repaintAsked && doc->NeedRepaint;
    };
    doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
    EXPECT_TRUE(repaintAsked);
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(doc->PaintCount, 1);
    EXPECT_FALSE(doc->Painting);
}

TEST(DriverPaint, DrawRelayoutsWhenAskedAndPaintsOneScene)
{
    using TCanvas = TSceneCanvas<false>;
    auto doc = SceneDoc<TCanvas>(u"<p>x</p>");
    // No CalcSize has run since the parse, so the layout is still due and Draw has to do it,
    // taking the client width from the viewport it is given.
    EXPECT_TRUE(doc->NeedRecalc());
    // The clip rectangle lies inside the viewport and must reach the scene unchanged. The offsets
    // -5 and -7 differ so that a mix-up of x and y would show.
    doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 10, 20, 100, 200 }, -5, -7, 0);
    EXPECT_FALSE(doc->NeedRecalc());
    EXPECT_EQ(doc->ClientWidth, 640);
    ASSERT_EQ(TCanvas::Scenes.size(), 1u);
    EXPECT_EQ(TCanvas::Scenes[0].ClipRect, (plat::TRect { 10, 20, 100, 200 }));
    EXPECT_FLOAT_EQ(TCanvas::Scenes[0].OffsetY, -7);
    EXPECT_EQ(doc->DocOffsetX(), -5);
    EXPECT_TRUE(doc->fCacheReady);
    EXPECT_FALSE(doc->NeedRepaint);
}

TEST(DriverPaint, FullRepaintCanvasClipsToTheWholeView)
{
    using TCanvas = TSceneCanvas<true>;
    auto doc = SceneDoc<TCanvas>(u"<p>x</p>");
    // The same small clip rectangle as in the test before; here the canvas class's flag widens it
    // to the viewport, 0, 0, 640, 480.
    doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 10, 20, 100, 200 }, 0, 0, 0);
    ASSERT_EQ(TCanvas::Scenes.size(), 1u);
    EXPECT_EQ(TCanvas::Scenes[0].ClipRect, (plat::TRect { 0, 0, 640, 480 }));
}

TEST(DriverPaint, NothingIsPaintedWithoutCanvasOrClipArea)
{
    using TCanvas = TSceneCanvas<false>;
    auto doc = SceneDoc<TCanvas>(u"<p>x</p>");
    doc->CalcSize(640, 480);
    doc->Draw(static_cast<plat::TObject*>(nullptr), plat::TRect { 0, 0, 640, 480 });
    doc->NeedRepaint = true;
    // The clip is 60 high but its left and right are both 30, so its area is zero. NeedRepaint is
    // raised by hand just before, so the check below shows that this Draw did not lower it.
    doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 30, 30, 30, 90 }, 0, 0, 0);
    EXPECT_TRUE(TCanvas::Scenes.empty());
    // A zero-sized clip leaves the request standing.
    EXPECT_TRUE(doc->NeedRepaint);
    // Both draws count as paints although neither began a scene.
    EXPECT_EQ(doc->PaintCount, 2);
}

TEST(DriverPaint, DoubleBufferedDrawOnTheMeasuringCanvasPaintsWithoutABuffer)
{
    auto doc = BoxDoc(u"<p>x</p>");
    // The measuring canvas gets no bitmap, so Draw has to fall back to painting directly: B stays
    // empty and the paint still completes. TBufferedCanvas, further down, covers the case where a
    // bitmap class exists.
    doc->DoubleBuffered = true;
    EXPECT_NO_THROW(doc->Draw(&DestCanvas, { 0, 0, 800, 600 }));
    EXPECT_FALSE(doc->B);
    EXPECT_TRUE(doc->fCacheReady);
}

TEST(DriverPaint, AStripPaintVisitsOnlyWhatReachesIntoIt)
{
    // Blocks that paint beyond their line (relative offsets, shadows,
    // outlines), inline boxes over several lines and shadowed text are
    // still bounded: far-off ones are not entered, so the strip costs the
    // same on a page four times as long. Each page is one flow: the
    // blocks of the body, or the lines of one block.
    struct TCase {
        const char* Name;
        plat::String Before, Piece, After;
    } cases[] = {
        { "offset, shadowed and outlined blocks", u"",
            u"<div style='position:relative;top:3px;height:20px'>a</div>"
            u"<div style='height:20px;box-shadow:0 2px 4px #000;outline:1px solid red'>b</div><p>text</p>",
            u"" },
        { "inline boxes", u"<div>",
            u"a <span style='background:#ff0;padding:6px 2px;outline:1px solid red'>boxed</span> "
            u"<em style='border:1px solid #000'>b</em><br>",
            u"</div>" },
        { "text shadows", u"<div style='text-shadow:1px 3px 2px #000'>", u"shadowed <b>text</b><br>", u"</div>" },
        { "inline text shadows", u"<div>", u"a <b style='text-shadow:0 0 4px #00f'>b</b> c<br>", u"</div>" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // strip holds the visits of the strip paint for the short page and the long one. whole is
        // overwritten in the second round, so it ends up with the count of the long page.
        uint64_t strip[2] = {}, whole = 0;
        for (int k = 0; k < 2; ++k) {
            plat::String page = c.Before;
            for (int i = 0; i < (k == 0 ? 100 : 400); ++i)
                page += c.Piece;
            auto doc = BoxDoc(page + c.After);
            doc->CalcSize(640, 480);
            // The offset of -1000 puts the view in the middle of the page, with content before and
            // after it that must not be entered. The second Draw differs only in its clip, the
            // lowest 40 pixels of the view. Each count is read right after the Draw it belongs to.
            doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 0, 0, 640, 480 }, 0, -1000, 0);
            whole = PaintVisits();
            doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 0, 440, 640, 480 }, 0, -1000, 0);
            strip[k] = PaintVisits();
        }
        // Guards the comparisons after it: if the view had shown next to nothing, a small strip
        // count would prove little.
        EXPECT_GT(whole, 30u);
        EXPECT_LT(strip[0], whole / 2);
        // Exact equality, not a bound: 400 pieces must cost no more visits than 100.
        EXPECT_EQ(strip[0], strip[1]);
    }
}

TEST(DriverPaint, ScrolledPixelsRepaintWhereFixedBoxesSit)
{
    using TCanvas = TSceneCanvas<false>;
    auto doc = SceneDoc<TCanvas>(u"<div style='position:fixed; left:10px; top:20px; width:50px; height:30px'></div>"
        u"<div style='height:3000px'></div>");
    // The layout has to run first, because it is what fills FixedBoxes.
    doc->CalcSize(640, 480);
    ASSERT_FALSE(doc->FixedBoxes.empty());
    // A scroll by 40 pixels uncovers a strip 40 high, the clip from 440 to 480. The fixed box lies
    // outside that strip, yet its pixels moved with the scroll, so it has to be listed for
    // repainting as well.
    doc->Scene.ScrollY = -40;
    doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 0, 440, 640, 480 }, 0, -100, 0);
    ASSERT_EQ(TCanvas::Scenes.size(), 1u);
    // Left 10 plus width 50 and top 20 plus height 30 give 60 and 50. The rectangle is in view
    // coordinates: the document offset of -100 does not move a fixed box.
    const std::vector<plat::TRect> expected { { 10, 20, 60, 50 } };
    EXPECT_EQ(TCanvas::Scenes[0].UpdateRects, expected);
    // Without a pixel scroll the clip rectangle alone says what to paint.
    doc->Scene.ScrollY = 0;
    doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 0, 440, 640, 480 }, 0, -100, 0);
    EXPECT_TRUE(TCanvas::Scenes[1].UpdateRects.empty());
}

TEST(DriverPaint, ScrollPositionIsTheNegatedOffsetAndRepaints)
{
    auto doc = BoxDoc(u"<div style='height:3000px'></div>");
    int repaints = 0;
    doc->OnRepaint = [&](plat::TObject*) { ++repaints; };
    // The setters take positive positions while the stored offset is negative: 120 becomes -120,
    // and ScrollTop turns it back. Each setter asks for one repaint, hence the 2 below.
    doc->SetScrollTop(120);
    doc->SetScrollLeft(7);
    EXPECT_FLOAT_EQ(doc->FDocOffsetY, -120);
    EXPECT_EQ(doc->ScrollTop(), 120);
    EXPECT_EQ(doc->ScrollLeft(), 7);
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(doc->RealTop(), 0);
}

TEST(DriverSelection, RectanglesStaySortedByTopAndLineOrder)
{
    using R = plat::TRectF;
    // A new rectangle is placed by its top, and among equal tops by its left edge. In the third
    // case the one added last has top 10 and moves ahead of those at 20 and 40. In the fourth both
    // top and left are equal, so the order of adding stands.
    TRectsCase cases[] = {
        { "second run to the right on one line", { { 0, 0, 10, 10 }, { 10, 0, 20, 10 } },
            { { 0, 0, 10, 10 }, { 10, 0, 20, 10 } } },
        { "a run to the left goes before the last", { { 10, 0, 20, 10 }, { 0, 0, 10, 10 } },
            { { 0, 0, 10, 10 }, { 10, 0, 20, 10 } } },
        { "a higher line goes before lower ones", { { 0, 20, 10, 30 }, { 0, 40, 10, 50 }, { 5, 10, 8, 15 } },
            { { 5, 10, 8, 15 }, { 0, 20, 10, 30 }, { 0, 40, 10, 50 } } },
        { "equal tops keep the order added", { { 0, 20, 10, 30 }, { 0, 20, 5, 25 } },
            { { 0, 20, 10, 30 }, { 0, 20, 5, 25 } } },
    };
    for (const TRectsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new document for each case, so that its list starts empty.
        TQzDocument doc(MeasureClass());
        for (const R& r : c.Given)
            doc.AddSelectionRect(r);
        EXPECT_EQ(doc.SelectionRects, c.Expected);
    }
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

TEST(DriverSelection, PiecesOfOneLineMergeBeforeTheRegionIsPainted)
{
    // In the first case the runs share 18 of 20 pixels in height, from 2 to 20, and become their
    // union, 0, 0, 30, 22. In the third the heights match fully, but a piece lying left of the one
    // before it is kept apart. In the last the fourth rectangle starts at 20, just where the
    // merged line ends, so it shares no height and stays a line of its own.
    TRectsCase cases[] = {
        { "runs of one line", { { 0, 0, 10, 20 }, { 10, 2, 30, 22 } }, { { 0, 0, 30, 22 } } },
        // 8 of 20 pixels overlap: under half of the taller one.
        { "lines overlapping a little", { { 0, 0, 10, 20 }, { 0, 12, 10, 32 } },
            { { 0, 0, 10, 20 }, { 0, 12, 10, 32 } } },
        { "a piece further left", { { 10, 0, 20, 20 }, { 0, 0, 5, 20 } }, { { 10, 0, 20, 20 }, { 0, 0, 5, 20 } } },
        { "three into one, then the next line",
            { { 0, 0, 10, 20 }, { 10, 0, 20, 20 }, { 20, 0, 25, 20 }, { 0, 20, 8, 40 } },
            { { 0, 0, 25, 20 }, { 0, 20, 8, 40 } } },
    };
    for (TRectsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQzDocument::MergeSelectionRects(c.Given);
        EXPECT_EQ(c.Given, c.Expected);
    }
}

TEST(DriverSelection, BlendedSelectionIsPaintedAsOneFillAndStroke)
{
    auto doc = BoxDoc(u"<p>x</p>");
    doc->BlendedSelection = true;
    doc->CalcSize(800, 600);
    doc->AddSelectionRect({ 0, 0, 10, 20 });
    doc->PaintSelectionRegion();
    // Painting the region reads the list and leaves it in place; it is the next Draw that empties
    // it.
    EXPECT_EQ(doc->SelectionRects.size(), 1u);
    // A paint starts a new collection.
    doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
    EXPECT_TRUE(doc->SelectionRects.empty());
}

// The touch markers after the scene: the start's (left) then the end's, at
// the two ends' character points whichever way the selection was made,
// and the magnifier only for the end being dragged.
TEST(DriverSelection, TouchMarkersAreDrawnAtTheRealStartAndEnd)
{
    struct Case {
        const char* Name;
        bool Touch, Inverted;
        TTouchMarkerTracking Tracking;
        size_t Markers, Magnifiers;
    };
    const Case cases[] = {
        { "touch off", false, false, tmNone, 0, 0 },
        { "forward", true, false, tmNone, 2, 0 },
        { "made backwards", true, true, tmNone, 2, 0 },
        { "end dragged", true, false, tmRight, 2, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = PaintDoc(u"<p id=p style='margin:40px'>abcd efgh</p>");
        doc->TouchEnabled = c.Touch;
        doc->TouchMarkerTracking = c.Tracking;
        TTextElement& t = TextOf(*doc, "p");
        TDocSelection& sel = *doc->Selection;
        // Both ends lie in the same text, so only the positions tell which comes first. The
        // inverted case swaps 2 and 7 while the expected points stay the same.
        sel.StartElement = sel.EndElement = &t;
        sel.StartPos = c.Inverted ? 7 : 2;
        sel.EndPos = c.Inverted ? 2 : 7;
        Paint(*doc);
        std::vector<std::string> markers;
        // The marker colour picks the stems out of the log, so any other line drawn by the page is
        // not counted.
        for (const std::string& l : TPaintLogCanvas::With("Line"))
            if (l.find("A09090FE") != std::string::npos)
                markers.push_back(l);
        ASSERT_EQ(markers.size(), c.Markers);
        EXPECT_EQ(TPaintLogCanvas::With("FillPath").size(), c.Magnifiers);
        // Without markers there is nothing to index in the checks that follow.
        if (!c.Markers)
            continue;
        // A stem from the caret's top to 8 px below a font-high caret.
        const plat::TPointF a = t.CharPoint(2, false), b = t.CharPoint(7, false);
        // 28 is the font height of 20 plus the 8 pixels below it. The start's marker comes first
        // in the log even when the selection was made backwards.
        EXPECT_EQ(markers[0], "Line " + Num(a.X) + "," + Num(a.Y) + " " + Num(a.X) + "," + Num(a.Y + 28) + " A09090FE 2 solid");
        EXPECT_EQ(markers[1], "Line " + Num(b.X) + "," + Num(b.Y) + " " + Num(b.X) + "," + Num(b.Y + 28) + " A09090FE 2 solid");
        // The text is drawn before the markers, so they lie on top of it.
        EXPECT_LT(TPaintLogCanvas::IndexOf("DrawString"), TPaintLogCanvas::IndexOf("Line"));
        EXPECT_FLOAT_EQ(sel.LeftPoint.X, a.X);
        EXPECT_FLOAT_EQ(sel.RightPoint.X, b.X);
    }
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// Counts scenes begun and ended; Clear raises while FailClear is set.
class TFailingCanvas : public TQzMeasureCanvas {
public:
    // Static because the document creates its canvas itself and the test holds no pointer to it.
    // The tests set both back to zero before they count.
    static inline int Begun = 0, Ended = 0;
    static inline bool FailClear = false;
    void BeginScene(const TQzCanvasScene& AScene) override
    {
        // Counted only after the base call returns, so a scene whose start raised would not be
        // expected to end.
        TQzCanvas::BeginScene(AScene);
        ++Begun;
    }
    void EndScene() override { ++Ended; }
    void Clear(uint32_t) override
    {
        if (FailClear)
            throw plat::Exception(u"canvas error");
    }
    // Saves and restores of the state, which must balance.
    static inline int Depth = 0;
    static inline bool FailTransform = false;
    void SaveState() override { ++Depth; }
    void RestoreState() override { --Depth; }
    void MatrixTransform(const TQzMatrixData& M, bool Add) override
    {
        // Raises before the base call, so the failing transform is not applied.
        if (FailTransform)
            throw plat::Exception(u"canvas error");
        TQzMeasureCanvas::MatrixTransform(M, Add);
    }
};

class TDesignHost : public TQzDocumentHost {
public:
    bool DesignMode() const override { return true; }
};

TEST(DriverPaint, APaintThatRaisesEndsItsSceneAndTheNextDrawPaints)
{
    TFailingCanvas::Begun = TFailingCanvas::Ended = 0;
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TFailingCanvas>());
    doc->Parse(u"<p>x</p>");
    TFailingCanvas::FailClear = true;
    // Clear raises after the scene has begun. The exception must reach the caller, but only after
    // the scene is ended and Painting is lowered; a flag left up would make the next Draw look
    // like a re-entrant one and paint nothing.
    EXPECT_THROW(doc->Draw(&DestCanvas, { 0, 0, 640, 480 }), plat::Exception);
    EXPECT_EQ(TFailingCanvas::Begun, 1);
    EXPECT_EQ(TFailingCanvas::Ended, 1);
    EXPECT_FALSE(doc->Painting);
    EXPECT_FALSE(doc->fCacheReady);

    // A form designer's control survives a broken page.
    TDesignHost host;
    doc->Control = &host;
    // Clear still raises here; with a host in design mode Draw keeps the exception to itself. This
    // scene is begun and ended too, which makes the total below 3: two failed paints and one good
    // one.
    EXPECT_NO_THROW(doc->Draw(&DestCanvas, { 0, 0, 640, 480 }));
    // The host goes out of scope before the document does, so the pointer to it is taken back
    // first.
    doc->Control = nullptr;

    TFailingCanvas::FailClear = false;
    doc->Draw(&DestCanvas, { 0, 0, 640, 480 });
    EXPECT_EQ(TFailingCanvas::Begun, 3);
    EXPECT_EQ(TFailingCanvas::Ended, 3);
    EXPECT_TRUE(doc->fCacheReady);
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// A bitmap that keeps its size and where it was presented.
class TTestBitmap : public TQzBitmap {
public:
    static inline std::vector<plat::TRectF> Presented;
    TTestBitmap(int32_t W, int32_t H, bool DIB) : TQzBitmap(W, H, DIB), FW(W), FH(H) { }
    int32_t Width() const override { return FW; }
    int32_t Height() const override { return FH; }
    // The bitmap gives itself as its drawing surface. That is a non-null object, and it lets the
    // test recognise the buffer by comparing the scene's Canvas with B. The cast is needed because
    // the method is const.
    plat::TObject* Canvas() const override { return const_cast<TTestBitmap*>(this); }
    void FillRect(const plat::TRect&, uint32_t) override { }
    // Changes the size in place, so the object's address stays the same and a resize can be told
    // from a new bitmap.
    void SetSize(int32_t W, int32_t H) override { FW = W, FH = H; }
    void DrawOnCanvas(plat::TObject*, const plat::TRectF& R, uint8_t, bool) override { Presented.push_back(R); }

private:
    int32_t FW, FH;
};

class TBufferedCanvas : public TSceneCanvas<false> {
public:
    // Supplying a bitmap class is what makes double buffering take effect for this canvas. The
    // scenes go to the list inherited from TSceneCanvas<false>.
    static TQzBitmapClass BitmapClass(TQzCanvasClass) { return TQzBitmapClassType::Of<TTestBitmap>(); }
};

TEST(DriverPaint, DoubleBufferingPaintsIntoTheCanvasClassesBitmapAtTheClipOrigin)
{
    TTestBitmap::Presented.clear();
    auto doc = SceneDoc<TBufferedCanvas>(u"<p>x</p>");
    doc->DoubleBuffered = true;
    // The buffer is only as large as the clip: 300 - 100 by 150 - 50, so 200 by 100. Its origin
    // stands for the point 100, 50 of the view, so the viewport shifts by that much: 0 - 100, 0 -
    // 50, 640 - 100 and 480 - 50 give -100, -50, 540, 430.
    doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 100, 50, 300, 150 }, 0, 0, 0);
    ASSERT_TRUE(doc->B);
    EXPECT_EQ(doc->B->Width(), 200);
    EXPECT_EQ(doc->B->Height(), 100);
    ASSERT_EQ(TBufferedCanvas::Scenes.size(), 1u);
    const TQzCanvasScene& s = TBufferedCanvas::Scenes[0];
    EXPECT_EQ(s.Canvas, doc->B.get());
    EXPECT_EQ(s.ClipRect, (plat::TRect { 0, 0, 200, 100 }));
    EXPECT_EQ(s.ViewPort, (plat::TRect { -100, -50, 540, 430 }));
    // The buffer is shown where the clip rectangle lies on the destination.
    ASSERT_EQ(TTestBitmap::Presented.size(), 1u);
    EXPECT_EQ(TTestBitmap::Presented[0], (plat::TRectF { 100, 50, 300, 150 }));
    // A new clip size resizes the same buffer.
    TQzBitmap* buffer = doc->B.get();
    doc->Draw(&DestCanvas, { 0, 0, 640, 480 }, { 0, 0, 50, 40 }, 0, 0, 0);
    EXPECT_EQ(doc->B.get(), buffer);
    EXPECT_EQ(doc->B->Width(), 50);
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

TEST(DriverPaint, RawPaintBorrowsTheCallersSurfaceInsideItsScene)
{
    auto doc = BoxDoc(u"<p>x</p>");
    doc->CalcSize(640, 480);
    // Only the address is kept, to check after each paint that the document has the same surface
    // object back.
    TQzCanvas* own = doc->Surface.get();
    TFailingCanvas::Begun = TFailingCanvas::Ended = 0;
    auto other = TQzCanvasClassType::Of<TFailingCanvas>()->Create();
    TQzCanvasScene scene;
    scene.Init({ 0, 0, 640, 480 }, &DestCanvas);
    scene.ClipRect = scene.ViewPort;

    // The failure switches are static, so this one is lowered here rather than relying on the test
    // that last used it.
    TFailingCanvas::FailClear = false;
    doc->RawPaint(other.get(), scene);
    EXPECT_EQ(doc->Surface.get(), own);
    EXPECT_EQ(TFailingCanvas::Begun, 0); // the caller's scene, not one of its own
    EXPECT_EQ(doc->PaintCount, 1);

    // Also when the paint raises, the document gets its own surface back.
    TFailingCanvas::FailTransform = true;
    // The transform raises in the middle of the paint, when state may already be saved. The
    // exception has to pass through, with the surface put back and the saves undone on the way
    // out, so Depth must end at 0.
    EXPECT_THROW(doc->RawPaint(other.get(), scene), plat::Exception);
    TFailingCanvas::FailTransform = false;
    EXPECT_EQ(doc->Surface.get(), own);
    EXPECT_EQ(TFailingCanvas::Depth, 0);
}

} // namespace
} // namespace qz::test
