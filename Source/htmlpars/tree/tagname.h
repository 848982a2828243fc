#pragma once
// The tag of a node, shared: one record per distinct tag text (and hash)
// holds the text, its TagHash and its entry in the tag table, so that a node
// keeps a pointer instead of a string, and a tree builder that makes many
// nodes of one tag copies and looks up nothing per node.
//
// Shared records live as long as the process and are never changed, so a
// reference to a node's tag stays valid even after the node takes another
// tag or goes. Their number is bounded: past that many distinct tags (a
// JSON file whose member names are keys, say) a node gets a record of its
// own, freed with it.

#include <cstdint>

#include "platform/text/ustring.h"

namespace qz {

struct TQzTagName {
    plat::String Name;
    int32_t Hash = 0;
    // TQzNode::TagBits.
    uint32_t Bits = 0;
};

namespace detail {

// The shared record of the empty tag (text nodes).
extern const TQzTagName kEmptyTagName;
// The shared record for `Tag` with that TagHash; nil once the shared records
// are all taken and `Tag` is not among them (the caller makes its own).
// Safe on any thread.
const TQzTagName* SharedTagName(plat::StringView Tag, int32_t Hash);
// A record of its own for `Tag` (the caller frees it).
TQzTagName* NewTagName(plat::StringView Tag, int32_t Hash);

} // namespace detail

} // namespace qz
