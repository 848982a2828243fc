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

} // namespace qz
