// Painting the content of boxes: text runs joined per line, colour and
// decoration ranges, shadows, list markers, z-index passes, the highlight,
// selection and spelling layers; and the text positions of text elements.

#include "docs.h"

#include <cstdio>
#include <functional>

namespace qz::test {
namespace {

std::string Hex(uint32_t C)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08x", C);
    return b;
}

// One canvas call as the tests look at it.
struct TCall {
    std::string Op, Text;
    plat::TRectF R;
    uint32_t Color = 0;
    std::vector<std::string> Ranges;
};

class TLogTextObject : public TQzTextObject {
public:
    std::string Text;
    std::vector<std::string> Ranges;
    void SetColor(uint32_t Color, int32_t FirstChar, int32_t Length) override
    {
        Ranges.push_back("color " + Hex(Color) + " " + std::to_string(FirstChar) + "+" + std::to_string(Length));
    }
    void SetStyle(TQzFontStyles, int32_t FirstChar, int32_t Length, uint32_t, TCSSTextDecorationStyle) override
    {
        Ranges.push_back("style " + std::to_string(FirstChar) + "+" + std::to_string(Length));
    }
    void SetAlignment(THAlign) override { }
};

// A measuring canvas that logs what it is asked to draw; with Layouts its
// class claims to lay text out.
template <bool Layouts> class TLogCanvas : public TQzMeasureCanvas {
public:
    static inline std::vector<TCall> Log;
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self)
    {
        TQzCanvasFlags f = TQzCanvas::GetFlags(Self) - TQzCanvasFlags { TQzCanvasFlag::qcfNeedBuffer };
        if (Layouts)
            f.Include(TQzCanvasFlag::qcfSupportsTextLayouts);
        return f;
    }
    using TQzCanvas::FillRectangle;
    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont*, const TQzTextStyle& TS, int32_t First,
        int32_t Length) override
    {
        Log.push_back({ "string", U8(s.substr(size_t(First - 1), size_t(Length))), R, TS.Color, {} });
    }
    std::unique_ptr<TQzTextObject> CreateTextObject(plat::StringView s, TQzFont*, const TQzTextStyle&,
        const plat::TRectF&, int32_t, int32_t) override
    {
        auto o = std::make_unique<TLogTextObject>();
        o->Text = U8(s);
        return o;
    }
    void DrawTextObject(TQzTextObject* O, const plat::TRectF& R, TQzFont*) override
    {
        auto* o = static_cast<TLogTextObject*>(O);
        Log.push_back({ "object", o->Text, R, 0, o->Ranges });
    }
    void DrawTextShadow(plat::StringView s, const plat::TRectF& R, const TQzTextStyle&, TQzFont*, float, float, float,
        uint32_t Color) override
    {
        Log.push_back({ "shadow", U8(s), R, Color, {} });
    }
    void FillRectangle(TQzBrush* B, float X, float Y, float W, float H) override
    {
        Log.push_back({ "fill", "", { X, Y, X + W, Y + H }, B->Color(), {} });
    }
    void FillEllipse(TQzBrush* B, float X, float Y, float W, float H) override
    {
        Log.push_back({ "disk", "", { X, Y, X + W, Y + H }, B->Color(), {} });
    }
    void DrawEllipse(TQzPen* P, float X, float Y, float W, float H) override
    {
        Log.push_back({ "circle", "", { X, Y, X + W, Y + H }, P->Color(), {} });
    }
    void FillPath(TQzBrush* B, TQzPath*) override { Log.push_back({ "fillpath", "", {}, B->Color(), {} }); }
    void DrawLine(TQzPen* P, float X1, float Y1, float X2, float Y2) override
    {
        Log.push_back({ "line", "", { X1, Y1, X2, Y2 }, P->Color(), {} });
    }
    void DrawWavyLine(float X1, float Y1, float X2, float Y2, TQzPen* P) override
    {
        Log.push_back({ "wavy", "", { X1, Y1, X2, Y2 }, P->Color(), {} });
    }
};
using TPlainCanvas = TLogCanvas<false>;
using TLayoutCanvas = TLogCanvas<true>;

plat::TObject Dest;

template <class C> std::unique_ptr<TQzDocument> TextDoc(plat::StringView Html, plat::StringView Css = u"")
{
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<C>());
    doc->ParseStyles(BoxFontCss() + plat::String(Css));
    doc->Parse(plat::String(Html));
    doc->CalcSize(800, 600);
    return doc;
}

// The origin E's box is painted at: the content offsets of its containers.
TQzDrawInfo OriginOf(TElement& E)
{
    std::vector<TElement*> chain;
    for (TElement* c = ElementCast(E.FContainer); c; c = c->FContainer == c ? nullptr : ElementCast(c->FContainer))
        chain.push_back(c);
    TQzDrawInfo di;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->AddContentOffset(di.CX, di.CY);
    return di;
}

// What the content of the element Id paints inside a scene of the
// document (only that, whatever else the scene paints); Paged: as a page
// of paged output.
template <class C> std::vector<TCall> PaintWith(TQzDocument& Doc, const std::function<void()>& Paint)
{
    WalkBelow(&Doc, [](TQzNode* n) {
        if (auto* el = dynamic_cast<TElement*>(n); el && !el->IsText() && el->BaseStyle())
            el->BaseStyle()->CalculatedOpacity = el->BaseStyle()->Opacity();
        return TQzWalkStep::Descend;
    });
    Doc.BeforeEndScene = [&](TQzDocument*, TQzCanvasScene&) {
        // Only what Paint adds: the scene paint before it collected its own.
        C::Log.clear();
        Doc.SelectionRects.clear();
        Paint();
    };
    Doc.NeedRepaint = true;
    Doc.Draw(&Dest, plat::TRect { 0, 0, 800, 600 });
    Doc.BeforeEndScene = nullptr;
    return C::Log;
}

template <class C> std::vector<TCall> PaintInner(TQzDocument& Doc, std::string_view Id, bool Paged = false)
{
    TElement& e = ById(Doc, Id);
    return PaintWith<C>(Doc, [&] {
        Doc.Paged = Paged;
        e.DrawInnerElements(nullptr, OriginOf(e));
        Doc.Paged = false;
    });
}

std::vector<std::string> Texts(const std::vector<TCall>& Calls, const std::string& Op)
{
    std::vector<std::string> r;
    for (const TCall& c : Calls)
        if (c.Op == Op)
            r.push_back(c.Text);
    return r;
}

std::vector<TCall> Only(const std::vector<TCall>& Calls, const std::string& Op)
{
    std::vector<TCall> r;
    std::copy_if(Calls.begin(), Calls.end(), std::back_inserter(r), [&](const TCall& c) { return c.Op == Op; });
    return r;
}

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Runs

TEST(TextRuns, AdjacentBlocksOfALineBecomeOneRunOnALayoutCanvas)
{
    struct Case {
        const char16_t* Html;
        Strings Objects;
        Strings Ranges; // of the first object
    } cases[] = {
        { u"<p id=p>one two three</p>", { "one two three" }, {} },
        // Another colour is a range of the same run.
        { u"<p id=p>red <span style='color:#0000ff'>blue</span></p>", { "red blue" }, { "color ff0000ff 5+4" } },
        // An underline is a style range, and makes the run draw.
        { u"<p id=p>plain <u>under</u></p>", { "plain under" }, { "style 7+5" } },
        // Another family or size starts a run of its own.
        { u"<p id=p>a <span style='font-family:serif'>b</span></p>", { "a ", "b" }, {} },
        { u"<p id=p>a <span style='font-size:30px'>b</span></p>", { "a ", "b" }, {} },
        // Lines are runs of their own.
        { u"<p id=p style='width:100px'>aaa bbb</p>", { "aaa", "bbb" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Html));
        auto doc = TextDoc<TLayoutCanvas>(c.Html);
        const auto calls = PaintInner<TLayoutCanvas>(*doc, "p");
        EXPECT_EQ(Texts(calls, "object"), c.Objects);
        EXPECT_TRUE(Texts(calls, "string").empty());
        ASSERT_FALSE(Only(calls, "object").empty());
        EXPECT_EQ(Only(calls, "object")[0].Ranges, c.Ranges);
    }
}

TEST(TextRuns, JustifiedWordsKeepTheirOwnPlaces)
{
    // 20 px a character; the first line is stretched to 200 px.
    auto doc = TextDoc<TLayoutCanvas>(u"<p id=p style='width:200px;text-align:justify'>aa bb cc dddddd</p>");
    const auto objects = Only(PaintInner<TLayoutCanvas>(*doc, "p"), "object");
    ASSERT_GE(objects.size(), 3u);
    EXPECT_EQ(objects[0].Text.substr(0, 2), "aa");
    EXPECT_EQ(objects[1].Text.substr(0, 2), "bb");
    EXPECT_EQ(objects[2].Text.substr(0, 2), "cc");
    const TTextElement& t = TextOf(*doc, "p");
    // Each word is drawn where its (moved) block lies.
    const float origin = objects[0].R.Left - t.LineBlocks[0]->Left;
    for (int i = 0; i < t.LineBlocks.Count(); ++i) {
        const TQzLineBlock* b = t.LineBlocks[i];
        if (b->Line == 0 && !b->Has(TQzTextRunFlag::trfSpace) && b->Start > 1) {
            const bool drawn = std::any_of(objects.begin(), objects.end(),
                [&](const TCall& c) { return std::abs(c.R.Left - origin - b->Left) < 0.01f; });
            EXPECT_TRUE(drawn) << U8(b->Text());
        }
    }
    // Three words of 40 px and two spaces in 200 px: 40 px a space.
    EXPECT_FLOAT_EQ(objects[2].R.Left - origin, 160);
}

TEST(TextRuns, APlainCanvasDrawsBlockByBlockAndSkipsBlanks)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>one <b>two</b> three</p>");
    const auto calls = PaintInner<TPlainCanvas>(*doc, "p");
    EXPECT_EQ(Texts(calls, "string"), (Strings { "one", "two", "three" }));
    // At the places of their blocks, one character 20 px.
    const auto strings = Only(calls, "string");
    EXPECT_FLOAT_EQ(strings[1].R.Left - strings[0].R.Left, 80);
}

TEST(TextRuns, ASpaceThatEndsALineIsNotPainted)
{
    // Underlined, so that a painted space would show; the space after the
    // larger "aa" starts a run of its own.
    struct Case {
        const char16_t* Width;
        Strings Objects;
    } cases[] = {
        { u"100px", { "aa", "bb" } },
        { u"400px", { "aa", " bb" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Width));
        auto doc = TextDoc<TLayoutCanvas>(
            u"<p id=p style='text-decoration:underline;width:" + plat::String(c.Width)
            + u"'><span style='font-size:30px'>aa</span> bb</p>");
        EXPECT_EQ(Texts(PaintInner<TLayoutCanvas>(*doc, "p"), "object"), c.Objects);
    }
}

TEST(TextRuns, TextShadowPaintsBlockByBlockWithTheShadow)
{
    auto doc = TextDoc<TLayoutCanvas>(u"<p id=p style='text-shadow: 2px 3px #ff0000'>ab cd</p>");
    const auto calls = PaintInner<TLayoutCanvas>(*doc, "p");
    EXPECT_TRUE(Texts(calls, "object").empty());
    EXPECT_EQ(Texts(calls, "shadow"), (Strings { "ab", "cd" }));
    EXPECT_EQ(Only(calls, "shadow")[0].Color, 0xFFFF0000u);
}

TEST(TextRuns, OffScreenContentPaintsNothing)
{
    auto doc = TextDoc<TPlainCanvas>(u"<div style='height:2000px'></div><p id=p>far away</p>");
    EXPECT_TRUE(PaintInner<TPlainCanvas>(*doc, "p").empty());
}

TEST(TextRuns, StackingContextPaintsEachTextOnceOverItsPasses)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p style='position:relative;z-index:1'>"
                                     u"<span style='position:relative;z-index:2'>top</span> base</p>");
    TElement& p = ById(*doc, "p");
    ASSERT_GE(p.ZIndexes().size(), 2u);
    EXPECT_EQ(Texts(PaintInner<TPlainCanvas>(*doc, "p"), "string"), (Strings { "top", "base" }));
}

TEST(TextRuns, APageDrawsItsRangeOfBlocksAndNotesWhereTheNextResumes)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>aa bb cc dd</p>");
    TFlow& f = *ById(*doc, "p").SelfFlow;
    TTextElement& t = TextOf(*doc, "p");
    f.FirstBlocktoPrint = t.LineBlocks[2]; // bb
    f.LastBlocktoPrint = t.LineBlocks[6]; // dd
    EXPECT_EQ(Texts(PaintInner<TPlainCanvas>(*doc, "p", true), "string"), (Strings { "bb", "cc" }));
    EXPECT_EQ(f.FirstNonPrintedBlock, f.LastBlocktoPrint);
    // An empty range paints nothing.
    f.FirstBlocktoPrint = f.LastBlocktoPrint;
    EXPECT_TRUE(PaintInner<TPlainCanvas>(*doc, "p", true).empty());
}

TEST(TextRuns, APageResumesAtTheFirstChildItDidNotFinish)
{
    auto doc = TextDoc<TPlainCanvas>(u"<div id=d><p id=a>a</p><p id=b>b</p><p id=c>c</p></div>");
    TFlow& f = *ById(*doc, "d").SelfFlow;
    ById(*doc, "a").Flags.Include(efCompletelyDrawn);
    f.FirstBlocktoPrint = f.FirstBlock;
    f.LastBlocktoPrint = nullptr;
    PaintInner<TPlainCanvas>(*doc, "d", true);
    EXPECT_EQ(f.FirstNonPrintedBlock, ById(*doc, "b").FirstRun());
    ById(*doc, "b").Flags.Include(efCompletelyDrawn);
    ById(*doc, "c").Flags.Include(efCompletelyDrawn);
    PaintInner<TPlainCanvas>(*doc, "d", true);
    EXPECT_EQ(f.FirstNonPrintedBlock, nullptr);
}

// ---------------------------------------------------------------------------
// List markers

TEST(ListMarkers, NumbersFollowTheStartAttribute)
{
    struct Case {
        const char16_t* Html;
        std::string Marker;
    } cases[] = {
        { u"<ol start=5><li>a<li>b<li id=li>c</ol>", "7." },
        { u"<ol><li>a<li id=li>b</ol>", "2." },
        { u"<ol start=x><li id=li>a</ol>", "1." },
        { u"<ol style='list-style-type:lower-roman'><li>a<li>b<li>c<li id=li>d</ol>", "iv." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Html));
        auto doc = TextDoc<TPlainCanvas>(c.Html);
        const auto strings = Only(PaintInner<TPlainCanvas>(*doc, "li"), "string");
        ASSERT_EQ(strings.size(), 2u);
        EXPECT_EQ(strings[0].Text, c.Marker);
        // Right-aligned before the item's text.
        EXPECT_LT(strings[0].R.Right, strings[1].R.Left);
    }
}

TEST(ListMarkers, BulletsAreSmallShapesAlignedWithTheFirstText)
{
    struct Case {
        const char16_t* Type;
        std::string Op;
    } cases[] = { { u"disc", "disk" }, { u"circle", "circle" }, { u"square", "fill" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Type));
        auto doc = TextDoc<TPlainCanvas>(u"<ul style='list-style-type:" + plat::String(c.Type) + u"'><li id=li>x</ul>");
        const auto calls = PaintInner<TPlainCanvas>(*doc, "li");
        const auto shapes = Only(calls, c.Op);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_FLOAT_EQ(shapes[0].R.Width(), 5);
        EXPECT_FLOAT_EQ(shapes[0].R.Height(), 5);
        const TTextElement& t = TextOf(*doc, "li");
        const TQzLineBlock* run = t.LineBlocks[0];
        const auto text = Only(calls, "string");
        ASSERT_EQ(text.size(), 1u);
        // The middle of the bullet at 0.7 of the text's ascent.
        EXPECT_NEAR(shapes[0].R.Top + 2.5f, text[0].R.Top + run->Ascent() * 0.7f, 0.01f);
        EXPECT_LT(shapes[0].R.Right, text[0].R.Left);
    }
}

// ---------------------------------------------------------------------------
// Layers

TEST(TextLayers, SearchMatchesAreFilledAcrossBlocks)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>xabx cdx</p>");
    doc->HighlightText = u"x c";
    const auto calls = PaintInner<TPlainCanvas>(*doc, "p");
    const auto fills = Only(calls, "fill");
    const auto strings = Only(calls, "string");
    ASSERT_EQ(strings.size(), 2u);
    // The first word from its last character, the space, and the second
    // word from its left edge to the end of the match.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].Color, doc->HighlightTextColor);
    EXPECT_FLOAT_EQ(fills[0].R.Left, strings[0].R.Left + 60);
    EXPECT_FLOAT_EQ(fills[1].R.Left, strings[0].R.Left + 80);
    EXPECT_FLOAT_EQ(fills[2].R.Left, strings[1].R.Left);
    EXPECT_FLOAT_EQ(fills[2].R.Width(), 21);
}

// A character whose full lower case is longer (U+0130 lowers to two code
// units) moves no match: the fill lies where it lies after plain letters.
TEST(TextLayers, SearchMatchesKeepTheirPlaceAfterLongerLowerCase)
{
    auto fill = [](plat::StringView Html, plat::StringView Highlight) {
        auto doc = TextDoc<TPlainCanvas>(Html);
        doc->SetHighlightText(plat::String(Highlight));
        const auto calls = PaintInner<TPlainCanvas>(*doc, "p");
        const auto fills = Only(calls, "fill");
        const auto strings = Only(calls, "string");
        EXPECT_EQ(fills.size(), 1u) << U8(Html);
        return fills.empty() || strings.empty() ? -1.0f : fills[0].R.Left - strings[0].R.Left;
    };
    const float plain = fill(u"<p id=p>xxxabc</p>", u"abc");
    EXPECT_GT(plain, 0);
    EXPECT_FLOAT_EQ(fill(u"<p id=p>\u0130\u0130\u0130abc</p>", u"abc"), plain);
    // The highlight text folds as the page's text does.
    EXPECT_FLOAT_EQ(fill(u"<p id=p>\u0130\u0130\u0130abc</p>", u"\u0130abc"), plain - (plain / 3));
}

TEST(TextLayers, SelectionFillsTheSelectedCharacters)
{
    struct Case {
        int32_t Start, End; // caret positions in the text "abcd efgh"
        bool RTL; // the first word laid out right to left
        float Left, Width; // of the first fill, from the first word's left
    } cases[] = {
        { 2, 4, false, 20, 40 },
        // To the last character of the block: up to the block's right edge.
        { 2, 5, false, 20, 60 },
        // Inverted: the same characters.
        { 4, 2, false, 20, 40 },
        // Right to left: after the width of the unselected tail at the left.
        { 2, 4, true, 20, 40 },
        { 3, 5, true, 0, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Start) + " " + std::to_string(c.End) + (c.RTL ? " rtl" : ""));
        auto doc = TextDoc<TPlainCanvas>(u"<p id=p>abcd efgh</p>");
        TTextElement& t = TextOf(*doc, "p");
        if (c.RTL)
            t.LineBlocks[0]->Bidi = TQzTextRunBidi::bdRTL;
        doc->Selection->StartElement = doc->Selection->EndElement = &t;
        doc->Selection->StartPos = c.Start;
        doc->Selection->EndPos = c.End;
        // The paint takes the ranges from the selection.
        doc->EnableSelection = true;
        const auto calls = PaintInner<TPlainCanvas>(*doc, "p");
        const auto fills = Only(calls, "fill");
        ASSERT_EQ(fills.size(), 1u);
        const float left = Only(calls, "string")[0].R.Left;
        EXPECT_FLOAT_EQ(fills[0].R.Left - left, c.Left);
        EXPECT_FLOAT_EQ(fills[0].R.Width(), c.Width);
        EXPECT_EQ(fills[0].Color >> 24, 0x40u);
        doc->HideSelection = true;
        EXPECT_TRUE(Only(PaintInner<TPlainCanvas>(*doc, "p"), "fill").empty());
    }
}

TEST(TextLayers, BlendedSelectionGoesToTheDocumentOnALayoutCanvas)
{
    auto doc = TextDoc<TLayoutCanvas>(u"<p id=p>abcd efgh</p>");
    doc->BlendedSelection = true;
    TTextElement& t = TextOf(*doc, "p");
    doc->Selection->StartElement = doc->Selection->EndElement = &t;
    doc->Selection->StartPos = 2;
    doc->Selection->EndPos = 8;
    doc->EnableSelection = true;
    const auto calls = PaintInner<TLayoutCanvas>(*doc, "p");
    ASSERT_EQ(Only(calls, "object").size(), 1u);
    EXPECT_TRUE(Only(calls, "fill").empty());
    ASSERT_EQ(doc->SelectionRects.size(), 1u);
    const float left = Only(calls, "object")[0].R.Left;
    EXPECT_FLOAT_EQ(doc->SelectionRects[0].Left - left, 20);
    EXPECT_FLOAT_EQ(doc->SelectionRects[0].Right - left, 140);
}

TEST(TextLayers, MisspeltWordsGetAWavyLineOnlyWithSpellChecking)
{
    for (bool checking : { false, true }) {
        SCOPED_TRACE(checking);
        for (bool layouts : { false, true }) {
            auto html = u"<p id=p>good teh word</p>";
            auto doc = layouts ? TextDoc<TLayoutCanvas>(html) : TextDoc<TPlainCanvas>(html);
            doc->SpellChecking = checking;
            doc->OnSpellCheck = [](TElement*, const plat::String& W) { return W != u"teh"; };
            const auto calls = layouts ? PaintInner<TLayoutCanvas>(*doc, "p") : PaintInner<TPlainCanvas>(*doc, "p");
            const auto wavy = Only(calls, "wavy");
            ASSERT_EQ(wavy.size(), checking ? 1u : 0u);
            if (checking) {
                EXPECT_EQ(wavy[0].Color, 0xFFFF0000u);
                EXPECT_FLOAT_EQ(wavy[0].R.Right - wavy[0].R.Left, 60);
            }
        }
    }
}

TEST(TextLayers, TheTouchMarkerMagnifiesItsLineOnlyWhileDragged)
{
    for (bool tracking : { false, true }) {
        SCOPED_TRACE(tracking);
        auto doc = TextDoc<TPlainCanvas>(u"<p id=p style='margin-top:100px'>abcd efgh</p>");
        TElement& para = ById(*doc, "p");
        TTextElement& t = TextOf(*doc, "p");
        TDocSelection& sel = *doc->Selection;
        sel.StartElement = sel.EndElement = &t;
        sel.StartPos = 2;
        sel.EndPos = 4;
        const plat::TPointF p = t.CharPoint(2, false);
        const plat::TRectF caret { p.X, p.Y, p.X + 1, p.Y + 20 };
        // As the driver does: the markers after the scene.
        const auto calls = PaintWith<TPlainCanvas>(*doc, [&] {
            para.DrawInnerElements(nullptr, OriginOf(para));
            TPlainCanvas::Log.clear();
            t.DrawSelectionMarker(caret, true, tracking, OriginOf(t));
        });
        const auto lines = Only(calls, "line");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].R, (plat::TRectF { p.X, p.Y, p.X, p.Y + 28 }));
        EXPECT_EQ(lines[0].Color, 0xA09090FEu);
        EXPECT_EQ(sel.LeftPoint, (plat::TPointF { p.X, p.Y + 28 }));
        // The magnifier: a white frame and the caret's line drawn in it.
        EXPECT_EQ(Only(calls, "fillpath").size(), tracking ? 1u : 0u);
        EXPECT_EQ(Texts(calls, "string"), tracking ? (Strings { "abcd", "efgh" }) : Strings {});
    }
}

// ---------------------------------------------------------------------------
// Text positions

TEST(TextPositions, VisibleIndexesAndCharacterIndexesAreInverse)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>  ab    cd </p>");
    TTextElement& t = TextOf(*doc, "p");
    const plat::String& text = t.Text;
    int32_t visible = 0;
    for (int32_t c = 1; c <= int32_t(text.size()); ++c) {
        const TQzLineBlock* b = t.CharBlock(c);
        const bool shown = b && !b->Has(TQzTextRunFlag::trfHidden) && c >= b->Start && c < b->Start + b->Count;
        if (shown) {
            ++visible;
            EXPECT_EQ(t.VisibleCharIndex(c), visible) << c;
            EXPECT_EQ(t.CharIndex(visible), c) << c;
        }
    }
    EXPECT_EQ(visible, t.VisibleLength());
    // A collapsed space maps onto the first visible character after it.
    const int32_t c = t.CharIndex(3); // the space shown between the words
    EXPECT_EQ(t.VisibleCharIndex(c + 1), 4);
    EXPECT_EQ(t.CharIndex(4), int32_t(text.find(u'c')) + 1);
    EXPECT_EQ(t.CharIndex(t.VisibleLength() + 1), int32_t(text.size()) + 1);
    // Before the first block: the first block.
    EXPECT_EQ(t.CharBlock(1), t.LineBlocks[0]);
}

TEST(TextPositions, TheCaretAtAWrappedLineStartCanBelongToThePreviousLine)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p style='width:60px'>ab cd</p>");
    TTextElement& t = TextOf(*doc, "p");
    const int32_t cd = int32_t(t.Text.find(u'c')) + 1;
    TQzLineBlock* second = t.CharBlock(cd);
    ASSERT_EQ(second->Start, cd);
    ASSERT_EQ(second->Line, 1);
    TQzLineBlock* before = t.LineBlocks[t.CharBlockIndex(cd) - 1];
    const plat::TRectF pr = before->RealRect(), nr = second->RealRect();
    EXPECT_EQ(t.CharPoint(cd, true), (plat::TPointF { pr.Right, pr.Top }));
    EXPECT_EQ(t.CharPoint(cd, false), (plat::TPointF { nr.Left, nr.Top }));
    EXPECT_EQ(t.CharPoint(cd + 1, false), (plat::TPointF { nr.Left + 20, nr.Top }));
}

TEST(TextPositions, NearestSpacePutsTheCaretNearerTheMiddleOnTheFarSide)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>abcd</p>");
    TTextElement& t = TextOf(*doc, "p");
    TQzLineBlock* b = t.LineBlocks[0];
    const int left = int(std::lround(t.RealLeft() + b->Left));
    struct Case {
        int X;
        int32_t Caret;
    } cases[] = { { 1, 1 }, { 24, 2 }, { 31, 3 }, { 79, 5 } };
    for (const Case& c : cases)
        EXPECT_EQ(t.NearestSpace(left + c.X, b), b->Start + c.Caret - 1) << c.X;
}

TEST(TextPositions, TheCaretNeverSplitsASurrogatePair)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>a\U0001F600b\U0001F600\U0001F600c</p>");
    TTextElement& t = TextOf(*doc, "p");
    for (int i = 0; i < t.LineBlocks.Count(); ++i) {
        TQzLineBlock* b = t.LineBlocks[i];
        const int left = int(std::lround(t.RealLeft() + b->Left));
        for (int x = -2; x <= int(b->LogicalWidth) + 2; ++x) {
            const int32_t r = t.NearestSpace(left + x, b);
            ASSERT_TRUE(r >= 1 && r <= int32_t(t.Text.size()) + 1) << x;
            if (r > 1) {
                EXPECT_FALSE(t.Text[size_t(r - 2)] >= 0xD800 && t.Text[size_t(r - 2)] <= 0xDBFF) << x;
            }
        }
    }
}

TEST(TextPositions, SelectionRangeAndSelectedText)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>a&nbsp;b   c</p><p id=q>xyz</p>");
    TTextElement& t = TextOf(*doc, "p");
    TTextElement& q = TextOf(*doc, "q");
    TDocSelection& sel = *doc->Selection;
    struct Case {
        TElement *Start, *End;
        int32_t StartPos, EndPos;
        int32_t SelStart, SelEnd;
    } cases[] = {
        { &t, &t, 2, 4, 2, 3 },
        // Inverted inside one element.
        { &t, &t, 4, 2, 2, 3 },
        // From the second element back into the first.
        { &q, &t, 2, 3, 3, int32_t(t.Text.size()) },
    };
    for (const Case& c : cases) {
        sel.StartElement = c.Start;
        sel.EndElement = c.End;
        sel.StartPos = c.StartPos;
        sel.EndPos = c.EndPos;
        t.GetSelectionRange();
        EXPECT_TRUE(t.TextFlags.Contains(tfInSelection));
        EXPECT_EQ(t.SelStart, c.SelStart);
        EXPECT_EQ(t.SelEnd, c.SelEnd);
    }
    // Fully selected: the visible characters with plain spaces.
    sel.StartElement = &t;
    sel.StartPos = 1;
    sel.EndElement = &q;
    sel.EndPos = 2;
    doc->EnableSelection = true;
    EXPECT_EQ(U8(t.SelectedText()), "a b c");
    EXPECT_EQ(U8(q.SelectedText()), "x");
    sel.Clear();
    EXPECT_EQ(U8(q.SelectedText()), "");
    EXPECT_FALSE(q.TextFlags.Contains(tfInSelection));
}

TEST(TextPositions, ParagraphSelectionStopsAtListedTags)
{
    auto doc = TextDoc<TPlainCanvas>(u"<ul><li id=li>one <h6 id=h>two</h6> three</li></ul><p id=p>x</p>");
    TTextElement& h = TextOf(*doc, "h");
    h.SelectPara();
    TDocSelection& sel = *doc->Selection;
    EXPECT_EQ(sel.StartElement, ById(*doc, "li").GetNode(0));
    EXPECT_EQ(sel.StartPos, 1);
    TTextElement* end = dynamic_cast<TTextElement*>(sel.EndElement);
    ASSERT_TRUE(end);
    EXPECT_EQ(U8(end->Content()).find("three") != std::string::npos, true);
    EXPECT_EQ(sel.EndPos, end->LastChar() + 1);
}

TEST(TextPositions, AbsolutePositionsFindTheirElementAndBlock)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>abc</p><p id=q>de</p>");
    TTextElement& p = TextOf(*doc, "p");
    TTextElement& q = TextOf(*doc, "q");
    EXPECT_EQ(doc->GetElementbyAbsolutePosition(-1, false), nullptr);
    EXPECT_EQ(doc->GetElementbyAbsolutePosition(1, false), &p);
    EXPECT_EQ(doc->GetElementbyAbsolutePosition(3, false), &p);
    EXPECT_EQ(doc->GetElementbyAbsolutePosition(3, true), &q);
    int32_t pos = q.AbsoluteLinePosition() + 1;
    TQzLineBlock* b = doc->GetLineBlockbyAbsoluteCharPosition(pos);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->E, &q);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(q.AbsoluteCharPosition(2), q.AbsoluteLinePosition() + 1);
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

// A paint skips updating the selected ranges only while nothing they follow
// changed: each change of the selection, of its switch or of the layout
// shows in the next paint.
TEST(TextPositions, EachPaintAfterASelectionChangeTakesTheNewRange)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=p>abcd efgh</p><p id=q>xyz</p>");
    TTextElement& t = TextOf(*doc, "p");
    TTextElement& q = TextOf(*doc, "q");
    plat::TObject dest;
    const auto paint = [&] { doc->Draw(&dest, plat::TRect { 0, 0, 800, 600 }); };
    doc->EnableSelection = true;
    paint();
    EXPECT_FALSE(t.TextFlags.Contains(tfInSelection));
    TDocSelection& sel = *doc->Selection;
    sel.StartElement = sel.EndElement = &t;
    sel.StartPos = 2;
    sel.EndPos = 4;
    paint();
    EXPECT_TRUE(t.TextFlags.Contains(tfInSelection));
    EXPECT_EQ(t.SelEnd, 3);
    sel.EndPos = 6;
    paint();
    EXPECT_EQ(t.SelEnd, 5);
    sel.EndElement = &q;
    sel.EndPos = 2;
    paint();
    EXPECT_TRUE(q.TextFlags.Contains(tfInSelection));
    doc->EnableSelection = false;
    paint();
    EXPECT_FALSE(t.TextFlags.Contains(tfInSelection));
    EXPECT_FALSE(q.TextFlags.Contains(tfInSelection));
    // A layout comes with a fresh range even when the selection stayed.
    doc->EnableSelection = true;
    paint();
    t.TextFlags.Exclude(tfInSelection);
    doc->Recalc();
    paint();
    EXPECT_TRUE(t.TextFlags.Contains(tfInSelection));
}

// The update marks the texts between the selection's ends and clears those
// it marked before, without looking at the others: what a selection that
// shrinks, turns round or loses a marked text leaves must still be right.
TEST(TextPositions, APaintClearsTheTextsASelectionNoLongerHolds)
{
    auto doc = TextDoc<TPlainCanvas>(u"<p id=a>one</p><p id=b>two</p><p id=c>three</p><p id=d>four</p>");
    TTextElement* texts[] = { &TextOf(*doc, "a"), &TextOf(*doc, "b"), &TextOf(*doc, "c"), &TextOf(*doc, "d") };
    plat::TObject dest;
    const auto paint = [&] { doc->Draw(&dest, plat::TRect { 0, 0, 800, 600 }); };
    const auto marked = [&] {
        std::string m;
        for (TTextElement* t : texts)
            m += t && t->TextFlags.Contains(tfInSelection) ? '1' : '0';
        return m;
    };
    doc->EnableSelection = true;
    TDocSelection& sel = *doc->Selection;
    const auto select = [&](int From, int To) {
        sel.StartElement = texts[From];
        sel.StartPos = 2;
        sel.EndElement = texts[To];
        sel.EndPos = 3;
        paint();
    };
    select(0, 2);
    EXPECT_EQ(marked(), "1110");
    select(1, 1);
    EXPECT_EQ(marked(), "0100");
    // Turned round: from the last text back to the second.
    select(3, 1);
    EXPECT_EQ(marked(), "0111");
    // A marked text leaves the tree; the others are still cleared.
    ById(*doc, "c").Parent()->DeleteChild(&ById(*doc, "c"));
    texts[2] = nullptr;
    select(0, 0);
    EXPECT_EQ(marked(), "1000");
    // A marked text freed alone, with no element around it going too: by
    // the time the element's part of it is destroyed it is no text.
    select(0, 3);
    EXPECT_EQ(marked(), "1101");
    texts[3]->Parent()->DeleteChild(texts[3]);
    texts[3] = nullptr;
    select(0, 0);
    EXPECT_EQ(marked(), "1000");
    sel.Clear();
    paint();
    EXPECT_EQ(marked(), "0000");
}

} // namespace
} // namespace qz::test
