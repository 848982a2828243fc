#pragma once
// Text cut into runs for line layout: words, numbers, blank runs, tab runs,
// line breaks, punctuation groups and single CJK ideographs, each marked
// with where a line may break and with its bidirectional class.

#include <cstdint>
#include <memory>
#include <vector>

#include "htmlpars/text/charprops.h"
#include "platform/core/enumset.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/canvasclass.h"

namespace qz {

// Splitting sets trfSpace, trfBlank, trfBreakBefore, trfBreakAfter,
// trfLineBreak and trfTab; the others belong to the layout engine.
enum class TQzTextRunFlag : uint8_t {
    trfSpace,
    trfBlank,
    trfRTL,
    trfBreakBefore,
    trfBreakAfter,
    trfLineBreak,
    trfProhibitRightBreak,
    trfProhibitLeftBreak,
    trfHidden,
    trfProcessed,
    trfBlock,
    trfOutofFlow,
    trfInlineStart,
    trfInlineEnd,
    trfCollapsible,
    trfText,
    trfSpellIncorrect,
    trfHyphen,
    trfTab,
};
using TQzTextRunFlags = plat::TEnumSet<TQzTextRunFlag, uint32_t>;

// One run; a program's own line pieces may derive from it, which is why the
// splitter makes runs through a class handle. A document holds about one
// run a word: unlike other objects made through a handle, a run keeps
// neither its handle nor a script handle slot.
class TQzTextRun {
public:
    TQzTextRun() = default;
    TQzTextRun(const TQzTextRun&) = default;
    TQzTextRun& operator=(const TQzTextRun&) = default;
    virtual ~TQzTextRun() = default;

    int32_t Start = 0; // 1-based index of the first UTF-16 code unit
    int32_t Count = 0; // code units
    int32_t Line = 0; // set by layout
    float LogicalWidth = 0; // set by layout
    TQzTextRunFlags Flags;
    TQzTextRunBidi Bidi = TQzTextRunBidi::bdLTR;

protected:
    // Made in a slab of the list that owns it, not by new: that list
    // frees it there (TQzTextRuns here, TQzLineBlocks for line blocks).
    bool FInSlab = false;
    friend class TQzTextRuns;
};

// A text's runs, in order; owns them. Runs of the base class are made in
// slabs of the list's own, one slab for all the runs of a split (a document
// has about a run a word, and a heap header each would cost a fifth of the
// run); runs of derived classes are made one by one through their class
// handle. A list that holds one split alone, as a text's list does, is its
// slab: it keeps no array of pointers until another run is added or one is
// deleted.
class TQzTextRuns {
public:
    TQzTextRuns() = default;
    ~TQzTextRuns() { Clear(); }
    TQzTextRuns(const TQzTextRuns&) = delete;
    TQzTextRuns& operator=(const TQzTextRuns&) = delete;

    int Count() const { return FItems ? int(FItems->size()) : FSlabCount; }
    // EListError "List index out of bounds (%d)" for a bad index.
    TQzTextRun* Get(int Index) const
    {
        if (Index < 0 || Index >= Count())
            OutOfBounds(Index);
        return FItems ? (*FItems)[size_t(Index)] : FSlabs->Runs() + Index;
    }
    TQzTextRun* GetRun(int32_t Index) const { return Get(Index); }
    // The runs side by side, Count() of them, while the list holds one
    // split alone (a text's list, nearly always); else nil. Loops over
    // every run of a text read them there, without checking an index.
    TQzTextRun* Adjacent() const { return FItems ? nullptr : FSlabs ? FSlabs->Runs() : nullptr; }
    TQzTextRun* operator[](int Index) const { return Get(Index); }

    // Appends a run made with new, which the list then owns.
    int Add(TQzTextRun* Run);
    // Appends copies of the Count runs at First, made in one new slab.
    void AddRuns(const TQzTextRun* First, int Count);
    // Takes the run out of the list, then frees it.
    void Delete(int Index);
    // Frees every run in order, then the slabs.
    void Clear();

    float FontScale = 0; // set by layout

private:
    // FItems is nil while the runs are those of the one slab, FSlabCount
    // of them. (The count sits beside FontScale, which keeps the list at
    // 24 bytes: every text of a page has one.)
    int32_t FSlabCount = 0;
    // A slab: the link to the next one, then its runs.
    struct TSlab {
        TSlab* Next;
        TQzTextRun* Runs() { return reinterpret_cast<TQzTextRun*>(this + 1); }
    };
    [[noreturn]] static void OutOfBounds(int Index);
    // The runs as an array of pointers from now on.
    std::vector<TQzTextRun*>& Items();
    std::unique_ptr<std::vector<TQzTextRun*>> FItems;
    TSlab* FSlabs = nullptr;
};
static_assert(sizeof(TQzTextRuns) == 24);

// Appends the runs of s to Runs (which is not cleared), each made through
// RunClass. TQzCanvas::SplitString is this.
void SplitTextRuns(plat::StringView s, TQzTextRuns& Runs, TQzTextRunClass RunClass);

} // namespace qz
