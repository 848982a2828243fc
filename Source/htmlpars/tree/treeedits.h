#pragma once
// The process's count of edits of markup trees: every change of a child
// list, of a node's content or of an attribute moves it on, and it never
// comes back. What was computed from trees at one count (a document's
// layout) still holds while the count stays; a move says only that some
// tree changed, so a reader may redo work it did not need to, never the
// other way round.

#include <cstdint>

namespace qz {

uint64_t TreeEditCount();
// Moves the count on; the new count.
uint64_t CountTreeEdit();

// While one is open on a thread (they nest), that thread's edits take their
// counts from blocks it reserves of the process's count, without a shared
// step per edit: for a reader that builds a tree of its own, whose every
// node and attribute is an edit. Each count is still given once, so the
// stamps of child lists stay apart; the count moves once more when the
// outermost one closes, after every edit made under it.
class TTreeEditBatch {
public:
    TTreeEditBatch();
    ~TTreeEditBatch();
    TTreeEditBatch(const TTreeEditBatch&) = delete;
    TTreeEditBatch& operator=(const TTreeEditBatch&) = delete;
};

} // namespace qz
