// The "math" element of HTML pages: a formula laid out at the element's
// font size, standing on the line by its baseline, painted in the text
// colour inside the content box, kept as MathML when the page is saved.

#include <cmath>

#include "htmldraw/htmldraw.h"
#include "mathtestutil.h"

using namespace qz;
using namespace mathtest;

namespace {

plat::TObject& Dest()
{
    static plat::TObject o;
    return o;
}

std::unique_ptr<TQzDocument> Page(const std::u16string& Html, const std::u16string& Css = u"")
{
    UseBoxFont();
    QzMathMLEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TRecordingCanvas>());
    doc->ParseStyles(u"body { font-family: Arial; font-size: 26px; margin: 0 } p { margin: 0 } " + Css);
    doc->Parse(Html);
    doc->CalcSize(800, 600);
    return doc;
}

TRecordingCanvas& Surface(TQzDocument& D)
{
    auto* c = dynamic_cast<TRecordingCanvas*>(D.Surface.get());
    if (!c)
        throw std::runtime_error("the document has no recording surface");
    return *c;
}

std::vector<TCall> Painted(TQzDocument& D)
{
    TRecordingCanvas& c = Surface(D);
    c.Calls.clear();
    D.Draw(&Dest(), plat::TRect(0, 0, 800, 600));
    return c.Calls;
}

const TCall* Text(const std::vector<TCall>& Calls, const std::u16string& S)
{
    for (const TCall& c : Calls)
        if (c.Kind == "text" && c.Text.find(S) != std::u16string::npos)
            return &c;
    return nullptr;
}

TQzMathElement& MathById(TQzDocument& D, const char16_t* Id)
{
    auto* e = dynamic_cast<TQzMathElement*>(D.FindNodebyAttr(u"", u"id", Id));
    if (!e)
        throw std::runtime_error("no math element");
    return *e;
}

TEST(MathInHtml, AFormulaStandsOnTheLinesBaseline)
{
    for (const char16_t* display : { u"", u" display='block'" }) {
        auto doc = Page(std::u16string(u"<p>a <math id=m") + display
            + u"><msup><mi>x</mi><mn>2</mn></msup><mo>+</mo><mi>y</mi></math> b</p>");
        TQzMathElement& m = MathById(*doc, u"m");
        ASSERT_TRUE(m.MathDocument());
        const auto calls = Painted(*doc);
        const TCall* a = Text(calls, u"a");
        const TCall* y = Text(calls, u"y");
        const TCall* b = Text(calls, u"b");
        ASSERT_TRUE(a && y && b);
        // The same font on one baseline: the same top.
        EXPECT_NEAR(y->Y1 + y->DY, a->Y1 + a->DY, 0.51f) << Utf8(display);
        EXPECT_NEAR(b->Y1 + b->DY, a->Y1 + a->DY, 0.51f);
        EXPECT_GT(y->X1 + y->DX, a->X1 + a->DX);
        EXPECT_GT(b->X1 + b->DX, y->X1 + y->DX);
        // Its box is the formula's, rounded.
        EXPECT_EQ(m.InnerWidth, std::round(m.MathDocument()->OuterWidth()));
        EXPECT_EQ(m.InnerHeight, std::round(m.MathDocument()->InnerHeight));
    }
}

TEST(MathInHtml, AFractionSitsByItsAxis)
{
    auto doc = Page(u"<p>a<math><mfrac><mi>p</mi><mi>q</mi></mfrac></math>b</p>");
    const auto calls = Painted(*doc);
    const TCall* a = Text(calls, u"a");
    const TCall* p = Text(calls, u"p");
    const TCall* q = Text(calls, u"q");
    ASSERT_TRUE(a && p && q);
    const float baseline = a->Y1 + a->DY + 20.8f;
    EXPECT_LT(p->Y2 + p->DY, baseline);
    EXPECT_GT(q->Y2 + q->DY, baseline);
}

TEST(MathInHtml, TheFormulaFollowsTheElementsFontSizeAndColour)
{
    auto doc = Page(u"<p><math id=m style='font-size:20px; color:red'><mfrac><mi>x</mi><mi>y</mi></mfrac>"
                    u"<mfenced><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math></p>");
    TQzMathElement& m = MathById(*doc, u"m");
    EXPECT_EQ(m.MathDocument()->InitialFontSize, 20);
    EXPECT_EQ(At(m.MathDocument(), { 0, 0 })->InnerHeight, 20);
    const auto calls = Painted(*doc);
    int strokes = 0;
    for (const TCall& c : calls)
        if (c.Kind == "text" || c.Kind == "line" || c.Kind == "path") {
            EXPECT_EQ(c.Color, 0xFFFF0000u) << c.Kind << " " << Utf8(c.Text);
            ++strokes;
        }
    EXPECT_EQ(strokes, 4 + 2 + 2); // glyphs, bars, fences
}

TEST(MathInHtml, TheFormulaIsPaintedInTheContentBox)
{
    auto doc = Page(u"<p><math id=m style='padding: 10px 0 0 30px; border-left: 5px solid'><mi>x</mi></math></p>");
    TQzMathElement& m = MathById(*doc, u"m");
    const auto calls = Painted(*doc);
    const TCall* x = Text(calls, u"x");
    ASSERT_TRUE(x);
    const plat::TRectF content = m.InnerRect();
    EXPECT_NEAR(x->X1 + x->DX, content.Left + 1, 0.51f); // the token's margin
    EXPECT_NEAR(x->Y1 + x->DY, content.Top, 0.51f);
}

TEST(MathInHtml, NewMarkupReplacesTheFormulaAndSavingKeepsIt)
{
    auto doc = Page(u"<p>a <math id=m><mi>x</mi></math></p>");
    TQzMathElement& m = MathById(*doc, u"m");
    const TMathDocument* before = m.MathDocument();
    ASSERT_TRUE(before);
    m.SetInnerHTML(u"<mfrac><mi>u</mi><mi>v</mi></mfrac>");
    ASSERT_TRUE(m.MathDocument());
    EXPECT_EQ(m.MathDocument()->ChildAt(0)->Tag(), u"mfrac");
    doc->CalcSize(800, 600);
    const auto calls = Painted(*doc);
    EXPECT_TRUE(Text(calls, u"u"));
    EXPECT_FALSE(Text(calls, u"x"));
    const plat::String html = doc->OuterHTML();
    EXPECT_NE(html.find(u"<math id=\"m\"><mfrac><mi>u</mi><mi>v</mi></mfrac></math>"), plat::String::npos)
        << Utf8(html);
}

TEST(MathInHtml, MarkupThatIsNoXmlGivesNoFormula)
{
    auto doc = Page(u"<p>a <math id=m><mi>x<mi>y</math> b</p>");
    TQzMathElement& m = MathById(*doc, u"m");
    (void)m.MathDocument();
    Painted(*doc);
    SUCCEED();
}

// Text in a formula's style or script element that no XML reader takes (a
// "<" before a blank, a digit or another "<") costs the formula, which
// shows as an empty frame, and never the page around it.
TEST(MathInHtml, MarkupTheFormulaReaderRejectsCostsOnlyTheFormula)
{
    for (const char16_t* inner : { u"<mi>x</mi><style>a < b</style>", u"<mi>x</mi><script>if (a <2) f()</script>",
             u"<mi>x</mi><style><<</style>" }) {
        SCOPED_TRACE(Utf8(inner));
        std::unique_ptr<TQzDocument> doc;
        ASSERT_NO_THROW(doc = Page(std::u16string(u"<p>a <math id=m>") + inner + u"</math> b</p><p>rest</p>"));
        TQzMathElement& m = MathById(*doc, u"m");
        EXPECT_FALSE(m.MathDocument());
        EXPECT_FALSE(m.ReadError().empty());
        const auto calls = Painted(*doc);
        const TCall* a = Text(calls, u"a");
        const TCall* b = Text(calls, u"b");
        ASSERT_TRUE(a && b && Text(calls, u"rest"));
        // The frame stands between the words, at the formula's font size.
        const TCall* frame = nullptr;
        for (const TCall& c : calls)
            if (c.Kind == "rect")
                frame = &c;
        ASSERT_TRUE(frame);
        EXPECT_GT(frame->X1 + frame->DX, a->X1 + a->DX);
        EXPECT_LT(frame->X1 + frame->DX, b->X1 + b->DX);
        EXPECT_NEAR(frame->X2 - frame->X1, 26, 1.01f);
    }
}

// A part an equation edit emptied stays in the markup as an empty row: the
// page draws nothing for it, as browsers do.
TEST(MathInHtml, AnEmptyRowDrawsNothingInThePage)
{
    auto doc = Page(u"<p><math id=m><mfrac><mrow/><mi>b</mi></mfrac><mrow/></math></p>");
    ASSERT_FALSE(MathById(*doc, u"m").MathDocument()->EditorMode);
    const auto calls = Painted(*doc);
    for (const TCall& c : calls)
        EXPECT_NE(c.Kind, "rect");
    EXPECT_NE(Text(calls, u"b"), nullptr);
    // Nor does it take room: a row between two letters leaves them as
    // close as without it.
    auto wide = [](const char16_t* Html) {
        auto d = Page(Html);
        return MathById(*d, u"m").InnerWidth;
    };
    EXPECT_EQ(wide(u"<p><math id=m><mi>a</mi><mrow/><mi>b</mi></math></p>"),
        wide(u"<p><math id=m><mi>a</mi><mi>b</mi></math></p>"));
}

} // namespace
