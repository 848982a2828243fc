#pragma once
// Line blocks: the pieces of an element that take part in line layout (a
// word or blank run of a text element, a line break, the start and end
// markers of an inline element, an inline-block or image, the one block of
// a block-level child, the place-holder of a positioned or floated child).
// An element owns its blocks (TElement::LineBlocks); the flow of its
// container only chains them, in document order. The chains of nested
// flows are joined by the navigation below, so that caret, selection, hit
// testing, painting and spell checking can walk a document run by run.
//
// Chain links are kept in pairs: A's NextBlock is B exactly when B's
// PreviousBlock is A. The setters keep it so, which lets a block that
// leaves a chain (or is rebuilt by the next box pass) unlink itself without
// touching blocks that no longer point at it.

#include <cstdint>
#include <functional>

#include "htmlcss/property/cssenums.h"
#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"
#include "qzcanvas/text/textruns.h"

namespace qz {

class TElement;
struct TQzWord;

// A line block's height and the distance from its top to its baseline.
struct TQzBlockSize {
    float LogicalHeight = 0;
    float Ascent = 0;
};

// A block carries the fields of the text run it was filled from (a text's
// blocks are copied from its runs, not made as runs), but is no run itself:
// a page has about a block a word, and a block with neither a table of
// virtual functions nor a run's tail padding is 56 bytes instead of 64.
class TQzLineBlock {
public:
    TQzLineBlock() = default;
    // Leaves its chain, unless its element is being destroyed (a subtree
    // going away unlinks its blocks from outside chains first).
    ~TQzLineBlock();
    TQzLineBlock(const TQzLineBlock&) = delete;
    TQzLineBlock& operator=(const TQzLineBlock&) = delete;
    // Makes blocks in its slabs (FInSlab).
    friend class TQzLineBlocks;

    // ---- Fields ----

    // As in TQzTextRun: the 1-based first UTF-16 code unit of the
    // element's text and the code units covered, the line and width set
    // by layout, the run's flags and bidirectional class.
    int32_t Start = 0;
    int32_t Count = 0;
    int32_t Line = 0;
    float LogicalWidth = 0;
    TQzTextRunFlags Flags;
    TQzTextRunBidi Bidi = TQzTextRunBidi::bdLTR;

private:
    // Made in a slab of the list that owns it, not by new.
    bool FInSlab = false;

public:
    // The element the block belongs to; not owned.
    TElement* E = nullptr;
    // In the coordinates of the flow's owner.
    float Left = 0, Top = 0;

    // The height, and the distance from the block's top to its baseline.
    // Its element's list keeps them (TQzLineBlocks::SizeOf): every block of
    // a text but its first has the same, and a page has about a block a
    // word. Nothing keeps them for a block of no element, which reads 0.
    // Defined with TElement.
    float LogicalHeight() const { return SizeEntry().LogicalHeight; }
    float Ascent() const { return SizeEntry().Ascent; }
    void SetLogicalHeight(float V) { SizeEntry().LogicalHeight = V; }
    void SetAscent(float V) { SizeEntry().Ascent = V; }
    // Both at once, for the passes that read or set them for every block.
    const TQzBlockSize& Size() const { return SizeEntry(); }
    void SetSize(const TQzBlockSize& V) { SizeEntry() = V; }

    // The vertical alignment and raise of the block's element (every
    // block of an element aligns alike, so they are kept once, in the
    // element: see TElement::BlockVAlign); the baseline and no raise for a
    // block of no element. Defined with TElement.
    TVAlign VAlign() const;
    float Raise() const;

    // ---- Chain ----

    TQzLineBlock* NextBlock() const { return FNextBlock; }
    TQzLineBlock* PreviousBlock() const { return FPreviousBlock; }
    // Assertion failure (unit htmldraw) when V is the block itself; the
    // partners stay paired.
    void SetNextBlock(TQzLineBlock* V);
    void SetPreviousBlock(TQzLineBlock* V);
    // Joins the neighbours that point at this block and clears both links.
    void RemoveFromFlow();
    // Flags for a non-text element: trfBlock for a block-level one (plus
    // trfOutofFlow when it is out of flow), trfOutofFlow for any other
    // out-of-flow one; empty for text (its splitter sets them).
    void UpdateFlags();

    // ---- Geometry (a vertical element swaps the axes) ----

    float X() const;
    void SetX(float V);
    float Y() const;
    void SetY(float V);
    float XSize() const;
    void SetXSize(float V);
    float YSize() const;
    void SetYSize(float V);
    // (Defined with TElement.) With the block's Size, already read.
    plat::TRectF R() const;
    plat::TRectF R(const TQzBlockSize& S) const;
    plat::TRectF LogicalR() const { return R(); }
    // In document coordinates.
    plat::TRectF RealRect() const;
    float Descent() const
    {
        const TQzBlockSize& s = SizeEntry();
        return s.LogicalHeight - s.Ascent;
    }

    // ---- Classification ----

    bool Has(TQzTextRunFlag F) const { return Flags.Contains(F); }
    bool IsLineBreak() const { return Has(TQzTextRunFlag::trfLineBreak); }
    bool IsText() const { return Has(TQzTextRunFlag::trfText); }
    bool InFlow() const { return !Has(TQzTextRunFlag::trfOutofFlow); }
    bool IsInlineMarker() const { return Has(TQzTextRunFlag::trfInlineStart) || Has(TQzTextRunFlag::trfInlineEnd); }
    // trfText set; trfSpace, trfBlank, trfLineBreak and trfHidden clear.
    bool IsWordText() const;
    bool IsLineElement() const;
    // A text block whose first character is a letter (or an ASCII digit).
    bool IsLetters() const;
    bool IsNumbers() const;
    TWhiteSpace WhiteSpace() const;
    bool CanBreakBefore() const;
    bool CanBreakAfter() const;
    int32_t VisibleLength() const;
    int32_t LastChar() const { return Start + Count - 1; }
    // Both blocks' elements have the same container.
    bool SameBlock(const TQzLineBlock* ABlock) const;

    // ---- Text ----

    // The covered characters of the element's Content.
    plat::String Text() const;
    // The same range of a text element's prepared Text; empty for a line
    // break.
    plat::String DisplayText() const;
    // The Text of every block from LineStart up to, not including, LineEnd.
    plat::String FullLineText();

    // ---- Navigation ----

    // Into the element's own flow first, else along the chain, else out to
    // the block after the nearest container's own block.
    TQzLineBlock* Next() const;
    // The innermost last block under this one.
    TQzLineBlock* Last();
    TQzLineBlock* Previous() const;
    // Next / Previous, skipping hidden blocks, blocks that are not line
    // elements, blocks of other out-of-flow elements and empty text runs.
    TQzLineBlock* NextVisible() const;
    TQzLineBlock* PreviousVisible() const;
    TQzLineBlock* LineStart();
    TQzLineBlock* WrappedLineStart();
    TQzLineBlock* LineEnd();
    // Both blocks lie on the same visual line.
    bool SameLine(const TQzLineBlock* Block) const;
    // The block of this block's element that covers x (document x) on its
    // line.
    TQzLineBlock* Nearestto(int x);

    // ---- Words (element/words.cpp) ----

    // False unless this is a word text block; W spans the letters before it
    // and the letters and digits after it, over inline markers.
    bool GetWord(TQzWord& W);

    // Selects the word around the 1-based CharPos into the document
    // selection, extending over neighbouring text blocks of the same line
    // while Left / Right ask for it.
    void SelectWordAt(int32_t CharPos, bool Left, bool Right);

private:
    TQzLineBlock* FNextBlock = nullptr;
    TQzLineBlock* FPreviousBlock = nullptr;

    TQzBlockSize& SizeEntry() const;

    bool SameLineNested(const TQzLineBlock* Inner, const TQzLineBlock* Outer) const;
};
static_assert(sizeof(TQzLineBlock) == 56);

// The characters that end a word when one is selected or quoted: blanks,
// line ends, punctuation, brackets and operators.
bool IsWordDelimiter(char16_t c);

// A word: its first and last block within one chain; owns nothing.
struct TQzWord {
    TQzLineBlock* StartBlock = nullptr;
    TQzLineBlock* EndBlock = nullptr;
    // The document position of StartBlock's element (its
    // AbsoluteLinePosition), once counted, and whether that element lies in
    // the document's tree (generated content does not). The walk over a
    // document's words counts each word's on from the word before it, so
    // that asking every word for its position does not walk the document
    // once per word. Whoever sets StartBlock clears it (ForgetPosition).
    mutable bool PositionCounted = false;
    mutable bool ElementInTree = false;
    mutable int32_t ElementPosition = 0;

    plat::String Text() const;
    int32_t StartPosition() const;
    int32_t EndPosition() const;
    void ForgetPosition() const { PositionCounted = false; }
    // Counts the position of StartBlock's element on from the element and
    // position of Before, a word before this one of the same layout; from
    // the document's start when Before has none to go on from or the walk
    // from there does not meet the element.
    void CountPositionAfter(const TQzWord& Before) const;
    // Some element of the word lies in its document's selection.
    bool InSelection() const;
    // The word becomes the document selection.
    void Select() const;
};

// W spans from B over the following blocks of B's chain that IsPart takes
// or that mark an inline element's start or end, trailing marks left out.
void SpanWord(TQzWord& W, TQzLineBlock* B, const std::function<bool(const TQzLineBlock*)>& IsPart);

// An element's blocks, in its order; owns them. Most elements have one or
// two blocks and a text one a block a run, so the list keeps a single
// pointer in the element and cuts the blocks it makes from slabs of its
// own, each sized to what the list was told to expect: a block then costs
// its own size, not a heap header and rounding on top of it. While the
// blocks are the first slab's slots in their order (as a text's are once
// laid out, unless a block was cut or taken out in the middle), the list
// keeps no array of pointers to them either: that array was an eighth of
// a long page's blocks.
class TQzLineBlocks {
public:
    TQzLineBlocks() = default;
    ~TQzLineBlocks() { Clear(); }
    TQzLineBlocks(const TQzLineBlocks&) = delete;
    TQzLineBlocks& operator=(const TQzLineBlocks&) = delete;

    int Count() const { return FStore ? FStore->Count : 0; }
    int Capacity() const { return FStore ? FStore->Capacity : 0; }
    // Room for that many blocks: the next blocks made share one slab.
    // EListError when fewer than Count.
    void SetCapacity(int NewCapacity);

    // EListError "List index out of bounds (%d)" for a bad index.
    TQzLineBlock* Get(int Index) const
    {
        if (Index < 0 || Index >= Count())
            OutOfBounds(Index);
        return FStore->At(Index);
    }
    TQzLineBlock* operator[](int Index) const { return Get(Index); }
    TQzLineBlock* GetBlock(int Index) const { return Get(Index); }
    TQzLineBlock* First() const { return Get(0); }
    TQzLineBlock* Last() const { return Get(Count() - 1); }
    // The array of the blocks, Count long (nil while there are none); the
    // list keeps one from then on.
    TQzLineBlock** List()
    {
        KeepArray();
        return FStore ? FStore->Items() : nullptr;
    }

    // A new block of E appended to the list, its flags from UpdateFlags.
    TQzLineBlock* CreateBlock(TElement* E);
    // Appends a block made elsewhere with new, which the list then owns.
    int Add(TQzLineBlock* B);
    // Takes the block out of the list, then frees it.
    void Delete(int Index);
    // Frees every block in order, each place emptied before its block
    // goes, then the list's memory.
    void Clear();

    // The first block on Line; nil when none.
    TQzLineBlock* GetLineBlock(int32_t Line) const;

    // Where B's height and ascent are kept: the list's first block has an
    // entry of its own, and every other block shares the second. An
    // element's blocks past its first differ in neither (a text's words
    // share its font's; the start and end of an inline box, its only two,
    // each have one), while a text's first block is the one the box passes
    // size on their own (FirstRun). A block the list does not hold gets a
    // place of no meaning.
    TQzBlockSize& SizeOf(const TQzLineBlock* B) const
    {
        if (!FStore || FStore->Count == 0)
            return Unkept();
        return FStore->Sizes[FStore->At(0) == B ? 0 : 1];
    }
    // The place of no meaning: 0 whenever it is read.
    static TQzBlockSize& Unkept();

private:
    struct TSlab;
    // The first store of a list carries its first slab, Capacity slots,
    // right after itself: most lists never grow, so a list and its blocks
    // are one heap block, and while block I lives in slot I (Adjacent) the
    // store needs nothing else. A store that has to grow, or whose blocks
    // leave that order, is followed by a new one with an array of Capacity
    // places and no slots; the old one stays, as a slab, until the list is
    // cleared, since its blocks cannot move. So a store has slots of its
    // own exactly while it is Adjacent, and then no slabs.
    struct TStore {
        int32_t Count = 0, Capacity = 0;
        TSlab* Slabs = nullptr;
        // The slots no block lives in (fresh ones and those of freed
        // blocks), linked through their first word. In an Adjacent store
        // they are the slots from Count on, in order.
        void* FreeSlots = nullptr;
        // The sizes of the first block and of the others (SizeOf).
        TQzBlockSize Sizes[2];
        bool Adjacent = false;
        TQzLineBlock** Items() { return reinterpret_cast<TQzLineBlock**>(this + 1); }
        TQzLineBlock* Slots() { return reinterpret_cast<TQzLineBlock*>(this + 1); }
        TQzLineBlock* At(int Index) { return Adjacent ? Slots() + Index : Items()[Index]; }
    };
    static_assert(sizeof(TStore) == 48);
    TStore* FStore = nullptr;

    [[noreturn]] static void OutOfBounds(int Index);
    // A block taking the first or second place starts with a size of 0.
    void ClearSizeFor(int Index)
    {
        if (Index < 2)
            FStore->Sizes[Index] = {};
    }
    void Reserve(int NewCapacity);
    // A store with an array of NewCapacity places after the current one.
    void Grow(int NewCapacity);
    // The blocks from now on in an array, wherever they live.
    void KeepArray()
    {
        if (FStore && FStore->Adjacent)
            Grow(FStore->Capacity);
    }
    void* TakeSlot();
    void Release(TQzLineBlock* B);
};

} // namespace qz
