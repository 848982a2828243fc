// The SVG canvas: the markup of each drawing call, groups balanced across
// states and scenes, clip ids, text classes and anchors, images embedded or
// linked; and a whole scene checked by an XML validator (xmllint) and drawn
// by an independent renderer (rsvg-convert).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/graphics/bitmap32.h"
#include "platform/graphics/imagecodecs.h"
#include "../common/programs.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/path/path.h"
#include "qzcanvas/paint/pen.h"
#include "qzcanvas/paint/shadow.h"
#include "qzcanvas/svg/svgcanvas.h"
#include "qzutils/base64.h"

using namespace qz;

namespace {

std::string U8(const plat::String& s)
{
    return plat::StringToUTF8(s);
}

// Counts matches that don't overlap, because the search resumes behind the whole match: "aa" is
// found once in "aaa". `what` must not be empty, or the search would stay where it is.
size_t Occurrences(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
        ++n;
    return n;
}

// A4 at 96 DPI: 794 x 1123 pixels.
constexpr float kPageW = 210, kPageH = 297;

class SVGCanvasTest : public ::testing::Test {
protected:
    // The measuring class is set before the canvas is created, as an SVG canvas passes fonts and
    // measuring on to a reference class. The global outlives a test, so TearDown resets it; the
    // canvas itself goes later, with the fixture.
    void SetUp() override
    {
        QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
        FOwned = TQzRefCanvasClassType::Of<TQzSVGCanvas>()->Create();
        C = static_cast<TQzSVGCanvas*>(FOwned.get());
        FScene.Init(plat::TRect(0, 0, 400, 300), nullptr);
    }
    void TearDown() override { QzMeasureCanvasClass = nullptr; }

    // The font comes from the collection shared by the canvas class, so tests use the pointer
    // without freeing it.
    TQzFont* Font(float height, TQzFontStyles style = {})
    {
        return C->ClassType()->SharedFontCollection()->GetFont(u"DejaVu Sans", height, style);
    }

    // The markup a scene on a new page of a paged canvas leaves between the
    // svg element's tags.
    std::string Scene(const std::function<void(TQzSVGCanvas&)>& draw)
    {
        // The first call starts the paging and later ones add a page, so a test may call this
        // repeatedly and get the markup of the newest page alone. A test that has called
        // BeginPaging itself gets a further page here.
        if (!C->Paged())
            C->BeginPaging(kPageW, kPageH, 96);
        else
            C->NewPage(coDefault);
        C->BeginScene(FScene);
        draw(*C);
        C->EndScene();
        // Read after EndScene, because groups still open in the scene are closed there.
        const std::string svg = U8(static_cast<TQzPageSVG*>(C->GetPage(C->PageCount() - 1))->SVG);
        // The first '>' ends the svg start tag, and 6 is the length of "</svg>". A page without
        // drawing therefore gives an empty string.
        const size_t open = svg.find('>') + 1;
        return svg.substr(open, svg.size() - open - 6);
    }

    // The owner of the canvas; C is the same object under its own type and must not be deleted.
    std::unique_ptr<TQzCanvas> FOwned;
    TQzSVGCanvas* C = nullptr;
    // Handed to BeginScene by Scene(). A test that changes the scale or the view port has to put
    // them back before its next scene if that one expects the defaults.
    TQzCanvasScene FScene;
};

// An SVG canvas that always measures with the platform's font service.
class TPinnedSVGCanvas : public TQzSVGCanvas {
public:
    // Ignores the class it is given, so QzMeasureCanvasClass has no influence on this canvas. It
    // is static because the question is put to the class type, without a canvas.
    static TQzCanvasClass RefCanvas(TQzCanvasClass) { return TQzCanvasClassType::Of<TQzMeasureCanvas>(); }
};

// Asks the SVG class and its reference class the same questions and compares the answers, first
// with the global set and then without it.
TEST_F(SVGCanvasTest, PassesClassOperationsToTheReferenceClass)
{
    TQzCanvasClass cls = C->ClassType();
    // A copy of the global, so it still names the measuring class after the global is cleared
    // further down.
    TQzCanvasClass ref = QzMeasureCanvasClass;
    EXPECT_EQ(cls->FontClass(), ref->FontClass());
    EXPECT_EQ(cls->ImageClass(), ref->ImageClass());
    EXPECT_EQ(cls->SharedFontCollection(), ref->SharedFontCollection());
    EXPECT_TRUE(cls->HasFont(u"DejaVu Sans"));
    // The family name is decoded in place, so both classes need a string of their own.
    plat::String serif = u"serif", refSerif = u"serif";
    cls->DecodeFontFamily(serif);
    ref->DecodeFontFamily(refSerif);
    EXPECT_EQ(serif, refSerif);
    TQzFont* font = Font(20);
    EXPECT_FLOAT_EQ(cls->MeasureString(u"Hello", font, {}, 1, 1, -1), ref->MeasureString(u"Hello", font, {}, 1, 1, -1));
    EXPECT_EQ(static_cast<const TQzRefCanvasClassType*>(cls)->RefCanvas(), ref);

    // The flags are a mixture: image references and the lack of text layouts are expected whatever
    // the reference class says, while the caching of text widths has to agree with it.
    const TQzCanvasFlags flags = cls->GetFlags();
    EXPECT_TRUE(flags.Contains(TQzCanvasFlag::qcfSupportsImageRef));
    EXPECT_FALSE(flags.Contains(TQzCanvasFlag::qcfSupportsTextLayouts));
    EXPECT_EQ(
        flags.Contains(TQzCanvasFlag::qcfCacheTextWidth), ref->GetFlags().Contains(TQzCanvasFlag::qcfCacheTextWidth));

    // Without a measuring or default class the measuring canvas answers
    // (the abstract one would raise on every call); a descendant that
    // names its own reference class is served by it.
    QzMeasureCanvasClass = nullptr;
    // A default class left set elsewhere in the program could be chosen as the reference instead,
    // and the checks below would no longer test the last fallback.
    ASSERT_EQ(QzDefaultCanvasClass, nullptr);
    const TQzCanvasClass measuring = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    EXPECT_EQ(static_cast<const TQzRefCanvasClassType*>(cls)->RefCanvas(), measuring);
    EXPECT_EQ(cls->SharedFontCollection(), measuring->SharedFontCollection());
    const TQzCanvasClass pinned = TQzRefCanvasClassType::Of<TPinnedSVGCanvas>();
    EXPECT_EQ(pinned->SharedFontCollection(), ref->SharedFontCollection());
    EXPECT_FLOAT_EQ(
        pinned->MeasureString(u"Hello", font, {}, 1, 1, -1), ref->MeasureString(u"Hello", font, {}, 1, 1, -1));
    EXPECT_EQ(pinned->GetFlags(), flags);
}

TEST_F(SVGCanvasTest, WritesEachShapeAsOneElement)
{
    TQzPen pen(0xFF0000FF, 1.5f);
    // The alpha leads in the colour value but ends the markup: $80112233 is written as #11223380.
    // An opaque colour such as $FF0000FF loses its alpha and becomes #0000ff.
    TQzPen dashed(0x80112233, 2);
    dashed.SetStyle(TQzPenStyle::qpsDash);
    TQzBrush brush(0xFF00FF00);
    std::unique_ptr<TQzPath> path = C->ClassType()->PathClass()->Create(false);
    path->MoveTo(1, 2);
    path->LineTo(10, 2);
    path->LineTo(10, 20);
    path->CloseFigure();
    // Taken from the path itself, so the path cases check that its data reaches the d attribute
    // unchanged, not how the numbers are spelled.
    const std::string d = U8(path->AsString());

    // The shapes are given by position and size, but an ellipse is written by centre and radii:
    // 10, 20, 5, 30 becomes cx 12.5, cy 35, rx 2.5, ry 15. Numbers lose their leading zero and are
    // cut to three decimals here, .1234 giving .123.
    const struct {
        const char* name;
        std::function<void(TQzSVGCanvas&)> draw;
        std::string markup;
        bool start = false; // markup is only how the output starts
    } cases[] = {
        { "line", [&](TQzSVGCanvas& c) { c.DrawLine(&pen, 1, 2.5f, 3.25f, 4); },
            "<line x1=\"1\" y1=\"2.5\" x2=\"3.25\" y2=\"4\" stroke=\"#0000ff\" stroke-width=\"1.5\"/>" },
        { "rectangle", [&](TQzSVGCanvas& c) { c.DrawRectangle(&dashed, 1, 2, 30, 40); },
            "<rect fill=\"none\" x=\"1\" y=\"2\" width=\"30\" height=\"40\" stroke=\"#11223380\" stroke-width=\"2\" "
            "stroke-dasharray=\"8\"/>" },
        { "filled rectangle", [&](TQzSVGCanvas& c) { c.FillRectangle(&brush, 0.1234f, 2, 30, 40); },
            "<rect x=\".123\" y=\"2\" width=\"30\" height=\"40\" fill=\"#00ff00\"/>" },
        { "round rectangle", [&](TQzSVGCanvas& c) { c.RoundRect(&pen, plat::TRectF(10, 20, 50, 60), 4, 5); },
            "<rect fill=\"none\" x=\"10\" y=\"20\" width=\"40\" height=\"40\" rx=\"4\" ry=\"5\" stroke=\"#0000ff\" "
            "stroke-width=\"1.5\"/>" },
        { "filled round rectangle",
            [&](TQzSVGCanvas& c) { c.FillRoundRect(&brush, plat::TRectF(10, 20, 50, 60), 4, 5); },
            "<rect fill=\"#00ff00\" stroke=\"none\" x=\"10\" y=\"20\" width=\"40\" height=\"40\" rx=\"4\" "
            "ry=\"5\"/>" },
        { "ellipse", [&](TQzSVGCanvas& c) { c.DrawEllipse(&pen, 10, 20, 5, 30); },
            "<ellipse cx=\"12.5\" cy=\"35\" rx=\"2.5\" ry=\"15\" fill=\"none\" stroke=\"#0000ff\" "
            "stroke-width=\"1.5\"/>" },
        { "filled ellipse", [&](TQzSVGCanvas& c) { c.FillEllipse(&brush, 10, 20, 5, 30); },
            "<ellipse cx=\"12.5\" cy=\"35\" rx=\"2.5\" ry=\"15\" fill=\"#00ff00\"/>" },
        { "path", [&](TQzSVGCanvas& c) { c.DrawPath(&pen, path.get()); },
            "<path fill=\"none\" stroke=\"#0000ff\" stroke-width=\"1.5\" d=\"" + d + "\"/>" },
        { "filled path", [&](TQzSVGCanvas& c) { c.FillPath(&brush, path.get()); },
            "<path  fill=\"#00ff00\"  d=\"" + d + "\"/>" },
        // Built by the base from a path.
        { "arc", [&](TQzSVGCanvas& c) { c.DrawArc(&pen, 0, 0, 10, 10, 0, 90); }, "<path fill=\"none\"", true },
        { "link",
            [&](TQzSVGCanvas& c) {
                // Both strings end up in attributes, so ampersand, quotes and angle brackets must
                // be escaped. The no-break space is written by number, because XML doesn't define
                // the name nbsp.
                c.BeginLink(u"a.html?x=1&y=\"2\"", u"T\u00a0<t>");
                c.EndLink();
            },
            "<a href=\"a.html?x=1&amp;y=&quot;2&quot;\" title=\"T&#160;&lt;t&gt;\"></a>" },
        { "not written",
            [&](TQzSVGCanvas& c) {
                // A clip shows up in the markup only together with something drawn in it, and this
                // kind of DrawLink writes nothing on a canvas that uses BeginLink and EndLink.
                c.IntersectClip(path.get());
                c.DrawLink(plat::TRectF(0, 0, 5, 5), u"#x", false);
            },
            "" },
    };
    // Every case gets a page of its own on the same canvas, so this also shows that a shape leaves
    // nothing behind in the markup of the next one.
    for (const auto& t : cases) {
        const std::string markup = Scene(t.draw);
        EXPECT_EQ(t.start ? markup.substr(0, t.markup.size()) : markup, t.markup) << t.name;
    }
}

TEST_F(SVGCanvasTest, GroupsCloseWithTheirStateAndScene)
{
    // The scale and the view port's origin become the two outermost groups, in this order. They
    // belong to the scene, so they stay open when the state inside is restored and close at
    // EndScene.
    FScene.Scale = 2;
    FScene.ViewPort = plat::TRect(5, 7, 405, 307);
    TQzBrush brush(0xFF000000);
    const std::string markup = Scene([&](TQzSVGCanvas& c) {
        c.SaveState();
        c.TranslateTransform(3, 4);
        // Clip numbers are written with two decimals, ties going to the even digit: the left edge
        // .125 becomes .12, and the width 11 - .125 = 10.875 becomes 10.88.
        c.IntersectClip(plat::TRectF(0.125f, 1, 11, 21));
        c.FillRectangle(&brush, 0, 0, 1, 1);
        c.RestoreState();
        // Nothing drawn in them: neither group nor clip path is written.
        c.SaveState();
        // The second state must leave no trace, so the last rectangle follows directly on the two
        // end tags of the first state and sits in the scene's groups alone.
        c.TranslateTransform(9, 9);
        c.IntersectClip(plat::TRectF(0, 0, 5, 5));
        c.RestoreState();
        c.FillRectangle(&brush, 0, 0, 1, 1);
    });
    EXPECT_EQ(markup,
        "<g transform=\" scale(2,2)\"><g transform=\"translate(5,7)\"><g transform=\"translate(3,4)\">"
        "<defs><clipPath id=\"0\"><rect x=\".12\" y=\"1\" width=\"10.88\" height=\"20\"/></clipPath></defs>"
        "<g clip-path=\"url(#0)\">"
        "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" fill=\"#000000\"/></g></g>"
        "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" fill=\"#000000\"/></g></g>");

    // FScene is shared by the scenes of a test; without this the markup below would again start
    // with the scale and view port groups.
    FScene.Scale = 1;
    FScene.ViewPort = plat::TRect(0, 0, 400, 300);
    // An identity writes no group; a restore without a save closes nothing
    // of the scene; a state left saved is closed with the scene.
    EXPECT_EQ(Scene([&](TQzSVGCanvas& c) {
        c.MatrixTransform(TQzMatrixData(), true);
        c.RestoreState();
        c.SaveState();
        c.TranslateTransform(1, 0);
        c.FillRectangle(&brush, 0, 0, 1, 1);
    }),
        "<g transform=\"translate(1,0)\">" "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" fill=\"#000000\"/>" "</g>");
    // A replacing matrix is written relative to the groups already open.
    EXPECT_EQ(Scene([&](TQzSVGCanvas& c) {
        // The group with offset 10 is already open when a matrix with offset 5 replaces the
        // current one. Nested groups add up, so the new group must hold 5 - 10 = -5, while
        // CurrentMatrix reports the absolute 5.
        c.TranslateTransform(10, 0);
        TQzMatrixData m;
        m.Init(1, 0, 0, 1, 5, 0);
        c.MatrixTransform(m, false);
        EXPECT_FLOAT_EQ(c.CurrentMatrix()->dx, 5);
        // Setting the matrix that is already current makes no difference to the groups, so the
        // expected markup has no third one.
        c.MatrixTransform(m, false);
        c.FillRectangle(&brush, 0, 0, 1, 1);
    }),
        "<g transform=\"translate(10,0)\"><g transform=\"translate(-5,0)\">" "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" fill=\"#000000\"/>" "</g></g>");
}

// The id counter runs on from page to page. Ids must be unique within a document, so if two pages
// were put into one and both used id 0, a clip on the second could refer to the first page's path.
TEST_F(SVGCanvasTest, ClipIdsStayUniqueAcrossPages)
{
    const auto clip = [](TQzSVGCanvas& c) {
        c.IntersectClip(plat::TRectF(0, 0, 1, 1));
        // The fill is needed: a clip with nothing drawn in it would not be written, and there
        // would be no id to look for.
        c.FillRectangle(c.GetBrush(0xFF000000), 0, 0, 1, 1);
    };
    EXPECT_NE(Scene(clip).find("id=\"0\""), std::string::npos);
    const std::string second = Scene(clip);
    EXPECT_NE(second.find("<clipPath id=\"1\">"), std::string::npos) << second;
    EXPECT_NE(second.find("url(#1)"), std::string::npos) << second;
    EXPECT_EQ(C->PageCount(), 2);
    EXPECT_NE(U8(static_cast<TQzPageSVG*>(C->GetPage(0))->SVG).find("url(#0)"), std::string::npos);
}

// The size comes from millimetres: 210 x 96 / 25.4 = 793.7 and 297 x 96 / 25.4 = 1122.5, rounded
// to 794 and 1123.
TEST_F(SVGCanvasTest, PageElementHasThePageSizeAndBothNamespaces)
{
    Scene([](TQzSVGCanvas&) {});
    EXPECT_EQ(U8(static_cast<TQzPageSVG*>(C->GetPage(0))->SVG),
        "<svg version=\"1.0\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"794\" height=\"1123\"></svg>");
    // A landscape page turns the size.
    C->NewPage(coLandscape);
    // The scene is begun by hand, because Scene() would add another page with the default
    // orientation.
    C->BeginScene(FScene);
    C->EndScene();
    EXPECT_NE(
        U8(static_cast<TQzPageSVG*>(C->GetPage(1))->SVG).find("width=\"1123\" height=\"794\""), std::string::npos);
}

TEST_F(SVGCanvasTest, WithoutPagesAScenesLeavesNoOutput)
{
    TQzBrush brush(0xFF000000);
    C->BeginScene(FScene);
    C->FillRectangle(&brush, 0, 0, 5, 5);
    // Left open on purpose: EndScene has to cope with a saved state even when there is no page to
    // write its end tags to.
    C->SaveState();
    C->EndScene();
    EXPECT_EQ(C->PageCount(), 0);
    // Calls outside any scene go nowhere and break nothing.
    C->RestoreState();
    C->TranslateTransform(1, 1);
    C->FillRectangle(&brush, 0, 0, 5, 5);
    // Neither the state left open nor the translation made outside a scene may leak into the first
    // real page, where it would appear as an extra group.
    EXPECT_EQ(Scene([](TQzSVGCanvas&) {}), "");
}

// A class holds what the texts have in common: family, size, colour, weight and slant. Writing
// mode and decorations go into the element's own style, so the horizontal and the vertical text
// can share f0.
TEST_F(SVGCanvasTest, TextSharesClassesAndKeepsDecorationsInItsStyle)
{
    TQzFont* plain = Font(16);
    TQzFont* bold = Font(12.345f,
        { TQzFontStyle::qfsBold, TQzFontStyle::qfsItalic, TQzFontStyle::qfsUnderline, TQzFontStyle::qfsStrikeOut });
    TQzTextStyle style;
    style.Color = 0xFF102030;
    TQzTextStyle vertical = style;
    vertical.WritingMode = wmVerticalRL;
    const std::string markup = Scene([&](TQzSVGCanvas& c) {
        // The last two arguments are a start counted from 1 and a length, where -1 means up to the
        // end: 3, -1 turns "abcdef" into "cdef". The y expected for it is the top of the rectangle
        // plus the whole-pixel baseline, 20 + 15 = 35.
        c.DrawString(u"abcdef", plat::TRectF(10, 20, 100, 40), plain, style, 3, -1);
        c.DrawString(u"a\u00a0b <&> \"q\" \u2014", plat::TRectF(10, 20, 100, 40), plain, vertical, 1, -1);
        c.DrawString(u"xyz", plat::TRectF(0, 0, 9, 9), bold, style, 2, 1);
        // The start lies behind the three characters of the string. The text element is still
        // written, but empty.
        c.DrawString(u"xyz", plat::TRectF(0, 0, 9, 9), bold, style, 7, 2);
    });
    // Elements end in CR LF. getline removes the LF alone, which is why the expected strings end
    // in \r.
    std::istringstream lines(markup);
    std::string first, second, third, fourth;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    std::getline(lines, fourth);
    // The baseline: DejaVu Sans rises 1901/2048 of its 16 px, 14.852,
    // kept in whole pixels as browsers keep it.
    EXPECT_EQ(first, "<text x=\"10\" y=\"35\" class=\"f0\">cdef</text>\r");
    // Entities an XML reader would not know are not written.
    EXPECT_EQ(second.substr(second.find(" class")),
        " class=\"f0\" style=\"writing-mode:vertical-rl;\">a b &lt;&amp;&gt; &quot;q&quot; \u2014</text>\r");
    EXPECT_EQ(third.substr(third.find(" class")),
        " class=\"f1\" style=\"text-decoration:underline line-through;\">y</text>\r");
    EXPECT_EQ(fourth.substr(fourth.find(">")), "></text>\r");
    const std::string f0 = ".f0{font-family: DejaVu Sans;font-size:16px;fill:#102030;}\r\n";
    const std::string f1
        = ".f1{font-family: DejaVu Sans;font-size:12.35px;fill:#102030;font-weight:bold;font-style:italic;}\r\n";
    const std::string css = U8(C->Style());
    EXPECT_NE(css.find(f0), std::string::npos) << css;
    EXPECT_NE(css.find(f1), std::string::npos) << css;
    // With both rules found, the equal length proves that there is no third rule and no duplicate,
    // without fixing the order of the two.
    EXPECT_EQ(css.size(), f0.size() + f1.size()) << css;
}

// An anchor waits for the next text to carry its id. If a second anchor arrives first, the waiting
// one is written as an empty element, since a text can have just one id.
TEST_F(SVGCanvasTest, AnchorsNameTheNextText)
{
    TQzFont* font = Font(10);
    const std::string markup = Scene([&](TQzSVGCanvas& c) {
        c.DrawLink(plat::TRectF(), u"first", true);
        c.DrawLink(plat::TRectF(), u"sec\"ond", true);
        c.DrawString(u"t", plat::TRectF(0, 0, 10, 10), font, {}, 1, -1);
        c.DrawString(u"u", plat::TRectF(0, 0, 10, 10), font, {}, 1, -1);
    });
    EXPECT_EQ(markup.substr(0, markup.find("<text")), "<a id=\"first\"></a>");
    EXPECT_EQ(Occurrences(markup, " id=\"sec&quot;ond\""), 1u) << markup;
    // The id must stand in the start tag of the first text, before its content; the count above
    // shows that the second text doesn't repeat it.
    EXPECT_LT(markup.find(" id=\"sec"), markup.find(">t<"));
    // Nothing may remain among the custom attributes, or a later element could receive the id as
    // well.
    EXPECT_EQ(C->CustomAttributes().Count(), 0);
}

TEST_F(SVGCanvasTest, ImagesAreEmbeddedOrLinked)
{
    const std::string png = plat::EncodePNG(plat::TBitmap32(3, 2, 0xFF00FF00));
    std::unique_ptr<TQzImage> embedded
        = C->ClassType()->ImageClass()->CreateFromBytes(TQzBytes(png.begin(), png.end()));
    // An image with just an address is linked rather than embedded, and one with neither address
    // nor data writes no element.
    TQzImage linked;
    linked.Url = u"pic.png?a=1&b=2";
    TQzImage nothing;
    const std::string markup = Scene([&](TQzSVGCanvas& c) {
        c.DrawImage(embedded.get(), plat::TRectF(1, 2, 4, 6), 0.5f);
        c.DrawImage(&linked, plat::TRectF(1, 2, 1, 2), 1);
        c.DrawImage(&nothing, plat::TRectF(1, 2, 4, 6), 1);
    });
    const std::string prefix = "<image x=\"1\" y=\"2\" width=\"3\" height=\"4\" xlink:href=\"data:image/png;base64,";
    // Must stop the test on failure, because the base64 data is cut out by the length of this
    // prefix.
    ASSERT_EQ(markup.rfind(prefix, 0), 0u) << markup;
    const size_t end = markup.find('"', prefix.size());
    // Decoding gives back the very bytes the image was created from, so the PNG is embedded as it
    // came and not encoded anew.
    const std::vector<uint8_t> bytes
        = Base64ToBytes(plat::UTF8ToString(markup.substr(prefix.size(), end - prefix.size())));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), png);
    // A zero width or height is left out.
    EXPECT_EQ(markup.substr(end + 3), "<image x=\"1\" y=\"2\" xlink:href=\"pic.png?a=1&amp;b=2\"/>");
}

// ---- The whole scene, validated and drawn ----

class SVGCanvasRenderTest : public SVGCanvasTest {
protected:
    // The base comes first, as it creates the canvas. mkdtemp replaces the X's in the buffer it is
    // given, hence a writable string. FDir is set after it succeeded, so that TearDown, which also
    // runs when SetUp fails, has no directory to remove in that case.
    void SetUp() override
    {
        SVGCanvasTest::SetUp();
        FRsvg = qztest::FindProgram("rsvg-convert");
        FXmllint = qztest::FindProgram("xmllint");
        std::string tmpl = (std::filesystem::temp_directory_path() / "qzcanvas-svg-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
    }
    void TearDown() override
    {
        if (!FDir.empty())
            std::filesystem::remove_all(FDir);
        SVGCanvasTest::TearDown();
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string file = FDir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before another program reads it.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Parses the file and discards the result; the exit code is 0 if the XML is well formed. This
    // says nothing about whether the elements are valid SVG.
    bool WellFormed(const std::string& file)
    {
        return std::system(("'" + FXmllint + "' --noout '" + file + "'").c_str()) == 0;
    }
    // The page drawn by rsvg-convert; empty when it failed.
    plat::TBitmap32 Render(const std::string& file)
    {
        const std::string png = file + ".png";
        if (std::system(("'" + FRsvg + "' -o '" + png + "' '" + file + "'").c_str()) != 0)
            return {};
        std::ifstream in(png, std::ios::binary);
        return plat::DecodePNG(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }

    std::string FRsvg, FXmllint, FDir;
};

// Pixels of the rendering whose colour is near `color` (opaque $AARRGGBB)
// within the rectangle (right and bottom exclusive).
int CountNear(const plat::TBitmap32& b, uint32_t color, int left, int top, int right, int bottom)
{
    // A pixel counts if it is nearly opaque and its red, green and blue each differ by 24 at most,
    // which leaves room for smoothing and rounding. For $FF00C000 a green of $D0 is accepted (16
    // off), but $FF is not (63 off).
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t p = b.Pixel(x, y);
            bool near = (p >> 24) > 240;
            for (int shift = 0; shift < 24 && near; shift += 8)
                near = std::abs(int((p >> shift) & 255) - int((color >> shift) & 255)) <= 24;
            n += near;
        }
    return n;
}

// Columns that hold some dark ink in the rows top..bottom-1.
std::pair<int, int> InkColumns(const plat::TBitmap32& b, int top, int bottom)
{
    // Both columns are inclusive, and both are -1 if there is no ink. A pixel is dark if it is
    // more than half opaque and its three channels are below 100, so the pale fringe of smoothed
    // letters doesn't widen the result.
    int first = -1, last = -1;
    for (int x = 0; x < b.Width(); ++x)
        for (int y = top; y < bottom; ++y) {
            const uint32_t p = b.Pixel(x, y);
            if ((p >> 24) > 128 && (p & 255) < 100 && ((p >> 8) & 255) < 100 && ((p >> 16) & 255) < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return { first, last };
}

TEST_F(SVGCanvasRenderTest, ASceneIsWellFormedAndDrawsWhereItWasPainted)
{
    // The programs are optional, so a machine without them skips the test instead of failing it.
    if (FXmllint.empty() || FRsvg.empty())
        GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
    const std::string png = plat::EncodePNG(plat::TBitmap32(20, 20, 0xFF00C000));
    std::unique_ptr<TQzImage> image = C->ClassType()->ImageClass()->CreateFromBytes(TQzBytes(png.begin(), png.end()));
    TQzFont* font = Font(20);
    TQzTextStyle text;
    text.Color = 0xFF000000;
    const plat::String words = u"Wide text & more";
    const float textWidth = C->ClassType()->MeasureString(words, font, text, 1, 1, -1);
    // The slanted side runs from 300,20 to 380,100, so the inside is to the right of it and above.
    // At x = 330 it is at y = 50, which puts the rows from 60 down outside.
    std::unique_ptr<TQzPath> triangle = C->ClassType()->PathClass()->Create(false);
    triangle->MoveTo(300, 20);
    triangle->LineTo(380, 20);
    triangle->LineTo(380, 100);
    triangle->CloseFigure();

    C->BeginPaging(kPageW, kPageH, 96);
    C->BeginScene(FScene);
    // A white ground makes the page opaque, so the pixel checks compare colours and not
    // transparency.
    C->Clear(0xFFFFFFFF);
    C->FillRectangle(C->GetBrush(0xFFFF0000), 10, 10, 100, 50);
    C->DrawRectangle(C->GetPen(0xFF0000FF, 4), 150, 10, 100, 50);
    C->FillPath(C->GetBrush(0xFF0000FF), triangle.get());
    C->SaveState();
    C->TranslateTransform(10, 80);
    // The clip is in the translated coordinates: 0..50 in both directions is 10..60 across and
    // 80..130 down on the page.
    C->IntersectClip(plat::TRectF(0, 0, 50, 50));
    C->FillRectangle(C->GetBrush(0xFFFFC000), 0, 0, 200, 100); // only 50 x 50 shows
    C->RestoreState();
    C->DrawLink(plat::TRectF(), u"top", true);
    // The address, the title and the text contain characters that break XML unless escaped, so the
    // check for well-formedness covers the escaping too.
    C->BeginLink(u"https://example.org/?a=1&b=2", u"A \"link\"");
    C->DrawString(words, plat::TRectF(20, 160, 380, 190), font, text, 1, -1);
    C->EndLink();
    C->DrawImage(image.get(), plat::TRectF(300, 200, 340, 240), 1);
    C->EndScene();
    // A second page, scaled: the scene's zoom is a group of its own.
    C->NewPage(coDefault);
    FScene.Scale = 2;
    C->BeginScene(FScene);
    C->FillRectangle(C->GetBrush(0xFF00FF00), 10, 10, 20, 20);
    C->EndScene();
    ASSERT_EQ(C->PageCount(), 2);

    // Both pages as they are, and the first with the text classes the way a
    // caller puts them beside the pages.
    std::string page1 = U8(static_cast<TQzPageSVG*>(C->GetPage(0))->SVG);
    const std::string page2 = U8(static_cast<TQzPageSVG*>(C->GetPage(1))->SVG);
    EXPECT_TRUE(WellFormed(Write("page1.svg", page1))) << page1;
    EXPECT_TRUE(WellFormed(Write("page2.svg", page2))) << page2;
    // The first '>' ends the svg start tag, so the style becomes the first child. Without it the
    // text would have neither its font nor its size, and the ink would not match the measured
    // width.
    page1.insert(page1.find('>') + 1, "<style type=\"text/css\">" + U8(C->Style()) + "</style>");
    const std::string styled = Write("styled.svg", page1);
    ASSERT_TRUE(WellFormed(styled)) << page1;
    // "<g" would also match other elements whose names start with g, so this count holds as long
    // as the page has none of them.
    EXPECT_EQ(Occurrences(page1, "<g"), Occurrences(page1, "</g>"));

    const plat::TBitmap32 b = Render(styled);
    ASSERT_EQ(b.Width(), 794);
    ASSERT_EQ(b.Height(), 1123);
    // The area checked keeps 5 pixels away from the 100 x 50 rectangle on each side, which leaves
    // 90 x 40. The 10 pixels taken off below are tolerance.
    const int inner = 90 * 40; // a rectangle's pixels away from its edges
    EXPECT_GE(CountNear(b, 0xFFFF0000, 15, 15, 105, 55), inner - 10) << "filled rectangle";
    // A stroke lies half on either side of its edge, so width 4 covers 148..252 by 8..62. Its area
    // is 104 x 54 - 96 x 46 = 1200, which is 2 x 4 x (100 + 50).
    EXPECT_GE(CountNear(b, 0xFF0000FF, 147, 7, 253, 63), 2 * 4 * (100 + 50) - 60) << "outline";
    EXPECT_EQ(CountNear(b, 0xFF0000FF, 160, 20, 240, 50), 0) << "outline is not filled";
    EXPECT_GE(CountNear(b, 0xFF0000FF, 360, 25, 378, 40), 18 * 15 - 10) << "path";
    EXPECT_EQ(CountNear(b, 0xFF0000FF, 300, 60, 330, 100), 0) << "path: outside the triangle";
    EXPECT_GE(CountNear(b, 0xFFFFC000, 12, 82, 58, 128), 46 * 46 - 10) << "clipped group";
    // Unclipped, the fill would reach x = 210 and y = 180, well into this area.
    EXPECT_EQ(CountNear(b, 0xFFFFC000, 62, 80, 300, 180), 0) << "clipped away";
    EXPECT_GE(CountNear(b, 0xFF00C000, 302, 202, 338, 238), 36 * 36 - 10) << "image";

    // The text's ink spans what the measuring canvas measured for it.
    const int top = int(160), bottom = int(160 + font->Ascent + font->Descent);
    const auto [first, last] = InkColumns(b, top, bottom);
    // The tolerance allows for the space a letter keeps at its sides, which is measured but has no
    // ink.
    EXPECT_NEAR(first, 20, 3);
    EXPECT_NEAR(last, 20 + textWidth, 4) << "measured " << textWidth;
    EXPECT_EQ(InkColumns(b, bottom + 2, 200).first, -1) << "nothing below the text";

    const plat::TBitmap32 zoomed = Render(Write("page2r.svg", page2));
    // Scaled by 2, the square from 10 to 30 covers 20..60. Unscaled it would put green into the
    // corner checked next.
    EXPECT_GE(CountNear(zoomed, 0xFF00FF00, 22, 22, 58, 58), 36 * 36 - 10) << "scaled page";
    EXPECT_EQ(CountNear(zoomed, 0xFF00FF00, 0, 0, 18, 18), 0) << "scaled page";
}

// Gradients and path clips are written as SVG paint servers and clip paths:
// rsvg-convert, reading the page, draws a left-to-right gradient, a CSS-style
// diagonal one, a radial one and a circle clip where they were painted.
TEST_F(SVGCanvasRenderTest, GradientsAndPathClipsAreWrittenAsSVG)
{
    if (FXmllint.empty() || FRsvg.empty())
        GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
    TQzBrushClass brushes = C->ClassType()->BrushClass();
    // From red at x = 10 to blue at x = 110 (90 degrees: to the right).
    std::unique_ptr<TQzBrush> linear = brushes->CreateGradient({ 10, 10, 110, 10 }, 0, 0, 90, { 10, 10, 110, 10 });
    linear->SetGradientColors({ 0, 1 }, { 0xFFFF0000, 0xFF0000FF });
    std::unique_ptr<TQzBrush> radial = brushes->CreateRadialGradient(0, 0, 250, 50, 250, 50, 40, TQzMatrixData());
    radial->SetGradientColors({ 0, 1 }, { 0xFFFFFFFF, 0xFF00FF00 });
    // The ellipse fills a square of 60, so it is a circle of radius 30 around 50,180.
    std::unique_ptr<TQzPath> circle = C->ClassType()->PathClass()->Create(true);
    circle->AddEllipse(20, 150, 60, 60);

    C->BeginPaging(kPageW, kPageH, 96);
    C->BeginScene(FScene);
    C->Clear(0xFFFFFFFF);
    C->FillRectangle(linear.get(), 10, 10, 100, 40);
    C->FillRectangle(radial.get(), 200, 0, 100, 100);
    C->SaveState();
    C->IntersectClip(circle.get());
    C->FillRectangle(C->GetBrush(0xFF000000), 0, 140, 200, 100);
    C->RestoreState();
    C->EndScene();
    const std::string page = U8(static_cast<TQzPageSVG*>(C->GetPage(0))->SVG);
    const std::string file = Write("gradients.svg", page);
    ASSERT_TRUE(WellFormed(file)) << page;
    EXPECT_NE(page.find("<linearGradient"), std::string::npos) << page;
    EXPECT_NE(page.find("<radialGradient"), std::string::npos) << page;

    const plat::TBitmap32 b = Render(file);
    ASSERT_GT(b.Width(), 300);
    // At x = 14 the gradient has covered 4 of 100 pixels, so red has dropped by about 10 of 255,
    // within the tolerance of CountNear. The area has 4 x 30 = 120 pixels.
    EXPECT_GE(CountNear(b, 0xFFFF0000, 10, 15, 14, 45), 100) << "the gradient starts red";
    EXPECT_GE(CountNear(b, 0xFF0000FF, 106, 15, 110, 45), 100) << "and ends blue";
    EXPECT_EQ(CountNear(b, 0xFFFF0000, 90, 15, 110, 45), 0);
    // The farthest pixel centres are about 3.5 from the middle, 9% of the radius of 40. Red and
    // blue fall by some 23 there, just within the 24 allowed.
    EXPECT_GE(CountNear(b, 0xFFFFFFFF, 247, 47, 253, 53), 30) << "the radial centre is white";
    // This corner is about 70 from the centre, beyond the radius of 40, where the last colour goes
    // on.
    EXPECT_GE(CountNear(b, 0xFF00FF00, 200, 0, 204, 4), 10) << "beyond its radius green";
    EXPECT_GE(CountNear(b, 0xFF000000, 40, 170, 60, 190), 390) << "inside the clip circle";
    EXPECT_EQ(CountNear(b, 0xFF000000, 100, 140, 200, 240), 0) << "clipped away";
    // The pixels lie in the circle's bounding square, but even the nearest point, 26,156, is 34
    // from the centre and so outside the radius of 30. A clip by the bounds alone would fail here.
    EXPECT_EQ(CountNear(b, 0xFF000000, 20, 150, 26, 156), 0) << "the circle's corner is clipped";
}

} // namespace

// Box shadows as an SVG blur filter: rsvg-convert draws an outer one around
// the box (not under it) and an inset one inside it alone, on the side its
// offsets point away from.
TEST_F(SVGCanvasRenderTest, ShadowsAreBlurredPathsAroundOrInsideTheBox)
{
    if (FXmllint.empty() || FRsvg.empty())
        GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
    TQzShadowProps outer;
    // Moved by 10,10, the shadow covers 30..130 by 30..90 before blurring, so it shows past the
    // box's right edge at 120.
    outer.Init(plat::TRectF(20, 20, 120, 80), 0, true, 10, 10, 4, 0xFF0000FFu, 255, false);
    TQzShadowProps inset;
    // Without blur, an inset shadow moved by 8,8 leaves two sharp bands, 200..208 along the left
    // edge and 20..28 along the top.
    inset.Init(plat::TRectF(200, 20, 300, 120), 0, true, 8, 8, 0, 0xFFFF0000u, 255, true);
    C->BeginPaging(kPageW, kPageH, 96);
    C->BeginScene(FScene);
    C->Clear(0xFFFFFFFF);
    C->DrawShadow(nullptr, outer);
    C->DrawShadow(nullptr, inset);
    C->EndScene();
    const std::string page = U8(static_cast<TQzPageSVG*>(C->GetPage(0))->SVG);
    const std::string file = Write("shadows.svg", page);
    ASSERT_TRUE(WellFormed(file)) << page;
    const plat::TBitmap32 b = Render(file);
    ASSERT_GT(b.Width(), 0);
    EXPECT_GE(CountNear(b, 0xFF0000FF, 122, 40, 126, 85), 4 * 40) << "outer, right of the box";
    // The unblurred shadow overlaps the box from 30,30 on, so blue would turn up here if the box's
    // own area were not cut out.
    EXPECT_EQ(CountNear(b, 0xFF0000FF, 25, 25, 110, 75), 0) << "nothing under the box";
    EXPECT_GE(CountNear(b, 0xFFFF0000, 202, 30, 206, 110), 4 * 80 - 8) << "inset, left edge";
    // Starts at 212 and 30, past both bands, so any red here would mean that the shadow fills the
    // box.
    EXPECT_EQ(CountNear(b, 0xFFFF0000, 212, 30, 298, 118), 0) << "inset: lit inside";
    EXPECT_EQ(CountNear(b, 0xFFFF0000, 180, 0, 199, 140), 0) << "inset: nothing outside";
}
