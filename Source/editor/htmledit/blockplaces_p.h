#pragma once
// The caret and the selection of an edit that stays inside some blocks,
// kept as character offsets from the first block's start instead of from
// the page's: finding them again walks the blocks, not everything before.
// They come back exactly where the page-wide positions would put them;
// where that answer depends on what lies before the block (an offset at
// its very start) the page-wide lookup decides.

#include <cstdint>

#include "htmledit/elementhandle.h"

namespace qz {

class TElement;
class THtmlEditor;

namespace editdetail {

class TQzBlockPlaces {
public:
    // First to Last: the blocks every change of the edit stays in, in
    // document order (Last nil: First alone). Call before the change,
    // with the selection in its final form.
    void Save(THtmlEditor& Editor, TElement* First, TElement* Last = nullptr);
    // After the change and the layout of the blocks: what RestoreCaret
    // and the selection's RestoreSelection would do.
    void Restore(THtmlEditor& Editor);

    // The selection alone, kept around a change that may leave the blocks
    // First to Last (as Save takes them; they are held by handles): False
    // when the selection is not inside them, or in cell mode; then nothing
    // is kept.
    bool SaveSelection(THtmlEditor& Editor, TElement* First, TElement* Last = nullptr);
    // False when nothing was kept or a block is gone.
    bool RestoreSelection(THtmlEditor& Editor);

private:
    TElement* FBox = nullptr;
    TElement* FLast = nullptr;
    TQzElementHandle FHeld, FLastHeld;
    // The caret outside the blocks is kept page-wide (Absolute).
    bool FCaret = false, FCaretAbsolute = false;
    int32_t FCaretOffset = 0;
    bool FSelection = false;
    int32_t FStart = 0, FEnd = 0;

    bool InRange(TElement* E) const;
    bool KeepSelection(THtmlEditor& Editor);
    bool PutSelection(THtmlEditor& Editor);
};

} // namespace editdetail
} // namespace qz
