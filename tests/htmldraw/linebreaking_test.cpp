// Line breaking: where lines end under white-space and word-break, the
// cutting of words (by width, by hyphenation), tab stops, floats met on a
// line, block children and the static place of absolute boxes. Text is in
// the box font at 20 px: every character is 20 wide.

#include "lines.h"

#include "platform/core/streams.h"
#include "qzcanvas/text/hyphenation.h"

namespace qz::test {
namespace {

using enum TQzTextRunFlag;
using Lines = std::vector<std::string>;

TEST(LineBreaking, WhereLinesEnd)
{
    const struct {
        const char16_t* Html;
        float Width;
        Lines Expected;
    } cases[] = {
        { u"<div id=d>aaa bbb ccc</div>", 150, { "aaa_bbb_", "ccc" } },
        // Exactly full fits; 0.4 px short, the last word moves down, as in
        // browsers.
        { u"<div id=d>aaa bbb ccc</div>", 140, { "aaa_bbb_", "ccc" } },
        { u"<div id=d>aaa bbb ccc</div>", 139.6f, { "aaa_", "bbb_", "ccc" } },
        { u"<div id=d style='white-space:nowrap'>aaa bbb ccc</div>", 50, { "aaa_bbb_ccc" } },
        { u"<div id=d style='white-space:pre'>aaa bbb<br>ccc</div>", 50, { "aaa_bbb<br>", "ccc" } },
        // A word longer than the line overflows under word-break normal.
        { u"<div id=d>abcdefghij</div>", 100, { "abcdefghij" } },
        { u"<div id=d>ab abcdefghij</div>", 100, { "ab_", "abcdefghij" } },
        // break-all cuts by width wherever the word is.
        { u"<div id=d style='word-break:break-all'>abcdefghij</div>", 100, { "abcde", "fghij" } },
        { u"<div id=d style='word-break:break-all'>ab abcdefghij</div>", 100, { "ab_ab", "cdefg", "hij" } },
        // break-word breaks at the space first, and cuts only a word that
        // has no break point on its line.
        { u"<div id=d style='word-break:break-word'>ab abcdefghij</div>", 100, { "ab_", "abcde", "fghij" } },
        // A one-character word is never cut.
        { u"<div id=d style='word-break:break-all'>a</div>", 10, { "a" } },
        { u"<div id=d>aa<br>bb</div>", 500, { "aa<br>", "bb" } },
        // A block child takes a line of its own.
        { u"<div id=d>aa <p id=p>x</p> bb</div>", 500, { "aa", "[p]", "_bb" } },
        { u"<div id=d>aa <span>bb cc</span> dd</div>", 110, { "aa_bb_", "cc_dd" } },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(c.Html);
        EXPECT_EQ(LineTexts(BreakLines(*doc, "d", c.Width)), c.Expected) << U8(c.Html) << " at " << c.Width;
    }
}

TEST(LineBreaking, TrailingBlanksHangAtTheLineEnd)
{
    const struct {
        const char16_t* Html;
        int Blank;
    } cases[] = {
        // The blank after "bbb" ends the first line at 150.
        { u"<div id=d>aaa bbb ccc</div>", 3 },
        // A line that ends at a break; nowrap never breaks otherwise.
        { u"<div id=d style='white-space:nowrap'>aaa bbb <br>ccc</div>", 3 },
        { u"<div id=d>aaa bbb <br>ccc</div>", 3 },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(c.Html);
        for (int pass = 0; pass < 2; ++pass) {
            TFlow& f = BreakLines(*doc, "d", 150);
            TQzLineBlock* blank = TextOf(*doc, "d").LineBlocks[c.Blank];
            ASSERT_TRUE(blank->Has(trfBlank)) << U8(c.Html);
            EXPECT_EQ(blank->LogicalWidth, -20) << U8(c.Html);
            EXPECT_EQ(f.Lines[0].Width, 140) << U8(c.Html);
            EXPECT_EQ(f.LineCount(), 2) << U8(c.Html);
        }
    }
}

TEST(LineBreaking, HyphensCutAtTheLastPointThatFitsWithTheHyphen)
{
    TQzLanguage* en = TQzLanguage::GetLanguage(u"en");
    plat::TMemoryStream text("hyphenation hy-phen-a-tion\nabc a-bc\n");
    en->LoadHyphenationfromStream(text);
    const struct {
        const char16_t* Text;
        float Width;
        Lines Expected;
        int Hyphens;
    } cases[] = {
        // 130 px leave room for "hyphena" (140) only without the hyphen.
        { u"hyphenation", 150, { "hyphen", "ation" }, 1 },
        { u"hyphenation", 170, { "hyphena", "tion" }, 1 },
        // No point fits after "ab ": the word starts the next line; the
        // rest of a cut word is not in the dictionary and stays whole.
        { u"ab hyphenation", 90, { "ab_", "hy", "phenation" }, 1 },
        // Three characters are never hyphenated.
        { u"abc", 30, { "abc" }, 0 },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(u"<div id=d lang=en style='hyphens:auto'>" + plat::String(c.Text) + u"</div>");
        TFlow& f = BreakLines(*doc, "d", c.Width);
        EXPECT_EQ(LineTexts(f), c.Expected) << U8(c.Text) << " at " << c.Width;
        int hyphens = 0;
        for (const TQzLineBlock* b = f.FirstBlock; b; b = b->NextBlock())
            hyphens += b->Has(trfHyphen);
        EXPECT_EQ(hyphens, c.Hyphens) << U8(c.Text);
    }
}

TEST(LineBreaking, TabStops)
{
    // A right stop at 200: the 50 px word after the tab ends at the stop.
    auto doc = LaidOut(u"<div id=d style='white-space:pre; tab-stops:right 200px; font-size:10px'>\tabcde</div>");
    BreakLines(*doc, "d", 400);
    TElement& d = ById(*doc, "d");
    auto& t = dynamic_cast<TTextElement&>(*d.GetNode(0));
    EXPECT_FLOAT_EQ(t.LineBlocks[1]->Left, 150);
    // Two tabs with nothing between them go to two stops.
    auto doc2 = LaidOut(u"<div id=d style='white-space:pre; tab-interval:100px'>ab\t\tc</div>");
    BreakLines(*doc2, "d", 400);
    auto& t2 = dynamic_cast<TTextElement&>(*ById(*doc2, "d").GetNode(0));
    EXPECT_FLOAT_EQ(t2.LastRun()->Left, 200);
}

TEST(LineBreaking, FloatsMetOnTheLine)
{
    // A float wider than the room left goes below the line; the text after
    // it continues beside it.
    auto doc = LaidOut(u"<div id=d>aaa <span id=f style='float:left; width:100px; height:50px'></span>bbb ccc</div>");
    TFlow& f = BreakLines(*doc, "d", 170);
    TElement& fl = ById(*doc, "f");
    EXPECT_FLOAT_EQ(fl.FOuterRect.Top, 20);
    EXPECT_FLOAT_EQ(fl.FOuterRect.Left, 0);
    EXPECT_EQ(LineTexts(f)[0], "aaa_[f]bbb_");
    EXPECT_EQ(f.Lines[1].LeftOffset, 100);
    // A second layout places the float again, at a new width.
    ById(*doc, "d").FloatMap().Clear();
    BreakLines(*doc, "d", 300);
    EXPECT_FLOAT_EQ(fl.FOuterRect.Top, 0);
    EXPECT_FLOAT_EQ(ById(*doc, "d").SelfFlow->Lines[0].LeftOffset, 100);
    // A float that fits stays on the line and narrows it.
    auto doc2 = LaidOut(u"<div id=d><span id=f style='float:right; width:50px; height:50px'></span>aaa bbb ccc</div>");
    TFlow& f2 = BreakLines(*doc2, "d", 150);
    EXPECT_FLOAT_EQ(ById(*doc2, "f").FOuterRect.Left, 100);
    EXPECT_EQ(LineTexts(f2), (Lines { "[f]aaa_", "bbb_", "ccc" }));
    // A word wider than the room beside a float goes below it.
    auto doc3 = LaidOut(u"<div id=d><span id=f style='float:left; width:100px; height:50px'></span>aaaa</div>");
    TFlow& f3 = BreakLines(*doc3, "d", 150);
    EXPECT_EQ(f3.Lines[0].Y, 50);
    EXPECT_EQ(f3.Lines[0].LeftOffset, 0);
}

TEST(LineBreaking, AbsoluteChildSitsAtTheBottomOfTheCurrentLine)
{
    auto doc = LaidOut(u"<div id=d>aaa <div id=a style='position:absolute'>x</div>bbb</div>");
    BreakLines(*doc, "d", 400);
    TQzLineBlock* b = ById(*doc, "a").FirstRun();
    EXPECT_FLOAT_EQ(b->Left, 0);
    EXPECT_FLOAT_EQ(b->Top, 20);
}

TEST(LineBreaking, AtomicInlinesAreLaidOutAndWrapped)
{
    const plat::String html = u"<div id=d>aaa <span id=i style='display:inline-block; width:100px; height:30px'></span></div>";
    auto doc = LaidOut(u"<!DOCTYPE html>" + html);
    TFlow& f = BreakLines(*doc, "d", 150);
    EXPECT_EQ(LineTexts(f), (Lines { "aaa_", "[i]" }));
    EXPECT_FLOAT_EQ(ById(*doc, "i").CalcWidth(), 100);
    // Its baseline is its bottom edge: the line's strut hangs below it.
    EXPECT_FLOAT_EQ(f.Lines[1].Height, 34);
    // Without a DOCTYPE, on a page read as a browser reads it, a line with
    // no text of the block has no strut; a document of the library's own
    // keeps it.
    auto own = LaidOut(html);
    EXPECT_FLOAT_EQ(BreakLines(*own, "d", 150).Lines[1].Height, 34);
    auto browser = std::make_unique<TQzDocument>(MeasureClass());
    browser->ParseDefaultStyles(u"");
    browser->ParseStyles(BoxFontCss());
    browser->Parse(html);
    BoxPass(*browser, 800);
    EXPECT_FLOAT_EQ(BreakLines(*browser, "d", 150).Lines[1].Height, 30);
}

// Words cut anywhere, several in one text and again at a new width: the
// text's blocks stay in the order of their text (positions and carets find
// lines through that order), and a second layout gives the lines a new
// document has.
TEST(LineBreaking, CutBlocksStayInTextOrder)
{
    const plat::String html = u"<div id=d style='word-break:break-all'>abcdefghij klmnopqrstuv wx yzabcdefg</div>";
    const auto inOrder = [](TTextElement& T) {
        for (int i = 0; i + 1 < T.LineBlocks.Count(); ++i)
            if (T.LineBlocks[i]->NextBlock() != T.LineBlocks[i + 1]
                || T.LineBlocks[i]->Start + T.LineBlocks[i]->Count != T.LineBlocks[i + 1]->Start)
                return false;
        return true;
    };
    auto doc = LaidOut(html);
    const Lines at100 = LineTexts(BreakLines(*doc, "d", 100));
    EXPECT_EQ(at100, (Lines { "abcde", "fghij_", "klmno", "pqrst", "uv_wx_", "yzabc", "defg" }));
    EXPECT_TRUE(inOrder(TextOf(*doc, "d")));
    for (const float width : { 70.0f, 130.0f, 100.0f }) {
        BoxPass(*doc, 800);
        const Lines again = LineTexts(BreakLines(*doc, "d", width));
        auto fresh = LaidOut(html);
        EXPECT_EQ(again, LineTexts(BreakLines(*fresh, "d", width))) << width;
        EXPECT_TRUE(inOrder(TextOf(*doc, "d"))) << width;
    }
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

bool Finite(float v)
{
    return std::isfinite(v) && std::abs(v) < 1e20f;
}

// Every line and block of the flow has finite numbers.
void ExpectFinite(const TFlow& F, const std::string& What)
{
    EXPECT_TRUE(Finite(F.Bottom)) << What;
    for (const TQzLineInfo& l : F.Lines)
        EXPECT_TRUE(Finite(l.Y) && Finite(l.Height) && Finite(l.Ascent)) << What;
    for (const TQzLineBlock* b = F.FirstBlock; b; b = b->NextBlock()) {
        EXPECT_TRUE(Finite(b->Left) && Finite(b->Top) && std::isfinite(b->LogicalWidth)) << What;
        if (b == F.LastBlock)
            break;
    }
}

TEST(LineBreaking, DegenerateSizesGiveFiniteLines)
{
    const struct {
        const char16_t* Html;
        float Width;
    } cases[] = {
        { u"<div id=d>aaa bbb</div>", 0 },
        { u"<div id=d style='word-break:break-all'>aaa bbb</div>", 0 },
        { u"<div id=d style='font-size:0'>aaa bbb</div>", 100 },
        { u"<div id=d style='line-height:0'>aaa<br>bbb</div>", 100 },
        { u"<div id=d style='text-align:justify'>a b c d</div>", 0 },
        { u"<div id=d style='text-align:center; text-indent:1e30px'>aaa bbb</div>", 100 },
        { u"<div id=d>aa <span style='display:inline-block; width:1e30px'></span></div>", 100 },
        { u"<div id=d style='display:flex'><div style='width:0'></div></div>", 0 },
        { u"<div id=d style='display:flex; justify-content:space-between'><div style='width:1e30px'></div></div>", 100 },
        { u"<div id=d style='display:flex'><div style='flex-grow:1; width:0'></div><div style='flex-shrink:0'></div></div>", 0 },
        { u"<div id=d style='display:flex; flex-direction:column; justify-content:space-around'><div></div></div>", 0 },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(c.Html);
        ExpectFinite(BreakLines(*doc, "d", c.Width), U8(c.Html));
    }
}

TEST(LineBreaking, AHundredThousandLinesInALoop)
{
    plat::String text;
    for (int i = 0; i < 100000; ++i)
        text += u"ab\n";
    auto doc = LaidOut(u"<div id=d style='white-space:pre'>" + text + u"</div>");
    TFlow& f = BreakLines(*doc, "d", 400);
    EXPECT_GE(f.LineCount(), 100000);
    EXPECT_FLOAT_EQ(f.Lines[99999].Y, 99999 * 20);
}

} // namespace
} // namespace qz::test
