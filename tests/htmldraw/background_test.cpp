// Backgrounds of laid-out elements, as the calls a canvas receives: the
// colour layer by the shape of the corners, roots over the visible area,
// inline boxes line by line, paged boxes on their page, the selected cell,
// the image layer (resolution, origin box, attachment, placement and tiles,
// the cross-fade) and gradients.

#include <cstdio>
#include <map>

#include "docs.h"
#include "platform/graphics/syscolors.h"

namespace qz::test {
namespace {

// A measuring canvas that writes down the background calls it receives and
// tiles images through the base class, so that tiles show up as "tile".
class TLogCanvas : public TQzMeasureCanvas {
public:
    // The document builds its canvas from a class, so a test has no canvas object to question; the
    // record is therefore static and shared by all logging canvases. It grows until it is cleared:
    // Paint does so just before painting, and the test that calls Draw does it by hand.
    static inline std::vector<std::string> Log;

    void Clear(uint32_t AColor) override { Log.push_back("clear " + Hex(AColor)); }
    void SetSmoothingMode(bool Smooth) override { FSmooth = Smooth; }
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override
    {
        // A rectangle filled while smoothing is off ends in " sharp". The expectations use this to
        // tell the colour layer, which is sharp, from the colour laid under a cross-fade, which is
        // filled with smoothing on.
        Log.push_back("rect " + Box({ X, Y, X + w, Y + h }) + " " + Hex(Brush->Color()) + (FSmooth ? "" : " sharp"));
    }
    void FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY) override
    {
        Log.push_back("round " + Box(R) + " " + Num(RadiusX) + " " + Num(RadiusY) + " " + Hex(Brush->Color()));
    }
    void FillPath(TQzBrush* Brush, TQzPath* Path) override
    {
        // A path is recorded by its bounds, so the log does not show how its corners are formed: a
        // box with one 10 px corner reads the same as a square one. What tells the shapes apart is
        // that a path was filled at all.
        plat::TRectF b {};
        Path->GetBounds(b, nullptr);
        std::string s = "path " + Box(b);
        switch (Brush->Kind) {
        case TQzBrushKind::qbGradient: s += " linear " + Box(Brush->GradientRect) + " angle " + Num(Brush->Angle); break;
        case TQzBrushKind::qbRadial:
            s += " radial at " + Num(Brush->CX) + "," + Num(Brush->CY) + " r " + Num(Brush->Radius) + " fill "
                + Box(Brush->FillRect);
            break;
        default: s += " " + Hex(Brush->Color());
        }
        // Positions and colours are parallel lists and must have the same length. A stop is
        // written as position:colour, for example 0.2:FFFF0000.
        for (size_t i = 0; i < Brush->GradientColors.size(); ++i)
            s += " " + Num(Brush->GradientPositions[i]) + ":" + Hex(Brush->GradientColors[i]);
        Log.push_back(s);
    }
    // Clips are noted but not applied, which is why tiles that reach past the box still appear in
    // the log at their full size.
    void IntersectClip(const plat::TRectF& R) override { Log.push_back("clip " + Box(R)); }
    void IntersectClip(TQzPath* ClipPath) override
    {
        plat::TRectF b {};
        ClipPath->GetBounds(b, nullptr);
        Log.push_back("clip path " + Box(b));
    }
    void FillImage(const plat::TRectF& R, TQzImage* Image, float OriginDeltaX, float OriginDeltaY,
        TElementBackground* Background, float Opacity, float Radius) override
    {
        // The width serves as the image's identity in the log, so images that a test must tell
        // apart need different widths: 20 for a.png, 40 for b.png and 30 for the old image of the
        // cross-fade.
        Log.push_back("image " + std::to_string(Image->Width) + " in " + Box(R) + " opacity " + Num(Opacity)
            + " delta " + Num(OriginDeltaX) + "," + Num(OriginDeltaY) + " radius " + Num(Radius));
        // The base class works out the tiles and comes back through DrawImage for them. The image
        // line has to be written before this call so that its tiles follow it in the log.
        TQzCanvas::FillImage(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius);
    }
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override
    {
        (void)Image, (void)Opacity;
        Log.push_back("tile " + Box(R));
    }

    static std::string Num(float v)
    {
        char b[32];
        // Six significant digits without trailing zeros hide float noise: a radius of 85.440037 is
        // written as 85.44, and 100.0 as 100.
        std::snprintf(b, sizeof b, "%g", double(v));
        return b;
    }
    static std::string Hex(uint32_t c)
    {
        char b[16];
        std::snprintf(b, sizeof b, "%08X", c);
        return b;
    }
    static std::string Box(const plat::TRectF& R)
    {
        return Num(R.Left) + " " + Num(R.Top) + " " + Num(R.Right) + " " + Num(R.Bottom);
    }

private:
    bool FSmooth = true;
};

// A table cell as far as backgrounds ask: tag "qzcell".
class TTestCell : public TElement {
public:
    TQzNodeClass ClassType() const override { return ElementClassOf<TTestCell>(); }
    // Lets the element pass for a table cell with no table or row around it.
    bool IsTableCellClass() const override { return true; }
};

// Html in the box font at 20 px on the logging canvas, laid out for an
// 800 x 600 view.
std::unique_ptr<TQzDocument> BgDoc(plat::StringView Html, plat::StringView Css = u"")
{
    // The tag has to be known before Parse meets it, or the markup would not yield a TTestCell.
    RegisterElementClass(u"qzcell", ElementClassOf<TTestCell>());
    BoxFontCss();
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TLogCanvas>());
    // The test's own rules come after the box font's, so at equal specificity they win.
    doc->ParseStyles(BoxFontCss() + plat::String(Css));
    doc->Parse(plat::String(Html));
    // The same size as the scene in Paint, so that a box as wide as the view ends at 800 in the
    // log.
    doc->CalcSize(800, 600);
    return doc;
}

// The defaults are an unzoomed, unscrolled view. Cases fill it by position as scale, x offset, y
// offset, so the order of the fields matters.
struct TSceneSetup {
    float Scale = 1;
    float OffsetX = 0, OffsetY = 0;
};

// The calls FillBackground of E makes, in a scene of the whole view; the
// opacities are those the element painter computes on its way down.
std::vector<std::string> Paint(TQzDocument& Doc, TElement& E, TSceneSetup Setup = {})
{
    // FillBackground is called here without the painter that would normally set the opacities, so
    // they are filled in first. A value builds on the parent's result: 0.5 inside 0.5 gives 0.25.
    // This needs parents to be visited before their children.
    WalkBelow(&Doc, [](TQzNode* n) {
        if (auto* e = ElementCast(n); e && e->BaseStyle()) {
            TBaseElementStyle* parent = e->BaseStyle()->ParentStyle();
            e->BaseStyle()->CalculatedOpacity = e->BaseStyle()->Opacity() * (parent ? parent->CalculatedOpacity : 1);
        }
        return TQzWalkStep::Descend;
    });
    TQzCanvasScene scene;
    scene.Init({ 0, 0, 800, 600 }, nullptr);
    scene.Scale = Setup.Scale;
    scene.OffsetX = Setup.OffsetX;
    scene.OffsetY = Setup.OffsetY;
    Doc.Surface->BeginScene(scene);
    // Cleared after BeginScene, so that whatever the canvas reports while the scene opens stays
    // out of the result.
    TLogCanvas::Log.clear();
    TQzDrawInfo DI;
    // The painter would hand down the position of the element; a direct call has to supply it, in
    // surface coordinates.
    DI.CX = E.SurfaceLeft();
    DI.CY = E.SurfaceTop();
    E.FillBackground(DI);
    Doc.Surface->EndScene();
    // Returned by value, so a result stays intact when a later call clears the shared log.
    return TLogCanvas::Log;
}

using TLog = std::vector<std::string>;

// The strings are not owned and must outlive the case. The order of Expected counts too, since the
// log is compared line by line.
struct TPaintCase {
    const char* Name;
    const char16_t* Css;
    TLog Expected;
};

// Every case gets a document of its own, so no style, loaded image or scene carries over to the
// next one.
void ExpectPaints(const TPaintCase& c, plat::StringView Html, std::string_view Id)
{
    SCOPED_TRACE(c.Name);
    auto doc = BgDoc(Html, c.Css);
    EXPECT_EQ(Paint(*doc, ById(*doc, Id)), c.Expected);
}

TEST(BackgroundColor, BoxFillFollowsTheShapeOfTheCorners)
{
    // The margins put the box at 20,10 and its size ends it at 120,60. For the limited radius,
    // half the smaller side is 50 / 2 = 25, so 40 becomes 25. Opacity 0.5 turns alpha 255 into
    // 127.5, which shows up rounded as 80 in hex.
    const char16_t* box = u"#d { width: 100px; height: 50px; margin: 10px 20px } ";
    const TPaintCase cases[] = {
        { "square corners: a sharp rectangle", u"#d { background: #ff0000 }", { "rect 20 10 120 60 FFFF0000 sharp" } },
        { "equal corners: one rounded rectangle", u"#d { background: #ff0000; border-radius: 10px }",
            { "round 20 10 120 60 10 10 FFFF0000" } },
        { "equal corners are limited to half the smaller side", u"#d { background: #ff0000; border-radius: 40px }",
            { "round 20 10 120 60 25 25 FFFF0000" } },
        { "irregular corners: a path", u"#d { background: #ff0000; border-top-left-radius: 10px }",
            { "path 20 10 120 60 FFFF0000" } },
        { "the opacity scales the alpha", u"#d { background: #ff0000; opacity: 0.5 }",
            { "rect 20 10 120 60 80FF0000 sharp" } },
        { "a transparent colour paints nothing", u"#d { background: transparent }", {} },
        { "opacity 0 paints nothing", u"#d { background: #ff0000; opacity: 0 }", {} },
    };
    for (const TPaintCase& c : cases) {
        // A named string, because the case keeps just the pointer from c_str() and needs the text
        // alive until ExpectPaints returns.
        const plat::String css = plat::String(box) + c.Css;
        ExpectPaints({ c.Name, css.c_str(), c.Expected }, u"<div id=d></div>", "d");
    }
}

TEST(BackgroundColor, RootsCoverTheVisibleArea)
{
    struct Case {
        const char* Name;
        const char16_t* Css;
        TSceneSetup Scene;
        TLog Expected;
    } cases[] = {
        { "an opaque body is one clear", u"body { background: #00ff00; width: 100px; height: 50px }", {},
            { "clear FF00FF00" } },
        { "a translucent body fills the whole view", u"body { background: rgba(0, 255, 0, 0.5); width: 100px }", {},
            { "rect 0 0 800 600 8000FF00 sharp" } },
        { "zoomed: the view in document pixels", u"body { background: rgba(0, 255, 0, 0.5) }", { 2, 0, 0 },
            { "rect 0 0 400 300 8000FF00 sharp" } },
        { "scrolled: the view where the document is seen", u"body { background: rgba(0, 255, 0, 0.5) }",
            { 1, 0, -100 }, { "rect 0 100 800 700 8000FF00 sharp" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = BgDoc(u"<p>x</p>", c.Css);
        // The visible area is the view divided by the scale and moved against the offset: at scale
        // 2, 800 x 600 becomes 400 x 300, and an offset of -100 gives 100 to 700 downwards. The
        // body's own width of 100 px plays no part.
        EXPECT_EQ(Paint(*doc, *doc->Body(), c.Scene), c.Expected);
    }
}

TEST(BackgroundColor, InlineBoxOverThreeLinesFillsEachLineInsetByHalfItsBorders)
{
    // "aaaa" is 80 px wide; with the 4 px borders each word gets a line of
    // its own in 100 px.
    auto doc = BgDoc(u"<div style='width:100px'><span id=s>aaaa bbbb cccc</span></div>",
        u"#s { background: #0000ff; border: 4px solid red }");
    TElement& s = ById(*doc, "s");
    // Both line numbers are inclusive, so a difference of 2 means three lines. The check is fatal
    // because the loop below reads Rects(0) to Rects(2).
    ASSERT_EQ(s.EndLine() - s.StartLine(), 2);
    TLog expected;
    for (int i = 0; i < 3; ++i) {
        // The 4 px border is halved to an inset of 2 px on all four sides, including the line ends
        // where the span merely breaks.
        const plat::TRectF r = s.Rects(i);
        expected.push_back("rect " + TLogCanvas::Box({ r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2 }) + " FF0000FF sharp");
    }
    const TLog log = Paint(*doc, s);
    EXPECT_EQ(log, expected);
    // The first line starts at the span, the last ends after "cccc" and the
    // right border.
    EXPECT_EQ(log.front().substr(0, 7), "rect 2 ");
    // Four letters of 20 px make 80, and the right border adds 4.
    EXPECT_EQ(s.Rects(2).Right, 84);
}

TEST(BackgroundColor, DocumentPaintFillsBodyAndLinesWhereLayoutPutThem)
{
    // The whole paint, with the offsets the element painter hands down: the
    // body clears the view, the nested span fills its three lines inside
    // the padded, shifted container.
    auto doc = BgDoc(u"<div style='margin-left:30px;padding:10px;width:100px'><span id=s>aaaa bbbb cccc</span></div>",
        u"body { background: #00ff00 } #s { background: #0000ff }");
    plat::TObject dest;
    // Draw is called directly here, not through Paint, so the log still holds earlier calls unless
    // it is emptied.
    TLogCanvas::Log.clear();
    doc->Draw(&dest, { 0, 0, 800, 600 });
    TLog fills;
    // A whole paint can report other calls as well. The two colours belong to one element each, so
    // searching for them picks out just the fills under test, in their order.
    for (const std::string& call : TLogCanvas::Log)
        if (call.find("FF0000FF") != std::string::npos || call.find("FF00FF00") != std::string::npos)
            fills.push_back(call);
    TElement& s = ById(*doc, "s");
    ASSERT_EQ(s.EndLine() - s.StartLine(), 2);
    TLog expected { "clear FF00FF00" };
    for (int i = 0; i < 3; ++i) {
        // The line boxes are relative to the content of the container. Its 30 px margin and 10 px
        // padding shift them by 40 to the right and 10 down. There is no inset this time, because
        // the span has no border.
        const plat::TRectF r = s.Rects(i);
        expected.push_back("rect " + TLogCanvas::Box({ r.Left + 40, r.Top + 10, r.Right + 40, r.Bottom + 10 }) + " FF0000FF sharp");
    }
    EXPECT_EQ(fills, expected);
}

TEST(BackgroundColor, PagedBoxesStayOnTheirPage)
{
    // With a page of 300 px, the first box would run from 250 to 350 and ends at 300. The absolute
    // one keeps its 350. The body takes the full page height although its content is 10 px high,
    // and its side margins leave 10 to 790.
    struct Case {
        const char* Name;
        const char16_t* Css;
        const char* Id;
        TLog Expected;
    } cases[] = {
        { "a box crossing the page bottom is cut there", u"#d { margin-top: 250px; height: 100px; background: red }",
            "d", { "rect 0 250 800 300 FFFF0000 sharp" } },
        { "an absolute box is painted whole",
            u"#d { position: absolute; top: 250px; width: 50px; height: 100px; background: red }", "d",
            { "rect 0 250 50 350 FFFF0000 sharp" } },
        { "the root spans the page within its margins",
            u"body { margin: 0 10px; background: rgba(0, 0, 255, 0.5) } #d { height: 10px }", "body",
            { "rect 10 0 790 300 800000FF sharp" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = BgDoc(u"<div id=d></div>", c.Css);
        // Paging is switched on after layout, so the boxes keep their unpaged positions and the
        // page affects the painting alone.
        doc->Paged = true;
        doc->PageHeightPixels = 300;
        ASSERT_EQ(doc->PageBottom(), 300);
        // The body has no id in this markup, so it is fetched directly. The string_view makes the
        // comparison look at the text and not at pointers.
        TElement& e = std::string_view(c.Id) == "body" ? *doc->Body() : ById(*doc, c.Id);
        EXPECT_EQ(Paint(*doc, e), c.Expected);
        doc->Paged = false;
    }
}

TEST(BackgroundColor, FullySelectedCellIsHighlightedLightly)
{
    // System colours are stored as blue, green, red, so 0x00D77800 is red 00, green 78, blue D7.
    // The highlight shows it as 0078D7 with alpha 30, about a fifth opaque.
    plat::SetSysColor(plat::COLOR_HIGHLIGHT, 0x00D77800);
    struct Case {
        const char* Name;
        // Positions count from 1 and the end lies behind the last selected character, so 1 to 4
        // covers all of "abc", while 1 to 3 leaves out the "c".
        int StartPos, EndPos;
        bool Hide;
        const char16_t* Css;
        TLog Expected;
    } cases[] = {
        { "the whole text", 1, 4, false, u"", { "rect 0 0 800 20 300078D7 sharp" } },
        { "the text but its first character", 2, 4, false, u"", {} },
        { "the text but its last character", 1, 3, false, u"", {} },
        { "a hidden selection", 1, 4, true, u"", {} },
        { "a cell with a background of its own keeps it", 1, 4, false, u"#c { background: red }",
            { "rect 0 0 800 20 FFFF0000 sharp" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = BgDoc(u"<qzcell id=c style='display:block'>abc</qzcell>", c.Css);
        TElement& cell = ById(*doc, "c");
        auto* text = ElementCast(cell.GetNode(0));
        // Both ends lie in the same text node, the cell's only child, so the positions alone
        // decide whether the cell is fully selected.
        doc->Selection->StartElement = doc->Selection->EndElement = text;
        doc->Selection->StartPos = c.StartPos;
        doc->Selection->EndPos = c.EndPos;
        doc->HideSelection = c.Hide;
        EXPECT_EQ(Paint(*doc, cell), c.Expected);
    }
    // The colour outlives the test, so it is put back for the tests that follow. The comparisons
    // above are non-fatal, so a failing case still gets here.
    plat::ResetSysColors();
}

// ---- The image layer ----

// Images of the given sizes by URL, made on request and counted.
struct TImageSource {
    std::map<std::string, std::pair<int, int>> Sizes;
    std::vector<std::string> Asked;

    void Attach(TQzDocument& Doc)
    {
        // The handler keeps a pointer to this source, which must therefore stay in place for as
        // long as the document may ask for images.
        Doc.OnGetImageObject = [this](TQzDocument* Sender, const plat::String& Url, TElement*) -> TQzImage* {
            // Noted before the lookup, so requests for unknown URLs count as well, and repeats
            // show up as repeats.
            Asked.push_back(U8(Url));
            const auto it = Sizes.find(U8(Url));
            if (it == Sizes.end())
                return nullptr;
            std::unique_ptr<TQzImage> image = Sender->CanvasClass()->ImageClass()->Create();
            image->Width = it->second.first;
            image->Height = it->second.second;
            // Ownership passes to the document with the returned pointer.
            return image.release();
        };
    }
};

// An image document: #d is 100 x 50 at the top-left corner, images "a.png"
// (20 x 10) and "b.png" (40 x 20).
struct TImageDoc {
    // Declared before Doc, so it is destroyed after it and the document's handler does not outlive
    // what it points to.
    TImageSource Source { { { "a.png", { 20, 10 } }, { "b.png", { 40, 20 } } }, {} };
    std::unique_ptr<TQzDocument> Doc;
    TElement* D = nullptr;

    explicit TImageDoc(plat::StringView Css)
    {
        Doc = BgDoc(u"<div id=d></div>", u"#d { width: 100px; height: 50px } " + plat::String(Css));
        // Attached after layout, so Asked records just the requests made from then on, in practice
        // those of painting.
        Source.Attach(*Doc);
        D = &ById(*Doc, "d");
    }
    // The qualifier is needed because this member hides the free function of the same name.
    TLog Paint(TSceneSetup Setup = {}) { return test::Paint(*Doc, *D, Setup); }
};

TEST(BackgroundImage, PlacementAndTilesFollowSizePositionAndRepeat)
{
    // Three 40 px columns and three 20 px rows are needed to cover 100 x 50; the clip trims the
    // excess. At 50% 100% the 20 x 10 image has 80 x 40 px to spare, which puts it at 40,40. A
    // width of 50% is 50 px, so two tiles fill the row.
    const TPaintCase cases[] = {
        { "repeat: tiles over the box", u"#d { background: url(b.png) }",
            { "clip 0 0 100 50", "image 40 in 0 0 100 50 opacity 1 delta 0,0 radius 0", "tile 0 0 40 20",
                "tile 40 0 80 20", "tile 80 0 120 20", "tile 0 20 40 40", "tile 40 20 80 40", "tile 80 20 120 40",
                "tile 0 40 40 60", "tile 40 40 80 60", "tile 80 40 120 60" } },
        { "percentages of the position run over the free space",
            u"#d { background: url(a.png); background-repeat: no-repeat; background-position: 50% 100% }",
            { "clip 0 0 100 50", "image 20 in 0 0 100 50 opacity 1 delta 0,0 radius 0", "tile 40 40 60 50" } },
        { "percentages of the size refer to the box",
            u"#d { background: url(a.png); background-repeat: repeat-x; background-size: 50% 10px }",
            { "clip 0 0 100 50", "image 20 in 0 0 100 50 opacity 1 delta 0,0 radius 0", "tile 0 0 50 10",
                "tile 50 0 100 10" } },
    };
    for (const TPaintCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageDoc d(c.Css);
        EXPECT_EQ(d.Paint(), c.Expected);
    }
}

TEST(BackgroundImage, ImageBoxFollowsTheOrigin)
{
    // With 5 px of border and 10 px of padding around 100 x 50, the border box is 130 x 80, the
    // padding box starts at 5,5 and the content box at 15,15.
    const char16_t* box = u"#d { border: 5px solid red; padding: 10px; background: url(a.png) no-repeat } ";
    const TPaintCase cases[] = {
        { "padding box", u"", { "clip 5 5 125 75", "image 20 in 5 5 125 75 opacity 1 delta 0,0 radius 0", "tile 5 5 25 15" } },
        { "border box", u"#d { background-origin: border-box }",
            { "clip 0 0 130 80", "image 20 in 0 0 130 80 opacity 1 delta 0,0 radius 0", "tile 0 0 20 10" } },
        { "content box", u"#d { background-origin: content-box }",
            { "clip 15 15 115 65", "image 20 in 15 15 115 65 opacity 1 delta 0,0 radius 0", "tile 15 15 35 25" } },
    };
    for (const TPaintCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case's rule has to come second: the background shorthand in the first one resets the
        // origin to the padding box.
        TImageDoc d(plat::String(box) + c.Css);
        EXPECT_EQ(d.Paint(), c.Expected);
    }
}

TEST(BackgroundImage, UrlIsResolvedOnceAgainstTheSheetBase)
{
    TImageDoc d(u"#d { background: url(a.png) no-repeat }");
    // Both the relative and the absolute URL lead to a 20 x 10 image, so the painting would look
    // alike; the list of requests is what shows which one was used.
    d.Source.Sizes["http://example.test/css/a.png"] = { 20, 10 };
    d.D->Style()->Background().BaseUrl = u"http://example.test/css/";
    d.Paint();
    d.Paint();
    EXPECT_EQ(d.Source.Asked, (std::vector<std::string> { "http://example.test/css/a.png" }));
    // The URL is remembered as the sheet wrote it, not in its resolved form.
    EXPECT_EQ(U8(d.D->Style()->Background().LoadedUrl), "a.png");
}

TEST(BackgroundImage, UrlWithoutImageIsAskedOnceAndTheRestStillPaints)
{
    TImageDoc d(u"#d { background: #ff0000 url(missing.png) no-repeat }");
    int asked = 0;
    d.Doc->OnGetImage = [&](TQzDocument*, const plat::String&, TElement*) {
        ++asked;
        return TQzBytes {};
    };
    // Without the object handler the request goes to OnGetImage, where empty bytes mean that there
    // is no image.
    d.Doc->OnGetImageObject = nullptr;
    const TLog expected { "rect 0 0 100 50 FFFF0000 sharp" };
    EXPECT_EQ(d.Paint(), expected);
    // The second paint shows that the failure is remembered: the colour is painted again, but the
    // counter stays at 1.
    EXPECT_EQ(d.Paint(), expected);
    EXPECT_EQ(asked, 1);
}

TEST(BackgroundImage, FixedAttachmentMovesWithTheDocumentOffset)
{
    TImageDoc d(u"#d { background: url(a.png) no-repeat fixed }");
    d.Doc->FDocOffsetY = -30;
    const TLog log = d.Paint();
    // Fatal, because the next line reads the second entry: the clip comes first, the image call
    // after it.
    ASSERT_GE(log.size(), 2u);
    EXPECT_NE(log[1].find("delta 0,-30"), std::string::npos) << log[1];
    EXPECT_TRUE(d.Doc->HasFixedAttachment);
}

TEST(BackgroundImage, RoundedCornersClipToTheirPath)
{
    TImageDoc d(u"#d { background: url(a.png) no-repeat; border-radius: 8px }");
    EXPECT_EQ(d.Paint(),
        (TLog { "clip path 0 0 100 50", "image 20 in 0 0 100 50 opacity 1 delta 0,0 radius 8", "tile 0 0 20 10" }));
}

TEST(BackgroundImage, CrossFadePaintsTheOldImageBeneathTheNew)
{
    TImageDoc d(u"#d { background: #ffffff url(b.png) no-repeat; transition: background-image 1s }");
    // Loads b.png first, so that the fade below starts with the new image already in place.
    d.Paint();
    TElementStyle& s = *d.D->Style();
    TElementBackground& b = s.Background();
    ASSERT_TRUE(s.Transitions);
    // The cast is unchecked and relies on the style declaring a single transition, which is then
    // the first object.
    auto* t = static_cast<TCSSTransition*>(s.Transitions->GetObject(0));
    t->Running = true;
    // A quarter of the way through, the new image has opacity 0.25 and the old one the remaining
    // 0.75.
    t->CurrentValue = 0.25f;
    std::unique_ptr<TQzImage> old = d.Doc->CanvasClass()->ImageClass()->Create();
    old->Width = 30;
    old->Height = 30;
    // A borrowed pointer: the test keeps the old image and has to clear this field before the
    // image is destroyed.
    b.PreviousImage = old.get();
    // The underlay of the opaque colour comes once, under the old image.
    EXPECT_EQ(d.Paint(),
        (TLog { "rect 0 0 100 50 FFFFFFFF sharp", "clip 0 0 100 50", "rect 0 0 100 50 FFFFFFFF",
            "image 30 in 0 0 100 50 opacity 0.75 delta 0,0 radius 0", "tile 0 0 30 30", "clip 0 0 100 50",
            "image 40 in 0 0 100 50 opacity 0.25 delta 0,0 radius 0", "tile 0 0 40 20" }));
    t->Running = false;
    b.PreviousImage = nullptr;
}

TEST(BackgroundImage, AnimatedImagesMarkTheDocumentUnlessPaged)
{
    for (const bool paged : { false, true }) {
        SCOPED_TRACE(paged ? "paged" : "screen");
        TImageDoc d(u"#d { background: url(a.png) no-repeat }");
        // The image object exists only once a paint has loaded it, and the next line needs it.
        d.Paint();
        static_cast<TQzImage*>(d.D->Style()->Background().Image.Get())->Animated = true;
        // Cleared so that a flag found afterwards can come from the second paint alone.
        d.Doc->Flags.Exclude(efHasAnimatedImages);
        d.Doc->Paged = paged;
        d.Doc->PageHeightPixels = 600;
        d.Paint();
        EXPECT_EQ(d.Doc->Flags.Contains(efHasAnimatedImages), !paged);
        d.Doc->Paged = false;
    }
}

TEST(BackgroundImage, HiddenImagesAreNotAskedFor)
{
    TImageDoc d(u"#d { background: url(a.png) }");
    d.Doc->SetShowImages(false);
    // Not even a clip is logged, so the whole image layer is skipped and not merely its tiles.
    EXPECT_EQ(d.Paint(), TLog {});
    EXPECT_TRUE(d.Source.Asked.empty());
}

// ---- Gradients ----

TEST(BackgroundGradient, StopsBoxAndBrushFollowTheGradient)
{
    // Lengths become fractions of the gradient line: 10 px of 50 is 0.2. A last stop before the
    // end is repeated at 1. For the radial case, 20% 40% of 100 x 50 is 20,20, and the farthest
    // corner 100,50 lies sqrt(80² + 30²) = 85.44 away.
    const TPaintCase cases[] = {
        { "downwards: positions along the height", u"#d { background: linear-gradient(red 10px, blue 100%) }",
            { "path 0 0 100 50 linear 0 0 100 50 angle 180 0.2:FFFF0000 1:FF0000FF" } },
        { "to the right: positions along the width", u"#d { background: linear-gradient(to right, red, blue 50%) }",
            { "path 0 0 100 50 linear 0 0 100 50 angle 90 0:FFFF0000 0.5:FF0000FF 1:FF0000FF" } },
        { "an angle", u"#d { background: linear-gradient(45deg, red, blue) }",
            { "path 0 0 100 50 linear 0 0 100 50 angle 45 0:FFFF0000 1:FF0000FF" } },
        { "background-size limits the gradient box",
            u"#d { background: linear-gradient(red, blue); background-size: 40px 20px }",
            { "path 0 0 40 20 linear 0 0 40 20 angle 180 0:FFFF0000 1:FF0000FF" } },
        { "radial: centre and the farthest corner",
            u"#d { background: radial-gradient(circle at 20% 40%, red, blue) }",
            { "path 0 0 100 50 radial at 20,20 r 85.44 fill 0 0 100 50 0:FFFF0000 1:FF0000FF" } },
        { "the opacity scales the stops", u"#d { background: linear-gradient(red, blue); opacity: 0.5 }",
            { "path 0 0 100 50 linear 0 0 100 50 angle 180 0:80FF0000 1:800000FF" } },
        { "over the colour, on the colour's own path",
            u"#d { background: #00ff00 linear-gradient(red, blue); border-top-left-radius: 10px }",
            { "path 0 0 100 50 FF00FF00", "path 0 0 100 50 linear 0 0 100 50 angle 180 0:FFFF0000 1:FF0000FF" } },
    };
    for (const TPaintCase& c : cases) {
        const plat::String css = u"#d { width: 100px; height: 50px } " + plat::String(c.Css);
        ExpectPaints({ c.Name, css.c_str(), c.Expected }, u"<div id=d></div>", "d");
    }
}

} // namespace
} // namespace qz::test
