// Painting SVG content on the logging canvas: the shapes' calls, outlines in
// the fill colour left out, transforms (a scale to nothing paints nothing),
// definitions that never paint, gradients and image patterns as brushes,
// clip paths, path data with errors, and use.

#include "platform/core/debuglog.h"
#include "svg.h"

namespace qz::test {
namespace {

using Log = TSVGLogCanvas;

std::unique_ptr<TQzDocument> Painted(plat::StringView Svg, plat::StringView Css = u"")
{
    auto doc = SVGDoc(u"<svg width=400 height=300>" + plat::String(Svg) + u"</svg>", Css);
    PaintSVG(*doc);
    return doc;
}

TEST(SVGPaint, ShapesPaintWithTheirFillsAndStrokes)
{
    Painted(u"<rect x=1 y=2 width=10 height=20 fill=#ff0000 stroke=#0000ff stroke-width=2 />"
            u"<rect x=5 y=5 width=10 height=10 fill=#00ff00 stroke=#00ff00 />"
            u"<rect x=0 y=0 width=30 height=20 rx=5 fill=#000001 />"
            u"<circle cx=50 cy=50 r=10 fill=#000002 />"
            u"<ellipse cx=50 cy=50 rx=20 ry=10 stroke=#000003 stroke-dasharray='4 2' fill=none />"
            u"<line x1=0 y1=0 x2=100 y2=50 stroke=#000004 stroke-width=3 />");
    EXPECT_TRUE(Log::Has("FillRect 1,2,11,22 FFFF0000"));
    // Strokes are centred on the edge: the outline is a path, not the
    // canvas's rectangle outline, whose pen lies inside the rectangle.
    size_t outlines = 0;
    for (const std::string& e : Log::With("DrawPath"))
        outlines += e.find("FF0000FF 2 solid") != std::string::npos;
    EXPECT_EQ(outlines, 1u);
    EXPECT_TRUE(Log::With("Rect").empty());
    // An outline in the fill's own colour is drawn still: half of it lies
    // outside the fill.
    EXPECT_TRUE(Log::Has("FillRect 5,5,15,15 FF00FF00"));
    outlines = 0;
    for (const std::string& e : Log::With("DrawPath"))
        outlines += e.find("FF00FF00 1 solid") != std::string::npos;
    EXPECT_EQ(outlines, 1u);
    // One radius stands for both.
    EXPECT_TRUE(Log::Has("FillRoundRect 0,0,30,20 5,5 FF000001"));
    EXPECT_TRUE(Log::Has("FillEllipse 40,40,60,60 FF000002"));
    // A line is a path too, never the canvas's line, whose ends and width
    // snap to whole pixels.
    EXPECT_TRUE(Log::Has("DrawPath FF000004 3 solid M0 0l100 50 "));
    // A dashed ellipse outline is an arc drawn as a path.
    EXPECT_FALSE(Log::Has("Ellipse 30,40,70,60 FF000003 1 solid"));
}

TEST(SVGPaint, PathsPolygonsAndPolylines)
{
    Painted(u"<path d='M10 10 L20 10 L20 20 z' fill=#000001 />"
            u"<polygon points='0,0 10,0 10,10' fill=#000002 />"
            u"<polyline points='0,0 10,0 10,10' fill=none stroke=#000003 />");
    const auto fills = Log::With("FillPath");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NE(fills[0].find("FF000001"), std::string::npos);
    EXPECT_EQ(fills[1].back(), 'z') << "a polygon is closed: " << fills[1];
    const auto strokes = Log::With("DrawPath");
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].find("z"), std::string::npos) << "a polyline stays open: " << strokes[0];
}

TEST(SVGPaint, PathDataReadsShortFormsAndStopsAtAnError)
{
    auto doc = Painted(u"<path id=a d='M0,0a1 1 0 00 1 1' fill=#000001 />"
                       u"<path id=b d='M1e1,0 l-5e-1.5 10 10' fill=#000002 />"
                       u"<path id=c d='M0 0 L10 0 L10 10 X 5 5' fill=#000003 />");
    auto& a = SVGById<TSVGPathElement>(*doc, "a");
    auto& b = SVGById<TSVGPathElement>(*doc, "b");
    auto& c = SVGById<TSVGPathElement>(*doc, "c");
    EXPECT_TRUE(a.PathError.empty()) << U8(a.PathError);
    EXPECT_TRUE(b.PathError.empty()) << U8(b.PathError);
    EXPECT_FLOAT_EQ(b.FOuterRect.Left, 9.5);
    EXPECT_EQ(U8(c.PathError), "Unknown path command X");
    // The path up to the error is painted.
    bool found = false;
    for (const std::string& f : Log::With("FillPath"))
        found = found || f.find("FF000003") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(SVGPaint, TransformsApplyAroundTheUserOriginAndAScaleToNothingPaintsNothing)
{
    Painted(u"<g transform='translate(10,20)'><rect width=5 height=5 fill=#000001 /></g>"
            u"<g transform='scale(0)'><rect width=5 height=5 fill=#000002 /></g>"
            u"<rect width=5 height=5 fill=#000003 transform='rotate(90)'/>");
    EXPECT_TRUE(Log::Has("Matrix 10,20"));
    EXPECT_TRUE(Log::Has("FillRect 0,0,5,5 FF000001"));
    EXPECT_FALSE(Log::Has("FillRect 0,0,5,5 FF000002"));
    // Rotated about (0, 0), not about the rectangle's centre.
    EXPECT_TRUE(Log::Has("Matrix 0,0"));
    EXPECT_EQ(Log::Depth, 0);
}

TEST(SVGPaint, DefinitionsNeverPaint)
{
    Painted(u"<defs style='display:block'><rect width=5 height=5 fill=#000001 /></defs>"
            u"<linearGradient><rect width=5 height=5 fill=#000002 /></linearGradient>"
            u"<clipPath><rect width=5 height=5 fill=#000003 /></clipPath>");
    EXPECT_TRUE(Log::With("FillRect").empty());
}

TEST(SVGPaint, AnAInsideSvgPaintsItsShapes)
{
    auto doc = Painted(u"<a id=l href='#x'><rect width=5 height=5 fill=#000001 /></a>");
    EXPECT_TRUE(Log::Has("FillRect 0,0,5,5 FF000001"));
    EXPECT_NE(dynamic_cast<TSVGAElement*>(&ById(*doc, "l")), nullptr);
}

// A link of SVG content may name its target in xlink:href alone: it is a
// link all the same (:link applies).
TEST(SVGPaint, AnAWithXlinkHrefOnlyIsALink)
{
    Painted(u"<a xlink:href='#x'><rect width=5 height=5 /></a><a><rect x=10 width=5 height=5 /></a>",
        u"a:link rect { fill: #00ff00 }");
    EXPECT_TRUE(Log::Has("FillRect 0,0,5,5 FF00FF00"));
    EXPECT_TRUE(Log::Has("FillRect 10,0,15,5 FF000000")) << "an a without an address is no link";
}

TEST(SVGPaint, LinearGradientsSpanTheirLineInBoxOrUserUnits)
{
    struct TCase {
        const char16_t* Attrs;
        const char* Span;
        float Angle;
    } cases[] = {
        { u"", "100,50,300,50", 90 }, // x2 defaults to 100%
        { u"x1=0 y1=0 x2=0 y2=1", "100,50,100,150", 180 },
        { u"x1=0 x2=1 gradientUnits=userSpaceOnUse", "0,0,1,0", 90 },
        { u"x1=1 x2=0", "300,50,100,50", 270 },
        // Corner to corner of a box that is no square: the stripes run
        // along the other diagonal (the box's corners (300, 50) and
        // (100, 150) lie half-way), so the line in user space is the one
        // across them, not the diagonal.
        { u"x1='0%' y1='0%' x2='100%' y2='100%'", "100,50,180,210", 153.43f },
        // A transform that does not keep angles tilts the stripes too: the
        // end (100, 0) lands on (141.42, 70.71), whose stripe runs along
        // (-2, 1).
        { u"x1=0 y1=0 x2=100 y2=0 gradientUnits=userSpaceOnUse gradientTransform='scale(2,1) rotate(45)'",
            "0,0,56.57,113.14", 153.43f },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(U8(c.Attrs));
        Painted(u"<defs><linearGradient id=g " + plat::String(c.Attrs)
            + u"><stop offset=0 stop-color=red /><stop offset='100%' stop-color=blue /></linearGradient></defs>"
              u"<rect x=100 y=50 width=200 height=100 fill='url(#g)'/>");
        EXPECT_EQ(Log::LastKind, TQzBrushKind::qbGradient);
        const plat::TRectF& g = Log::LastGradientRect;
        EXPECT_EQ(Num(g.Left) + "," + Num(g.Top) + "," + Num(g.Right) + "," + Num(g.Bottom), c.Span);
        EXPECT_NEAR(Log::LastAngle, c.Angle, 0.01);
    }
}

// Past its ends an SVG gradient pads unless its spreadMethod (its own or
// its href's) says else; the brush carries its line itself, so that no
// canvas reads it from a rectangle's corner.
TEST(SVGPaint, GradientsSpreadAsTheirSpreadMethodSays)
{
    struct TCase {
        const char16_t* Gradient;
        TQzGradientSpread Spread;
    } cases[] = {
        { u"<linearGradient id=g>", TQzGradientSpread::gsPad },
        { u"<linearGradient id=g spreadMethod=reflect>", TQzGradientSpread::gsReflect },
        { u"<linearGradient id=g spreadMethod=repeat>", TQzGradientSpread::gsRepeat },
        { u"<linearGradient id=g spreadMethod=sideways>", TQzGradientSpread::gsPad },
        { u"<radialGradient id=g spreadMethod=repeat>", TQzGradientSpread::gsRepeat },
        { u"<linearGradient id=g xlink:href='#base'>", TQzGradientSpread::gsReflect },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(U8(c.Gradient));
        const plat::String tag = plat::String(c.Gradient).find(u"radial") != plat::String::npos ? u"radialGradient"
                                                                                                : u"linearGradient";
        Painted(u"<defs><linearGradient id=base spreadMethod=reflect><stop offset=0 stop-color=red />"
                u"<stop offset=1 stop-color=blue /></linearGradient>"
            + plat::String(c.Gradient) + u"<stop offset=0 stop-color=red /><stop offset=1 stop-color=blue /></" + tag
            + u"></defs><rect width=100 height=50 fill='url(#g)'/>");
        EXPECT_EQ(Log::LastSpread, c.Spread);
        if (tag == u"linearGradient") {
            EXPECT_TRUE(Log::LastGradientLine);
        }
    }
}

TEST(SVGPaint, GradientStopsTheirOffsetsColoursAndHrefs)
{
    Painted(u"<defs><linearGradient id=base><stop offset=0.3 stop-color=#ff0000 stop-opacity=0.5 />"
            u"<stop offset='30%' stop-color=#00ff00 /><stop offset=0.1 /><stop offset=2 stop-color=#0000ff />"
            u"</linearGradient><linearGradient id=g xlink:href='#base' x2=0 y2=1 /></defs>"
            u"<rect width=100 height=100 fill='url(#g)' />");
    EXPECT_EQ(Log::LastPositions, (TSingleArray { 0.3f, 0.3f, 0.3f, 1 }));
    ASSERT_EQ(Log::LastColors.size(), 4u);
    EXPECT_EQ(Hex(Log::LastColors[0]), "80FF0000");
    EXPECT_EQ(Hex(Log::LastColors[2]), "FF000000") << "a stop without stop-color is black";
    // The geometry is the gradient's own, the stops those of its href.
    EXPECT_NEAR(Log::LastAngle, 180, 0.01);
}

TEST(SVGPaint, RadialGradientsInBoxUnits)
{
    Painted(u"<defs><radialGradient id=g cx='50%' r='50%'><stop offset=0 stop-color=red />"
            u"<stop offset=1 stop-color=blue /></radialGradient></defs>"
            u"<rect x=10 y=20 width=200 height=100 fill='url(#g)'/>");
    EXPECT_EQ(Log::LastKind, TQzBrushKind::qbRadial);
    EXPECT_FLOAT_EQ(Log::LastCX, 110);
    EXPECT_FLOAT_EQ(Log::LastCY, 70);
    EXPECT_FLOAT_EQ(Log::LastRadius, 100);
}

TEST(SVGPaint, AFillNamingNothingPaintsItsFallbackOrNothing)
{
    Painted(u"<rect width=5 height=5 fill='url(#missing)'/><rect width=6 height=6 style='fill:url(#missing) #00ff00'/>");
    const auto fills = Log::With("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], "FillRect 0,0,6,6 FF00FF00");
}

TEST(SVGPaint, AGroupsGradientFillsTheShapesInIt)
{
    Painted(u"<defs><linearGradient id=g><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue />"
            u"</linearGradient></defs><g fill='url(#g)'><rect x=10 width=10 height=10 /></g>");
    EXPECT_EQ(Log::LastKind, TQzBrushKind::qbGradient);
    EXPECT_FLOAT_EQ(Log::LastGradientRect.Left, 10);
}

TEST(SVGPaint, ClipPathsClipToTheUnionOfTheirShapes)
{
    auto doc = Painted(u"<defs><clipPath id=c><rect width=10 height=10 /><circle cx=20 cy=20 r=5 />"
                       u"</clipPath></defs><rect id=r width=50 height=50 fill=#000001 clip-path='url(#c)'/>"
                       u"<circle cx=5 cy=5 r=5 fill=#000002 clip-path='c'/>");
    const auto clips = Log::With("ClipPath");
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_NE(clips[0].find("M0 0"), std::string::npos) << clips[0];
    EXPECT_EQ(U8(SVGById<TSVGBaseElement>(*doc, "r").ClipPathId), "c");
    // The clip is taken back after the shape.
    const size_t clip = Log::IndexOf("ClipPath"), fill = Log::IndexOf("FillRect");
    ASSERT_LT(clip, fill);
    EXPECT_EQ(Log::Log[fill + 1], "Restore");
    EXPECT_EQ(Log::Depth, 0);
}

TEST(SVGPaint, UseInheritsPaintItsTargetLeavesUnsetAndRestoresIt)
{
    auto doc = Painted(u"<defs><circle id=blue cx=5 cy=5 r=5 fill=#0000ff /><circle id=bare cx=5 cy=5 r=5 /></defs>"
                       u"<use href='#blue' x=100 fill=#ff0000 /><use xlink:href='#bare' x=200 fill=#ff0000 />");
    EXPECT_TRUE(Log::Has("FillEllipse 0,0,10,10 FF0000FF"));
    EXPECT_TRUE(Log::Has("FillEllipse 0,0,10,10 FFFF0000"));
    EXPECT_TRUE(Log::Has("Matrix 100,0"));
    // The target's own style is as it was: the initial black.
    EXPECT_EQ(Hex(SVGById<TSVGBaseElement>(*doc, "bare").SVGStyle()->Fill), "FF000000");
}

TEST(SVGPaint, UseCyclesAndSelfReferencesPaintNothingAndEnd)
{
    Painted(u"<g id=a><rect width=1 height=1 fill=#000001 /><use href='#a'/></g>"
            u"<g id=p><use id=q href='#r'/></g><g id=r><use href='#p'/></g>");
    // The group paints its rect once itself, and the uses end.
    EXPECT_FALSE(Log::With("FillRect").empty());
    EXPECT_EQ(Log::Depth, 0);
}

// Groups of ten uses of the group below, Levels deep, over one small rect:
// ten to the Levels rects when painted in full, in about 170 bytes a level.
plat::String FanOut(int Levels)
{
    plat::String s = u"<defs><g id=l0><rect width=1 height=1 fill=#000001 /></g>";
    for (int k = 1; k <= Levels; ++k) {
        s += u"<g id=l" + plat::IntToStr(k) + u">";
        for (int i = 0; i < 10; ++i)
            s += u"<use href='#l" + plat::IntToStr(k - 1) + u"'/>";
        s += u"</g>";
    }
    return s + u"</defs><use href='#l" + plat::IntToStr(Levels) + u"'/>";
}

TEST(SVGPaint, UsesShareOneBudgetOfElementsPerPicture)
{
    {
        // Within the budget everything is painted, and nothing is said.
        plat::TLogCapture captured;
        Painted(FanOut(3));
        EXPECT_EQ(Log::With("FillRect").size(), 1000u);
        EXPECT_TRUE(captured.Lines().empty());
    }
    // Ten to the seventh: what fits is painted, once said; the pass ends
    // with every state it saved restored.
    const plat::String seven = FanOut(7);
    EXPECT_LT(seven.size(), 1400u);
    plat::TLogCapture captured;
    auto doc = Painted(seven);
    const size_t rects = Log::With("FillRect").size();
    EXPECT_GT(rects, 1000u);
    EXPECT_LE(rects, size_t(TSVGUseBudget::kMaxInstances));
    EXPECT_EQ(Log::Depth, 0);
    ASSERT_EQ(captured.Lines().size(), 1u);
    EXPECT_NE(U8(captured.Lines()[0]).find("through use"), std::string::npos);
    // Hit tests, through the page or of the picture alone, and every
    // painting are passes of their own, each with the whole budget; the
    // picture is spoken of once.
    auto* svg = dynamic_cast<TElement*>(doc->FindNode(u"svg"));
    ASSERT_TRUE(svg);
    doc->OnMouseMove(300, 200, {});
    svg->IsPointInside(0.5f, 0.5f, 0, 0, false, false);
    PaintSVG(*doc);
    EXPECT_EQ(Log::With("FillRect").size(), rects);
    EXPECT_EQ(captured.Lines().size(), 1u);
}

} // namespace
} // namespace qz::test
