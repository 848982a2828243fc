// Flows: white-space collapsing while blocks are chained, the minimum and
// maximum content widths measured on the way, the line records, tab stops,
// and the passes after line breaking (columns, vertical writing, bottom
// margins). Text is set in the box font at 20 px: "abcdef" is 120 wide.

#include "docs.h"

namespace qz::test {
namespace {

using enum TQzTextRunFlag;

// The chain of a flow: each block's element tag ("#" for text) or text.
std::string Chain(const TFlow& F)
{
    std::string s;
    for (const TQzLineBlock* b = F.FirstBlock; b; b = b->NextBlock()) {
        if (!s.empty())
            s += ' ';
        if (b->IsLineBreak())
            s += "br";
        else if (b->IsText())
            s += b->Text() == u" " ? "_" : U8(b->Text());
        else
            s += (b->Has(trfInlineStart) ? "<" : b->Has(trfInlineEnd) ? ">" : "") + U8(b->E->Tag());
        if (b == F.LastBlock)
            break;
    }
    return s;
}

TEST(Flow, MinimumAndMaximumContentWidths)
{
    const struct {
        const char16_t* Html;
        float Min, Max;
    } cases[] = {
        // A 120 px word, a space, an 80 px word.
        { u"<div id=d>abcdef wxyz</div>", 120, 220 },
        { u"<div id=d style='white-space:nowrap'>abcdef wxyz</div>", 220, 220 },
        // An inside list marker adds 20 to the first line's indent.
        { u"<ul><li id=d style='list-style-position:inside'>abcdef wxyz</li></ul>", 140, 240 },
        { u"<ul><li id=d style='list-style:none inside'>abcdef wxyz</li></ul>", 120, 220 },
        // The space before a block child leaves the measure (in a float: a
        // block in a container of fixed width measures that width).
        { u"<div id=d style='float:left'>abc <p>x</p></div>", 60, 60 },
        { u"<div id=d>abc <p>x</p></div>", 60, 800 },
        // An inline-block is one unbreakable piece of its own min/max.
        { u"<div id=d>x <span style='display:inline-block'>abc def</span></div>", 60, 180 },
        // A word cut anywhere is as narrow as its widest character.
        { u"<div id=d style='word-break:break-all'>abcdef</div>", 20, 120 },
        // Flex items side by side, or stacked.
        { u"<div id=d style='display:flex'><div>abc</div><div>de</div></div>", 60, 100 },
        { u"<div id=d style='display:flex; flex-direction:column'><div>abc</div><div>de</div></div>", 60, 60 },
        // A fixed width is both; max-width caps the maximum.
        { u"<div id=d style='width:300px'>ab</div>", 300, 300 },
        { u"<div id=d style='max-width:50px'>abcdef wxyz</div>", 120, 50 },
        // A line break's pixel widens neither its own line nor the next.
        { u"<div id=d>ab<br>abcdef</div>", 120, 120 },
        { u"<div id=d>abcdef<br>ab<br></div>", 120, 120 },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(c.Html);
        TElement& d = ById(*doc, "d");
        EXPECT_FLOAT_EQ(d.MinContentWidth(), c.Min) << U8(c.Html);
        EXPECT_FLOAT_EQ(d.MaxContentWidth(), c.Max) << U8(c.Html);
    }
}

TEST(Flow, CollapsibleWhiteSpaceLeavesTheChain)
{
    auto doc = LaidOut(u"<div id=d> a <span>  b</span>   <p>x</p> c<br> d </div>");
    const TFlow& f = *ById(*doc, "d").SelfFlow;
    // Leading blanks, blanks after blanks or a break, and the blank before
    // the block child are gone; the blank after the block takes no room;
    // the trailing blank is hidden in place.
    EXPECT_EQ(Chain(f), "a _ <span b >span p _ c br d _");
    EXPECT_EQ(ById(*doc, "d").GetNode(4)->Tag(), u"");
    EXPECT_EQ(dynamic_cast<TElement&>(*ById(*doc, "d").GetNode(4)).FirstRun()->LogicalWidth, 0);
    EXPECT_TRUE(f.LastBlock->Has(trfHidden));
    EXPECT_EQ(f.LastBlock->LogicalWidth, 0);
    // A block dropped by AddBlock is marked hidden.
    TQzLineBlock space;
    space.Flags = { trfText, trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfCollapsible };
    TFlow empty(&ById(*doc, "d"));
    empty.Reset();
    EXPECT_FALSE(empty.AddBlock(&space));
    EXPECT_TRUE(space.Has(trfHidden));
    EXPECT_TRUE(empty.IsLineStart());
}

TEST(Flow, LineRecords)
{
    auto doc = LaidOut(u"<div id=d style='line-height:30px'>a</div>");
    TFlow& f = *ById(*doc, "d").SelfFlow;
    ASSERT_EQ(f.LineCount(), 1);
    for (int bad : { -1, 1 }) {
        try {
            f.GetLine(bad);
            ADD_FAILURE() << bad;
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.Message(), u"flow line index out of range");
        }
    }
    f.CurrentLine()->Height = 30;
    f.CurrentLine()->BottomMargin = 5;
    f.CurrentLine()->Align = thCenter;
    f.NextLine();
    EXPECT_EQ(f.LineCount(), 2);
    EXPECT_EQ(f.Line, 1);
    const TQzLineInfo& next = *f.GetLine(1);
    EXPECT_EQ(next.Y, 35);
    EXPECT_EQ(next.Height, 30);
    EXPECT_EQ(next.Align, thCenter);
    EXPECT_EQ(f.Bottom, 35);
    f.UpdateContentRect({ 0.5f, 1.5f, 10.2f, 20.7f });
    EXPECT_EQ(f.ContentRect, (plat::TRectF { 0, 0, 11, 20.7f }));
}

TEST(Flow, TabStops)
{
    const struct {
        const char16_t* Style;
        float X;
        float Stop;
    } cases[] = {
        // A right stop at 200 puts the following 50 px word at 150.
        { u"tab-stops: right 200px", 0, 150 },
        { u"tab-stops: center 200px", 0, 175 },
        { u"tab-stops: 100px 200px", 50, 100 },
        { u"tab-stops: 100px 200px", 100, 200 },
        // Past the last stop the tab stays where it is: never backward.
        { u"tab-stops: 100px 200px", 250, 250 },
        { u"tab-interval: 40px", 50, 80 },
        // A tab starting on a stop stays there.
        { u"tab-interval: 40px", 80, 80 },
    };
    for (const auto& c : cases) {
        // Under pre a tab keeps its run flag without tab stops too.
        auto doc = LaidOut(u"<div id=d style='font-size:10px; white-space:pre; " + plat::String(c.Style) + u"'>x\tabcde</div>");
        TElement& d = ById(*doc, "d");
        TFlow& f = *d.SelfFlow;
        f.TabStops = d.Style()->TabStops();
        TQzLineBlock* tab = f.FirstBlock->NextBlock();
        ASSERT_TRUE(tab && tab->Has(trfTab)) << U8(c.Style);
        EXPECT_FLOAT_EQ(f.CustomTabStop(tab, f.LastBlock, c.X), c.Stop) << U8(c.Style) << " at " << c.X;
    }
    auto doc = LaidOut(u"<div id=d style='tab-stops: decimal 100px'>x\t1.5</div>");
    TFlow& f = *ById(*doc, "d").SelfFlow;
    f.TabStops = ById(*doc, "d").Style()->TabStops();
    f.CustomTabStop(f.FirstBlock->NextBlock(), f.LastBlock, 0);
    EXPECT_TRUE(f.DecimalTab);
}

// Lays the block children of E out as block lines of 20 px each, one under
// the other, as line breaking leaves them.
void StackBlockLines(TElement& E)
{
    TFlow& f = *E.SelfFlow;
    int line = 0;
    for (TQzLineBlock* b = f.FirstBlock; b; b = b->NextBlock(), ++line) {
        if (line >= f.LineCount())
            f.Lines.emplace_back();
        TQzLineInfo& l = f.Lines[size_t(line)];
        l = {};
        l.Y = float(line) * 20;
        l.Height = 20;
        l.IsBlock = true;
        l.FirstBox = b;
        b->Line = line;
        b->Left = 0;
        b->Top = l.Y;
        b->E->FOuterRect = { 0, l.Y, 100, l.Y + 20 };
    }
    f.Line = line - 1;
    f.Bottom = float(line) * 20;
    f.FirstBlocktoPrint = f.FirstBlock;
}

TEST(Flow, ColumnsBalanceAndBreak)
{
    for (bool breakAfterFirst : { false, true }) {
        auto doc = LaidOut(plat::String(u"<div id=d style='column-count:2; column-gap:0; width:400px'>"
                                        u"<p id=a ")
            + (breakAfterFirst ? u"style='break-after:column'" : u"") + u">a</p><p id=b>b</p><p id=c>c</p><p id=e>e</p></div>");
        TElement& d = ById(*doc, "d");
        StackBlockLines(d);
        d.SelfFlow->BalanceColumns();
        const TQzLineBlock* b = ById(*doc, "b").FirstRun();
        const TQzLineBlock* c = ById(*doc, "c").FirstRun();
        if (breakAfterFirst) {
            // The line after the break starts the second column at the top.
            EXPECT_EQ(b->Left, 200);
            EXPECT_EQ(b->Top, 0);
            EXPECT_EQ(c->Top, 20);
            EXPECT_EQ(ById(*doc, "b").FOuterRect.Left, 200);
            EXPECT_EQ(d.SelfFlow->Lines[1].LeftOffset, 200);
            EXPECT_EQ(d.SelfFlow->Bottom, 60);
        } else {
            // Half the height in each column.
            EXPECT_EQ(b->Left, 0);
            EXPECT_EQ(c->Left, 200);
            EXPECT_EQ(c->Top, 0);
            EXPECT_EQ(d.SelfFlow->Bottom, 40);
        }
    }
}

TEST(Flow, VerticalRightToLeftLinesEndAtTheRight)
{
    auto doc = LaidOut(u"<div id=d><p id=a>a</p><p id=b>b</p></div>");
    TElement& d = ById(*doc, "d");
    StackBlockLines(d);
    TFlow& f = *d.SelfFlow;
    f.ContentWidth = 100;
    f.TransposeLines(wmVerticalRL);
    EXPECT_EQ(ById(*doc, "a").FirstRun()->Left, 20); // last line's Y minus its old top
    EXPECT_EQ(ById(*doc, "b").FirstRun()->Left, 0);
    EXPECT_EQ(ById(*doc, "b").FirstRun()->Top, 0);
    EXPECT_EQ(ById(*doc, "a").FOuterRect, (plat::TRectF { 20, 0, 40, 100 }));
    EXPECT_EQ(d.InnerWidth, 40);
    EXPECT_EQ(d.InnerHeight, 100);
    EXPECT_EQ(f.Bottom, 100);
    EXPECT_EQ(f.ContentWidth, 40);
    EXPECT_EQ(f.MinWidth, 40);
}

TEST(Flow, ALastChildsBottomMarginCollapsesIntoItsParents)
{
    auto doc = LaidOut(u"<div id=d style='margin-bottom:10px'><p id=p style='margin:0 0 20px 0'>x</p></div>");
    TElement& d = ById(*doc, "d");
    StackBlockLines(d);
    TFlow& f = *d.SelfFlow;
    f.Lines[0].Height = 40; // the child with its margin
    f.Bottom = 40;
    const float bottom = d.FOuterRect.Bottom;
    f.CollapseLastLineMargin();
    // The child's whole margin leaves the parent's height and becomes the
    // parent's own, the larger of the two.
    EXPECT_EQ(d.MarginBottom, 20);
    EXPECT_EQ(d.FOuterRect.Bottom, bottom + 10);
    EXPECT_EQ(f.Lines[0].Height, 20);
    EXPECT_EQ(f.Bottom, 20);
}

TEST(Flow, TopMarginsCollapseWithTheBlockAbove)
{
    const struct {
        float Above, Below;
        int Collapsed;
    } cases[] = {
        { 20, 30, 20 },
        { 20, 10, 10 },
        { 20, -10, 10 },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(u"<div id=d><p id=a>a</p><p id=b>b</p></div>",
            u"#a { margin-bottom: " + plat::FloatToStr(c.Above) + u"px } #b { margin-top: " + plat::FloatToStr(c.Below) + u"px }");
        TElement& d = ById(*doc, "d");
        StackBlockLines(d);
        TFlow& f = *d.SelfFlow;
        f.Line = 1;
        ById(*doc, "a").InnerHeight = 20;
        TElement& b = ById(*doc, "b");
        EXPECT_EQ(b.CollapseTopMargin(f, int(b.MarginTop)), c.Collapsed) << c.Above << " " << c.Below;
        // After an inline line nothing collapses.
        f.Lines[0].IsBlock = false;
        EXPECT_EQ(b.CollapseTopMargin(f, int(b.MarginTop)), 0);
    }
    // A first child against a container whose own top margin is as large.
    auto doc = LaidOut(u"<div id=d style='margin-top:30px'><p id=p style='margin-top:20px'>a</p></div>");
    TFlow& f = *ById(*doc, "d").SelfFlow;
    f.Line = 0;
    EXPECT_EQ(ById(*doc, "p").CollapseTopMargin(f, 20), 20);
    // Floats and text never collapse.
    auto floated = LaidOut(u"<div id=d><p id=p style='float:left; margin-top:20px'>a</p></div>");
    EXPECT_EQ(ById(*floated, "p").CollapseTopMargin(*ById(*floated, "d").SelfFlow, 20), 0);
}

TEST(Flow, LineElementNearestToX)
{
    auto doc = LaidOut(u"<div id=d><img id=a><img id=b><span id=hidden style='position:absolute'>x</span></div>");
    TElement& d = ById(*doc, "d");
    const float rects[][2] = { { 0, 50 }, { 100, 150 } };
    const char* ids[] = { "a", "b" };
    for (int i = 0; i < 2; ++i) {
        TElement& e = ById(*doc, ids[i]);
        e.FOuterRect = { rects[i][0], 0, rects[i][1], 20 };
        e.MarginLeft = e.MarginRight = e.MarginTop = e.MarginBottom = 0;
    }
    TFlow& f = *d.SelfFlow;
    EXPECT_EQ(f.GetLineElement(0, 10), &ById(*doc, "a"));
    EXPECT_EQ(f.GetLineElement(0, 70), &ById(*doc, "a")); // 20 from a, 30 from b
    EXPECT_EQ(f.GetLineElement(0, 90), &ById(*doc, "b"));
    EXPECT_EQ(f.GetLineElement(3, 10), nullptr);
}

} // namespace
} // namespace qz::test
