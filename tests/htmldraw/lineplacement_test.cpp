// Line placement: alignment and justification, the line box's height,
// block children on lines of their own (auto margins, the container's
// text-align), decimal tabs and right-to-left lines. Text is in the box
// font at 20 px unless a case sets another size.

#include "htmldraw/layout/linelayout_p.h"
#include "lines.h"

namespace qz::test {
namespace {

using enum TQzTextRunFlag;

// The Left of every block of the text child of Id, blank-separated.
std::string Lefts(TQzDocument& Doc, std::string_view Id)
{
    std::string s;
    TTextElement& t = TextOf(Doc, Id);
    for (int i = 0; i < t.LineBlocks.Count(); ++i) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(int(std::lround(t.LineBlocks[i]->Left)));
    }
    return s;
}

TEST(LinePlacement, TextAlign)
{
    const struct {
        const char16_t* Style;
        // aa _ bbb _ c at 150: "aa bbb " / "c"; the hanging blank takes
        // no room.
        const char* Lefts;
    } cases[] = {
        { u"", "0 40 60 120 0" },
        { u"text-align:right", "30 70 90 150 130" },
        { u"text-align:center", "15 55 75 135 65" },
        // Justified: the first line's one inner space takes the rest; the
        // last line stays at the left.
        { u"text-align:justify", "0 40 90 150 0" },
        // Left-to-right text in a right-to-left paragraph keeps its order.
        { u"direction:rtl", "30 70 90 50 130" },
        // The last justified line of a right-to-left paragraph is right-aligned.
        { u"direction:rtl; text-align:justify", "0 40 90 20 130" },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(u"<div id=d style='" + plat::String(c.Style) + u"'>aa bbb c</div>");
        for (int pass = 0; pass < 2; ++pass) {
            BreakLines(*doc, "d", 150);
            EXPECT_EQ(Lefts(*doc, "d"), c.Lefts) << U8(c.Style) << " pass " << pass;
        }
    }
}

TEST(LinePlacement, LineHeightSplitsTheSurplusEvenly)
{
    auto doc = LaidOut(u"<div id=d style='font-size:16px; line-height:2'>ab<br>cd</div>");
    TFlow& f = BreakLines(*doc, "d", 400);
    ASSERT_EQ(f.LineCount(), 2);
    EXPECT_FLOAT_EQ(f.Lines[0].Height, 32);
    // The 16 px text's ascent in whole pixels (12.8 is 13, as browsers
    // round it), 8 above it.
    EXPECT_FLOAT_EQ(f.Lines[0].Ascent, 21);
    EXPECT_FLOAT_EQ(RunOf(*doc, "d").Top, 8);
    EXPECT_FLOAT_EQ(f.Lines[1].Y, 32);
    EXPECT_FLOAT_EQ(f.Bottom, 64);
}

TEST(LinePlacement, BlockChildren)
{
    const struct {
        const char16_t* Html;
        float Left;
    } cases[] = {
        { u"<div id=d><div id=c style='width:200px; margin:0 auto'>x</div></div>", 100 },
        { u"<div id=d><div id=c style='width:200px; margin-left:auto'>x</div></div>", 200 },
        // A block box ignores its container's text-align...
        { u"<div id=d style='text-align:center'><div id=c style='width:200px'>x</div></div>", 0 },
        // ...except inside center, a cell or an element with align.
        { u"<center id=d><div id=c style='width:200px'>x</div></center>", 100 },
        { u"<div id=d align=right style='text-align:right'><div id=c style='width:200px'>x</div></div>", 200 },
        { u"<div id=d><table id=c align=center style='width:200px; display:block'></table></div>", 100 },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(c.Html);
        BreakLines(*doc, "d", 400);
        EXPECT_FLOAT_EQ(ById(*doc, "c").FOuterRect.Left, c.Left) << U8(c.Html);
    }
}

TEST(LinePlacement, BlockChildMarginsAndHeight)
{
    auto doc = LaidOut(u"<div id=d><p id=a style='margin:10px 0; height:30px'></p><p id=b style='margin:20px 0; height:30px'></p></div>");
    TFlow& f = BreakLines(*doc, "d", 400);
    // The 20 px margin collapses with the 10 px one above it; the first
    // child's top margin collapses through d, which has none of its own,
    // and on through the body, whose first child d is: the body holds it.
    EXPECT_FLOAT_EQ(ById(*doc, "a").FOuterRect.Top, -10);
    EXPECT_FLOAT_EQ(ById(*doc, "b").FOuterRect.Top, 30);
    EXPECT_FLOAT_EQ(ById(*doc, "d").MarginTop, 0);
    EXPECT_FLOAT_EQ(doc->MarginTop, 10);
    EXPECT_EQ(f.LineCount(), 2);
    EXPECT_TRUE(f.Lines[1].IsBlock);
}

TEST(LinePlacement, DecimalTabAlignsOnTheSeparator)
{
    auto doc = LaidOut(u"<div id=d style='white-space:pre; tab-stops:decimal 200px'>\t12.50</div>");
    BreakLines(*doc, "d", 400);
    TTextElement& t = TextOf(*doc, "d");
    // "12." (60 px) ends at the stop.
    TQzLineBlock* number = t.LineBlocks[1];
    ASSERT_EQ(number->Text(), u"12.50");
    EXPECT_FLOAT_EQ(number->Left, 140);
}

TEST(LinePlacement, ResolveBidi)
{
    using enum TQzTextRunBidi;
    const struct {
        bool RTLOwner;
        std::vector<TQzTextRunBidi> In, Out;
    } cases[] = {
        // Neutral blocks between two of one direction take it.
        { false, { bdRTL, bdNeutral, bdRTL }, { bdRTL, bdRTL, bdRTL } },
        { false, { bdLTR, bdNeutral, bdRTL }, { bdLTR, bdLTR, bdRTL } },
        { false, { bdNeutral, bdLTR }, { bdLTR, bdLTR } },
        // A trailing neutral takes the base direction.
        { true, { bdLTR, bdNeutral }, { bdLTR, bdRTL } },
        { true, { bdWeakLRT, bdRTL }, { bdRTL, bdRTL } },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(c.RTLOwner ? u"<div id=d style='direction:rtl'></div>" : u"<div id=d></div>");
        TElement& d = ById(*doc, "d");
        d.EnsureSelfFlow();
        std::vector<std::unique_ptr<TQzLineBlock>> blocks;
        for (TQzTextRunBidi b : c.In) {
            blocks.push_back(std::make_unique<TQzLineBlock>());
            blocks.back()->Bidi = b;
            if (blocks.size() > 1)
                blocks[blocks.size() - 2]->SetNextBlock(blocks.back().get());
        }
        d.SelfFlow->ResolveBidi(blocks.front().get(), blocks.back().get());
        std::vector<TQzTextRunBidi> out;
        for (auto& b : blocks)
            out.push_back(b->Bidi);
        EXPECT_EQ(out, c.Out);
        for (auto& b : blocks)
            b->RemoveFromFlow();
    }
}

TEST(LinePlacement, RightToLeftLineStartsAtTheRight)
{
    auto doc = LaidOut(u"<div id=d style='direction:rtl'>\u05D0\u05D1 \u05D2\u05D3</div>");
    BreakLines(*doc, "d", 400);
    // The first word is rightmost.
    TTextElement& t = TextOf(*doc, "d");
    const float w = t.LineBlocks[0]->LogicalWidth;
    ASSERT_GT(w, 0);
    EXPECT_FLOAT_EQ(t.LineBlocks[0]->Left, 400 - w);
    EXPECT_LT(t.LineBlocks[2]->Left, t.LineBlocks[0]->Left);
}

// A walk keeps its owner's font for the strut of every line: it is still
// what the style's look-up answers after another run showed its
// decorations through the same font, and after a font added for the family
// retired the fallback it was.
TEST(LinePlacement, TheKeptStrutFontIsTheOneTheStyleAnswers)
{
    BoxFontCss();
    auto doc = LaidOut(u"<div id=d style='font-family: QzBoxStrut; font-size: 20px'>ab</div>");
    TElement& d = ById(*doc, "d");
    linelayout::TLineLooks looks(d);
    TQzFont* kept = looks.StrutFont();
    ASSERT_NE(kept, nullptr);
    const TQzFontStyles asked = kept->Style();
    TQzFontStyles underlined = asked;
    underlined.Include(TQzFontStyle::qfsUnderline);
    kept->SetStyle(underlined);
    EXPECT_EQ(looks.StrutFont(), kept);
    EXPECT_EQ(kept->Style(), asked);
    MeasureClass()->SharedFontCollection()->AddFontFile(u"QzBoxStrut", plat::U(TestDataFolder() + "/fonts/QzBox.ttf"));
    TQzFont* now = looks.StrutFont();
    EXPECT_NE(now, kept);
    EXPECT_EQ(now, d.Style()->GetFont());
    // The box font's ascent is 0.8 em.
    EXPECT_FLOAT_EQ(now->Ascent, 16);
}

} // namespace
} // namespace qz::test
