#pragma once
// The formatting context of one element's content: the chain of the line
// blocks of its children, measured into minimum and maximum content widths
// while the box pass appends them (AddBlock), and the lines they are broken
// into (one TQzLineInfo per line). Line breaking and line placement fill the
// lines; this class keeps them, and holds the passes that run after the
// lines are built: column balancing, vertical writing and the collapsing of
// a last child's bottom margin into its container's.
//
// Coordinates are CSS pixels relative to the owner's content box.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/sheet/cssvalue.h"
#include "platform/graphics/geometry.h"

namespace qz {

class TBaseElementStyle;
class TElement;
class TQzLineBlock;

// One line of a flow.
struct TQzLineInfo {
    float Y = 0;
    // Without TopMargin and BottomMargin.
    float Height = 0;
    // From Y to the baseline.
    float Ascent = 0;
    // Room above the line (inline-block margins, text-top alignment); the
    // blocks are placed after Y has moved down by it.
    float TopMargin = 0;
    float BottomMargin = 0;
    // The content's width, rounded up.
    int32_t Width = 0;
    // While the line is built: the room floats take at the left (plus the
    // text indent on the first line); after placement: the x offset of the
    // alignment.
    int32_t LeftOffset = 0;
    int32_t RightOffset = 0;
    THAlign Align = thInherit;
    // Of a block line: what the block's top margin, collapsed with the
    // margins above it, took off the lines' running sum (in the padding
    // after Align, so the record keeps its size).
    float Lift = 0;
    // The first block; of a block line, the block-level box.
    TQzLineBlock* FirstBox = nullptr;
    // The line holds one block-level box.
    bool IsBlock = false;
};
using PQzLineInfo = TQzLineInfo*;

// The vertical metrics of the line being built.
struct TQzLineSize {
    float Ascent = 0, Descent = 0;
    // The same including the margins of inline-blocks.
    float MarginAscent = 0, MarginDescent = 0;
    float AboveTop = 0, BelowBottom = 0;
    // The largest block height and the largest full element height.
    float Inner = 0, Outer = 0;
    // The tallest top-aligned and bottom-aligned boxes.
    float TopAligned = 0, BottomAligned = 0;

    float InnerHeight() const;
    float OuterHeight() const;
};

// V (pixels, already rounded as the caller wants) as an integer: huge
// values are held at a billion either way and NaN becomes 0, so that the
// conversion is always defined.
inline int32_t PixelsToInt(float V)
{
    if (!(V == V))
        return 0;
    constexpr float limit = 1e9f;
    return int32_t(V > limit ? limit : (V < -limit ? -limit : V));
}

// E's line-height in pixels, to 1/64 px; 0 when it is normal or initial (a
// unitless number times the font size).
float LineHeightInPixels(TElement* E);

namespace linelayout {
class TLineLooks;
}

class TFlow {
public:
    // Lines holds one zeroed record.
    explicit TFlow(TElement* AContainer);
    TFlow(const TFlow&) = delete;
    TFlow& operator=(const TFlow&) = delete;

    // ---- Fields ----

    // Never empty.
    std::vector<TQzLineInfo> Lines;
    // The unbreakable run and the line content that AddBlock accumulates.
    float RunMin = 0;
    float RunMax = 0;
    // The maximum widths of the floats met since the last block-level block.
    float FloatMax = 0;
    float CurX = 0;
    float CurY = 0;
    // The lowest bottom of the content laid out so far: the flow's height.
    float Bottom = 0;
    // The owner's own tab-stops value while lines are laid out; nil when
    // it sets none.
    PCSSValue TabStops = nullptr;
    // A decimal tab stop was passed: the next text block aligns on its
    // decimal separator.
    bool DecimalTab = false;
    int32_t Line = 0;
    // Not owned.
    TElement* Owner;
    // The widest line without breaking, and the widest unbreakable run.
    float MaxContentWidth = 0;
    float MinWidth = 0;
    int32_t TextIndent = 0;
    int32_t ContentWidth = 0;
    int32_t StartY = 0;
    // The ends of the chain (the blocks belong to their elements).
    TQzLineBlock* FirstBlock = nullptr;
    TQzLineBlock* LastBlock = nullptr;
    // The blocks of the current page: from the first up to, not including,
    // the last (nil: to the end).
    TQzLineBlock* FirstBlocktoPrint = nullptr;
    TQzLineBlock* LastBlocktoPrint = nullptr;
    // Where the layout of the next page starts.
    TQzLineBlock* FirstNonPrintedBlock = nullptr;
    // The first block a layout bounded by the view left out, with all that
    // follows it (nil: none was).
    TQzLineBlock* BoundEnd = nullptr;
    // The furthest block the last paged layout of the flow examined: the
    // blocks after it carry nothing of that layout (nil: any block may).
    // Taking a page up again touches only the blocks up to it.
    TQzLineBlock* WalkReach = nullptr;
    // The block after the reach: the end of the blocks a page layout must
    // take up again (nil: the end of the flow).
    TQzLineBlock* WalkedEnd() const;
    plat::TRectF ContentRect {};

    // Which lines a paint can skip, built at the first paint after a layout
    // (Generation is the document's layout count it was built for); nil
    // until the flow is first painted.
    struct TPaintIndex {
        uint64_t Generation = 0;
        bool Usable = false;
        // Per line: the lowest bottom of the painting of this and every
        // earlier line, and the highest top of this and every later line.
        // Both sit in one place for the flow's lines, Lines bottoms then
        // Lines tops, inside the index for a flow of a line or two (most
        // flows of a long page, each painted when it is printed): two
        // arrays of their own were the most of an index's memory.
        uint32_t Lines = 0;
        float* ReachBottom() { return Reach(); }
        float* ReachTop() { return Reach() + Lines; }
        const float* ReachBottom() const { return Reach(); }
        const float* ReachTop() const { return Reach() + Lines; }
        // Room for N lines, their reaches left to be set.
        void SetLines(uint32_t N)
        {
            if (N > kInlineLines && N > FHeapLines) {
                FHeap = std::make_unique<float[]>(2 * size_t(N));
                FHeapLines = N;
            }
            Lines = N;
        }
        // Blocks whose painting can lie beyond their line (floats, positioned
        // and transformed boxes, shadows, boxes painting over several lines),
        // in chain order: painted whatever lines are skipped.
        std::vector<TQzLineBlock*> Escaping;
        // How far the painting of the other blocks reaches beyond their
        // own rectangles at most (shadows, outlines, an inline box's
        // padding and borders): beyond the content rectangle by as much.
        float Overhang = 0;
        // The band of each line alone, kept for a flow of many lines (a
        // page's body): a partial layout that moved some of them has only
        // theirs formed again (empty: the index is made whole each time).
        std::vector<float> LineBottom, LineTop;
        // The partial layouts whose lines it took in since it was made
        // whole.
        uint32_t TakenIn = 0;

    private:
        static constexpr uint32_t kInlineLines = 2;
        float* Reach() { return Lines > kInlineLines ? FHeap.get() : FInline; }
        const float* Reach() const { return Lines > kInlineLines ? FHeap.get() : FInline; }
        float FInline[2 * kInlineLines] {};
        uint32_t FHeapLines = 0;
        std::unique_ptr<float[]> FHeap;
    };
    std::unique_ptr<TPaintIndex> PaintIndex;
    // The lines partial layouts placed again since the index stood at Base
    // (a layout count), in the layout attempt Attempt that left the count
    // at End: the index takes them in at the next paint, where nothing
    // else laid out since. Kept only for flows whose index keeps its lines'
    // bands; Broken where the lines do not tell all that changed.
    struct TLineLog {
        uint64_t Base = 0, End = 0, Attempt = 0;
        bool Broken = true;
        // Line ranges, first to last; the first line of each had its
        // block's content laid out, the others only moved.
        std::vector<std::pair<int32_t, int32_t>> Ranges;
    };
    TLineLog LineLog;
    static constexpr size_t kBandedLines = 64;

    // What the owner's last line breaking of this layout pass was given
    // and what it left on the owner: a flex item laid out again for the
    // sizes it already has keeps its lines (its own items were laid out for
    // them), instead of breaking them, and so its items', once more at
    // every level of nesting. Forgotten by the reset pass.
    struct TLinesMemo {
        bool Valid = false;
        uint64_t Generation = 0;
        float InnerWidth = 0, InnerHeight = 0, VDelta = 0;
        uint32_t SizeFlags = 0;
        int ScrollBarWidth = 0;
        // What the line breaking left on the owner and the flow (the
        // owner's layout changes the content rectangle in place after it).
        float ContentWidth = 0, ContentHeight = 0, MarginTop = 0, MarginBottom = 0;
        plat::TRectF ContentRect {};
        bool Result = true;
        // Re-sizing the blocks inside (for a flex item's final size) found
        // nothing to change since these lines were broken.
        bool BlocksSized = false;
        // Across layouts (a box whose width does not follow its container's,
        // see TElement::KeepsLayout): the lines stay valid for the next
        // whole layout that changes nothing but the view's size. What the
        // box pass gave the box and its flow, the fonts retired before it
        // (a font retired since may be one of the subtree's), and the pass
        // that left the subtree as it stood (the document's KeepPass).
        bool Across = false;
        // The chain the box pass made stays valid for that layout though
        // the lines may not (floats from outside reached in, or reach in
        // now): no block was cut in breaking them, and nothing inside is
        // placed out. The lines are broken again from the reset chain.
        bool BoxesAcross = false;
        uint64_t FontsRetired = 0;
        // How far the boxes inside, as their layout placed them on the way,
        // took the document's content extents, from the box's place then.
        float ExtentRight = 0, ExtentBottom = 0;
        float BoxInnerWidth = 0, BoxMinW = 0, BoxMaxW = 0;
        uint32_t BoxSizeFlags = 0;
        float BoxMinWidth = 0, BoxMaxContentWidth = 0;
        uint64_t KeptPass = 0;
        // The top margins of first children that collapsed through the box
        // as the lines were broken, in order, with how far each lifted its
        // line: a box kept at another place meets them again there, since
        // they reach the margins above it.
        struct TChildTop {
            float Margin, Lift;
        };
        std::vector<TChildTop> ChildTops;
        bool TakingTops = false;
        // The lines were broken twice in one layout: the margins met the
        // second time were not met from the box's reset state.
        bool BrokenTwice = false;
    };
    // Made for the first flex item's flow that breaks its lines.
    std::unique_ptr<TLinesMemo> LinesMemo;
    bool LinesKept() const { return LinesMemo && LinesMemo->Valid; }
    void ForgetLines()
    {
        if (LinesMemo) {
            LinesMemo->Valid = false;
            LinesMemo->Across = LinesMemo->BoxesAcross = false;
        }
    }

    // ---- The box pass ----

    // Starts a new box pass: the text indent (20 more for an inside list
    // marker) and the measures; the chain is forgotten. The lines and the
    // print range are left for the next layout to rewind.
    void Reset();
    // What Reset forgets, for a box pass that finds the subtree as the last
    // layout left it and takes it back.
    struct TChain {
        int32_t TextIndent = 0, ContentWidth = 0;
        float MinWidth = 0, MaxContentWidth = 0, RunMin = 0, RunMax = 0, FloatMax = 0;
        TQzLineBlock *FirstBlock = nullptr, *LastBlock = nullptr, *LastInFlow = nullptr, *WalkReach = nullptr;
        plat::TRectF ContentRect {};
    };
    TChain SaveChain() const
    {
        return { TextIndent, ContentWidth, MinWidth, MaxContentWidth, RunMin, RunMax, FloatMax, FirstBlock, LastBlock,
            FLastInFlow, WalkReach, ContentRect };
    }
    void RestoreChain(const TChain& C)
    {
        TextIndent = C.TextIndent;
        ContentWidth = C.ContentWidth;
        MinWidth = C.MinWidth;
        MaxContentWidth = C.MaxContentWidth;
        RunMin = C.RunMin;
        RunMax = C.RunMax;
        FloatMax = C.FloatMax;
        FirstBlock = C.FirstBlock;
        LastBlock = C.LastBlock;
        FLastInFlow = C.LastInFlow;
        WalkReach = C.WalkReach;
        ContentRect = C.ContentRect;
    }
    // LineHeightInPixels of the owner, asked by the reset pass, by line
    // breaking and by each new line: the thread's answers by style are long
    // gone by the next ask on a large page, so the flow keeps its own, with
    // the style and the stamp it holds under (0: nothing kept).
    struct TKeptLineHeight {
        const TBaseElementStyle* Style = nullptr;
        uint64_t Stamp = 0;
        float Px = 0;
    };
    TKeptLineHeight KeptLineHeight;
    float OwnerLineHeight();
    // A flow of texts and inline boxes alone comes out of the box pass the
    // same at any width: what the last one left is taken back by the next
    // whole layout where nothing inside was styled, edited or measured
    // again since (TElement::InlineBoxesStand), and only its lines are
    // broken anew. The record: the layout generation the chain holds for
    // (0: none), the font collection's retired count then, and the measure
    // as the chain left it, before the owner's own limits.
    uint32_t KeptInlineGeneration = 0;
    uint32_t KeptInlineRetired = 0;
    float KeptMinWidth = 0, KeptMaxContentWidth = 0;
    // The kept chain also holds this many blocks of block children (an
    // item with its text and a nested list): their own box passes are made
    // again and measured into the chain where their blocks stand, and the
    // kept measure is of the texts and inline boxes alone.
    uint32_t KeptBlockChildren = 0;
    // The chain is the kept one: its measure stands (UpdateMinMax is not
    // made again).
    bool MeasureKept = false;
    // Since Reset, AddBlock chained texts and inline boxes alone, left to
    // right and without tabs.
    bool OnlyInline = true;
    // The same, besides the blocks of in-flow block children (BlockChildren
    // of them); HoldsInline: some text or inline box was chained.
    bool InlineAndBlocks = true;
    bool HoldsInline = false;
    // The unbreakable run ends in a character of a word that breaks
    // anywhere: a word of the same kind right after it starts a run.
    bool RunEndsAnywhere = false;
    uint32_t BlockChildren = 0;
    // Set after Reset by an owner whose measure may be kept without its
    // block children's: their widths are measured apart (ChildMinWidth,
    // ChildMaxWidth) and joined to the chain's by JoinBlockChildren.
    bool SplitBlockMeasure = false;
    float ChildMinWidth = 0, ChildMaxWidth = 0;
    // The box pass takes the kept chain back: the block children's blocks
    // stand in it already and are only measured.
    bool MeasuringKeptBlocks = false;
    void JoinBlockChildren()
    {
        MinWidth = std::max(MinWidth, ChildMinWidth);
        MaxContentWidth = std::max(MaxContentWidth, ChildMaxWidth);
        ChildMinWidth = ChildMaxWidth = 0;
        MeasuringKeptBlocks = false;
    }
    // The owner's text-indent, which starts the measure, is of the width.
    bool IndentOfWidth = false;
    void ForgetKeptInline()
    {
        KeptInlineGeneration = 0;
        Fitted.reset();
    }
    // The layout generation whose box pass took the kept chain back, as
    // KeptInlineGeneration counts it (0: none).
    uint32_t InlineTakenAt = 0;
    // The lines of a walk where no line was ended by the width: every one
    // ended at a line break or the chain's end, started at the left, with
    // no float beside it and nothing in it placed by the width. The next
    // layout that takes the kept chain back gets the same lines at any
    // width that holds the widest of them, and takes them as they were
    // instead of walking the chain (TLineWalk::TakeFittedLines).
    struct TFittedLines {
        // The layout generation the lines hold for.
        uint32_t Generation = 0;
        std::vector<TQzLineInfo> Lines;
        // The blanks that hung at the lines' ends (their widths turn back
        // before the next walk).
        std::vector<TQzLineBlock*> Hung;
        // Some line is not aligned left: such lines move with the width
        // (TFlow::RealignLine).
        bool Aligned = false;
        // The lines hold boxes placed out of the flow (absolute or fixed):
        // they are laid out and put at their static places again.
        bool PlacedOut = false;
        // Not nil: the lines are those before the line of a block child
        // (an item's text before its nested list), which starts at this
        // block; the walk goes on from it.
        TQzLineBlock* ResumeAt = nullptr;
        // The owner held boxes placed out of flow (efHasOutOfFlowElements),
        // none of them an inline box the lines' texts are in.
        bool OutOfFlowBelow = false;
        // How far the content of a line reached, as the walk measured it.
        float Widest = 0;
        float CurX = 0, CurY = 0, Bottom = 0;
        int32_t TextIndent = 0, ContentWidth = 0;
        plat::TRectF ContentRect {};
        TQzLineBlock* LastBlocktoPrint = nullptr;
        TQzLineBlock* WalkReach = nullptr;
        // Where the first block stood once placed: a block moved since
        // (a line shifted after the walk) takes nothing back.
        float FirstLeft = 0, FirstTop = 0;
        bool Result = false;
    };
    std::unique_ptr<TFittedLines> Fitted;
    // The box pass of layout Generation took the kept chain back, and the
    // walk may take its lines.
    bool LinesMayBeTaken(uint32_t Generation) const
    {
        return Generation && Fitted && Fitted->Generation == Generation && InlineTakenAt == Generation;
    }
    // The chain and measure of the last box pass, with C (what SaveChain
    // gave before Reset) for its ends and running widths.
    void TakeKeptInline(const TChain& C)
    {
        FirstBlock = C.FirstBlock;
        LastBlock = C.LastBlock;
        FLastInFlow = C.LastInFlow;
        RunMin = C.RunMin;
        RunMax = C.RunMax;
        FloatMax = C.FloatMax;
        MinWidth = KeptMinWidth;
        MaxContentWidth = KeptMaxContentWidth;
        MeasureKept = true;
        MeasuringKeptBlocks = KeptBlockChildren > 0;
    }
    // Chains a block and measures it; False when the block was dropped as
    // collapsed white space (it then carries trfHidden).
    bool AddBlock(TQzLineBlock* ABlock);
    // Finishes MinWidth and MaxContentWidth after the last AddBlock:
    // trailing collapsible white space leaves the measure.
    void UpdateMinMax();
    // The block leaves the chain; the flow's ends and print range follow.
    void Unlink(TQzLineBlock* ABlock);

    // ---- Lines ----

    PQzLineInfo CurrentLine() { return &Lines[size_t(Line)]; }
    // True while the chain is empty.
    bool IsLineStart() const { return FirstBlock == nullptr; }
    int LineCount() const { return int(Lines.size()); }
    // Exception "flow line index out of range" outside 0..LineCount - 1. The
    // pointer holds until the next line is opened.
    PQzLineInfo GetLine(int Index);
    // Closes the current line and opens the next, its height the owner's
    // line height in pixels (StrutHeight when not negative: a walk has it).
    void NextLine(float StrutHeight = -1);
    // The x of the tab stop for a tab block LB starting at X (never before
    // X); right and center stops subtract the width of the blocks after LB
    // up to LastBox or the next tab.
    float CustomTabStop(const TQzLineBlock* LB, const TQzLineBlock* LastBox, float X);
    // The owner's child on the line nearest to x; nil when none.
    TElement* GetLineElement(int ALine, float x);
    // Grows ContentRect: left and top to whole pixels below, right up.
    void UpdateContentRect(const plat::TRectF& R);
    // Moves the blocks of line Index (and the boxes of elements other than
    // text runs and inline markers).
    void ShiftLine(int Index, float dx, float dy);

    // ---- Line breaking (layout/linebreaking.cpp) ----

    // Breaks the chain into lines at the owner's inner width and places
    // them (floats, atomic inlines and block children are laid out on the
    // way); True when a placed line or a child's layout asks the owner's
    // layout to be repeated.
    bool CalcLines();
    // Where a tab block starting at X ends: a run of several tabs goes to
    // as many stops.
    float TabRunEnd(const TQzLineBlock* LB, const TQzLineBlock* LastBox, float X);
    // A tab kept by white-space in a flow without tab stops or interval:
    // it reaches the next multiple of tab-size from the line's start, X
    // being where it begins; its width is set. False for any other block.
    bool SizePreservedTab(TQzLineBlock* B, float X);
    // Adds Block's metrics to LineSize and the line; False when the block
    // does not count (collapsible blanks and inline markers).
    // Looks, when given, holds the answers of the walk the block is met in.
    bool UpdateLineSize(
        PQzLineInfo ALine, TQzLineBlock* Block, TQzLineSize& LineSize, linelayout::TLineLooks* Looks = nullptr);

    // ---- Line placement (layout/lineplacement.cpp) ----

    // Positions the blocks FirstBox..LastBox as the current line; LineSpace
    // is the line width without floats. CurY is the line's top on return.
    // Looks, when given, holds the answers of the walk the line belongs to.
    bool CalcCurrentLine(TQzLineBlock* FirstBox, TQzLineBlock* LastBox, TQzLineSize& LineSize, float LineSpace,
        int StartX, bool IsLastLine, bool HasRTL, linelayout::TLineLooks* Looks = nullptr);
    // Places the blocks of line Index, which ends at LastBox, again, as a
    // placement at LineSpace puts them: of a line placed before at another
    // width that holds texts, inline boxes and boxes placed out of the
    // flow alone, left to right, with no float beside it and no stretched,
    // tab or relatively placed blocks. Realign: the line's alignment moves
    // it with the width. The boxes placed out are laid out again and go to
    // their static places; True when one's layout says so (CalcLayout).
    bool PlaceTakenLine(size_t Index, TQzLineBlock* LastBox, float LineSpace, bool Realign);
    // Rewrites the Bidi classes of the line's blocks: neutral and weak
    // blocks take the direction of their strong neighbours.
    void ResolveBidi(TQzLineBlock* FirstBox, TQzLineBlock* LastBox);

    // ---- Flex layout (layout/flexlayout.cpp) ----

    // Lays out the owner's flex items as the flex lines of this flow.
    bool CalcFlexLines();

    // ---- After the lines are built (layout/flowpasses.cpp) ----

    void TransposeLines(TCSSWritingMode WritingMode);
    void BalanceColumns();
    // A block last line gives up what its element's bottom margin collapses
    // into the owner's (the end of line breaking).
    void CollapseLastLineMargin();

private:
    // The last chained block that is neither an inline marker nor out of
    // flow: what measuring compares a new block with. Kept as blocks are
    // chained and unlinked, so that a long run of floats is not walked for
    // every block.
    TQzLineBlock* FLastInFlow = nullptr;
    TQzLineBlock* LastMeasured() const { return FLastInFlow; }
    void MeasureBlockLevel(TQzLineBlock* ABlock);
    // Into ChildMinWidth and ChildMaxWidth.
    void MeasureBlockChild(TQzLineBlock* ABlock);
    void MeasureInline(TQzLineBlock* ABlock, TQzLineBlock* Last);
    void ChainAtEnd(TQzLineBlock* ABlock);
};

// Whether the words of texts of style S may be cut anywhere, so that they
// set no narrowest width.
bool WordsBreakAnywhere(const TBaseElementStyle* S);
// While it stands, the blocks Text adds to a flow take BreaksAnywhere as
// its answer of WordsBreakAnywhere: every block of a text has the same,
// and a page has ten blocks for each text.
class TTextBlocksScope {
public:
    TTextBlocksScope(const TElement* Text, bool BreaksAnywhere);
    ~TTextBlocksScope();
    TTextBlocksScope(const TTextBlocksScope&) = delete;
    TTextBlocksScope& operator=(const TTextBlocksScope&) = delete;
};

} // namespace qz
