// HTML inside SVG (foreignObject): laid out in the object's box at its x and
// y of the svg's user space, painted and hit tested through the svg's
// content transform; its own transform turns about the user-space origin,
// and percentages of its x, y, width and height (from attributes or rules)
// and of its translation are of the svg's view box. A declared
// transform-origin, of an object or a shape, is measured across the view
// box too. An svg of the page takes percentages of its containing block
// (in a float, of the width the float takes), and without a view box is
// 300 wide and 150 high where nothing sets its size. The cases of tests/data/oracle/svg are compared with Chromium's
// boxes and screenshots of them, in the box font.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../qzcanvasdx/dxtest.h"
#include "oracle/geometrycompare.h"
#include "oracle/oraclefixture.h"
#include "oracle/pixeldiff.h"
#include "svg.h"

namespace qz::test {
namespace {

// E's border box in the user space of the svg that holds Object: the box is
// in its container's content coordinates, each container's in the next
// one's, up to the object, whose box lies in user space.
plat::TRectF UserRect(TElement& E, TSVGForeignObject& Object)
{
    plat::TRectF r = E.BorderRect();
    for (TElement* c = &E; c != &Object;) {
        c = ElementCast(c->FContainer);
        if (!c)
            break;
        const float dx = c->FOuterRect.Left + c->LeftDelta(), dy = c->FOuterRect.Top + c->TopDelta() + c->VDelta;
        r = { r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy };
    }
    return r;
}

TSVGForeignObject* ObjectAbove(TElement& E)
{
    for (TQzNode* n = &E; n; n = n->Parent())
        if (auto* fo = dynamic_cast<TSVGForeignObject*>(n))
            return fo;
    return nullptr;
}

class SVGForeignOracle : public testing::TestWithParam<std::string> { };

TEST_P(SVGForeignOracle, BoxesAndPictureAsChromiums)
{
    QzSVGEnsureStarted();
    BoxFont();
    const auto fixture = qztest::TGeometryFixture::LoadCase("svg", GetParam());
    auto doc = ParsedCaseFile(fixture.CaseFile(), DXClass());
    // Images beside the case load from its folder.
    doc->SetCurrentFile(plat::UTF8ToString(fixture.CaseFile()));
    const int W = fixture.ViewportWidth(), H = fixture.ViewportHeight();
    doc->CalcSize(W, H);
    TBitmapScene scene(W, H);
    scene.Scene.ClipRect = scene.Scene.ViewPort;
    doc->RawPaint(scene.Canvas.get(), scene.Scene);
    const plat::TBitmap32 ours = scene.End();
    EXPECT_TRUE(
        qztest::MatchesChromium(fixture, [&](const qztest::TElementRecord& r) -> std::optional<qztest::TOracleBox> {
            if (r.Id.empty())
                return std::nullopt;
            TElement& e = ById(*doc, U8(r.Id));
            // An svg of the page, and a box around it, have the box the
            // page's layout gave them.
            if (!NearestSVGRoot(&e) && !ObjectAbove(e)) {
                const plat::TRectF b = e.BorderRect();
                return qztest::TOracleBox { b.Left + e.RealLeft(), b.Top + e.RealTop(), b.Width(), b.Height() };
            }
            TSVGForeignObject* fo = ObjectAbove(e);
            auto* rect = dynamic_cast<TSVGRectElement*>(&e);
            auto* image = dynamic_cast<TSVGImageElement*>(&e);
            TSVGBaseElement* shape = rect ? static_cast<TSVGBaseElement*>(rect) : image;
            if (!fo && !shape)
                return std::nullopt;
            TSVGElement& svg = *NearestSVGRoot(fo ? static_cast<TQzNode*>(fo) : shape);
            // The box in the user space of the element's own transform: the
            // HTML box inside the object, or the shape's own rectangle.
            const plat::TRectF u = fo ? UserRect(e, *fo) : rect ? rect->Box() : image->ImageBox();
            // Chromium's box of a turned element is the bounds of its turned
            // corners: each corner through the element's own transform, the
            // groups' around it, then the svg's.
            plat::TPointF corners[] = { { u.Left, u.Top }, { u.Right, u.Top }, { u.Left, u.Bottom },
                { u.Right, u.Bottom } };
            for (plat::TPointF& c : corners) {
                c = fo ? fo->M().TransformPoint(c) : shape->M().TransformPoint(c);
                for (TQzNode* n = fo ? fo->Parent() : shape->Parent(); n && n != &svg; n = n->Parent())
                    if (auto* g = dynamic_cast<TSVGBaseElement*>(n))
                        c = g->M().TransformPoint(c);
                c = svg.ContentMatrix.TransformPoint(c);
            }
            plat::TPointF a = corners[0], b = corners[0];
            for (const plat::TPointF& c : corners) {
                a = { std::min(a.X, c.X), std::min(a.Y, c.Y) };
                b = { std::max(b.X, c.X), std::max(b.Y, c.Y) };
            }
            return qztest::TOracleBox { a.X, a.Y, b.X - a.X, b.Y - a.Y };
        }));
    EXPECT_TRUE(qztest::LooksLike(ours, fixture.ScreenshotFile(), 0.02));

    // The pointer finds the HTML under it through the same transform, and a
    // shape beside the object still answers for itself.
    for (const qztest::TElementRecord& r : fixture.Elements()) {
        if (r.Id.empty() || r.Tag == u"svg" || r.Tag == u"foreignobject" || r.Border.Width < 4)
            continue;
        TElement& e = ById(*doc, U8(r.Id));
        TSVGForeignObject* fo = ObjectAbove(e);
        if (!fo)
            continue;
        // Near the corner of an upright box; at the middle of a turned one,
        // whose corners its bounds do not share.
        const bool turned = fo->Style() && fo->Style()->HasTransform();
        doc->OnMouseMove(int(turned ? r.Border.X + r.Border.Width / 2 : r.Border.X + 2),
            int(turned ? r.Border.Y + r.Border.Height / 2 : r.Border.Y + 2), {});
        ASSERT_TRUE(doc->Event && doc->Event->Target) << U8(r.Id);
        bool inside = false;
        for (TQzNode* n = doc->Event->Target; n && !inside; n = n->Parent())
            inside = n == &e;
        EXPECT_TRUE(inside) << U8(r.Id) << " not hit";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SVGForeignOracle, testing::ValuesIn(qztest::GeometryCases("svg")),
    CaseTestName);

TEST(SVGForeignObject, PlacedOutOfFlowAtItsXAndYWhateverTheCSS)
{
    const auto page = [](plat::StringView Object) {
        return u"<p>before</p><svg width=300 height=200><g>" + plat::String(Object)
            + u"</g></svg><p id=after>after</p>";
    };
    auto doc = SVGDoc(page(u"<foreignObject id=fo x=40 y=25 width=120 height=50 style='position:static;left:0'>"
                           u"<div id=d>abc</div></foreignObject>"),
        u"#fo { top: 1px }");
    PaintSVG(*doc);
    auto& fo = SVGById<TSVGForeignObject>(*doc, "fo");
    // The x and y attributes rank below the rules, as SVG's own do: the
    // style attribute's left and the rule's top win, the position stays.
    EXPECT_EQ(fo.Style()->Position(), epAbsolute);
    EXPECT_FLOAT_EQ(fo.FOuterRect.Left, 0);
    EXPECT_FLOAT_EQ(fo.FOuterRect.Top, 1);
    EXPECT_FLOAT_EQ(fo.InnerWidth, 120);
    EXPECT_FLOAT_EQ(fo.InnerHeight, 50);
    EXPECT_EQ(fo.FContainer, dynamic_cast<TSVGElement*>(fo.Parent()->Parent()));
    EXPECT_FLOAT_EQ(UserRect(ById(*doc, "d"), fo).Width(), 120);
    // The page's flow goes on below the svg as if the object were not there.
    auto plain = SVGDoc(page(u""));
    EXPECT_FLOAT_EQ(DocRect(ById(*doc, "after")).Top, DocRect(ById(*plain, "after")).Top);
}

TEST(SVGForeignObject, HiddenOrInDefinitionsPaintsNothing)
{
    for (const char16_t* markup : {
             u"<foreignObject x=0 y=0 width=100 height=40 display=none><div>abc</div></foreignObject>",
             u"<defs><foreignObject x=0 y=0 width=100 height=40><div>abc</div></foreignObject></defs>",
         }) {
        SCOPED_TRACE(U8(markup));
        auto doc = SVGDoc(u"<svg width=300 height=200>" + plat::String(markup)
            + u"</svg><svg width=300 height=200><foreignObject width=100 height=40><p>def</p></foreignObject></svg>");
        PaintSVG(*doc);
        EXPECT_TRUE(TPaintLogCanvas::With("DrawString abc").empty());
        EXPECT_FALSE(TPaintLogCanvas::With("DrawString def").empty());
    }
}

} // namespace
} // namespace qz::test
