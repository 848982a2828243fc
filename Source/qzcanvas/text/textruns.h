#pragma once
// Text cut into runs for line layout: words, numbers, blank runs, tab runs,
// line breaks, punctuation groups and single CJK ideographs, each marked
// with where a line may break and with its bidirectional class.

#include <cstdint>

#include "htmlpars/text/charprops.h"
#include "platform/core/enumset.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzutils/objectlist.h"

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

// One run; the layout engine's line pieces derive from it, which is why the
// splitter makes runs through a class handle. A document holds about one
// run a word, and a line block for each: unlike other objects made through
// a handle, a run does not keep its handle, and its fields are packed so
// that a line block's first fields fill the run's tail.
class TQzTextRun : public plat::TObject {
public:
    int32_t Start = 0; // 1-based index of the first UTF-16 code unit
    int32_t Count = 0; // code units
    int32_t Line = 0; // set by layout
    float LogicalWidth = 0; // set by layout
    TQzTextRunFlags Flags;
    TQzTextRunBidi Bidi = TQzTextRunBidi::bdLTR;
};

class TQzTextRuns : public TQzObjectListOf<TQzTextRun> {
public:
    using TQzObjectListOf::TQzObjectListOf;

    TQzTextRun* GetRun(int32_t Index) const { return Get(Index); }

    float FontScale = 0; // set by layout
};

// Appends the runs of s to Runs (which is not cleared), each made through
// RunClass. TQzCanvas::SplitString is this.
void SplitTextRuns(plat::StringView s, TQzTextRuns& Runs, TQzTextRunClass RunClass);

} // namespace qz
