#pragma once
// The process's count of edits of markup trees: every change of a child
// list, of a node's content or of an attribute moves it on, and it never
// comes back. What was computed from trees at one count (a document's
// layout) still holds while the count stays; a move says only that some
// tree changed, so a reader may redo work it did not need to, never the
// other way round.
// A tree that keeps a count of its own (a document's) has its edits
// counted there too, so that what was computed from that tree alone is not
// thrown away for the edits of other trees. A node in no such tree (one
// taken out of its place, or of a fragment parsed to be read) counts into
// the process's count only: it joins a tree through an edit of that tree's
// child list, which that tree counts.

#include <cstdint>

namespace qz {

class TQzNode;

uint64_t TreeEditCount();
// Moves the count on; the new count.
uint64_t CountTreeEdit();
// Moves the process's count and that of the tree Node stands in
// (TQzNode::OwnTreeEdits; nil counts for the process only); the process's
// new count.
uint64_t CountTreeEdit(const TQzNode* Node);

} // namespace qz
