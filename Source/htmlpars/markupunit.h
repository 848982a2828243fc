#pragma once
// Start-up and shutdown of the markup unit. Its shared tables come up
// together, on the first use of any of them (or at StartMarkupUnit), in
// this order:
//   1. the character tables: the colour names lower-cased (the escape
//      length tables are compile-time constants and need no step; the
//      tokenizers' class tables join here when they need filling at run time);
//   2. the entity table, then the entity dictionary and the reverse one;
//   3. the named-colour dictionary;
//   4. the default system-colour hook, which is in place from the start of
//      the process, so that a hook installed before the tables come up stays;
//   5. the node tree's walk that re-decodes the tree read so far when the
//      item parser learns the text's encoding, installed unless a walk is
//      installed already (the tag sets of the tree builder and the writers
//      are compile-time constants and need no step).
// They are freed in the reverse order when the process ends.

#include <vector>

#include "htmlpars/text/colors.h"
#include "htmlpars/text/entities.h"

namespace qz {

// Brings the unit up now rather than on first use (a host that wants the
// cost at a known moment).
void StartMarkupUnit();

namespace detail {

// The tables' contents, made by their topics for the start-up.
std::vector<TColorPair> MakeNamedColorPairs();
std::vector<TColorPair> MakeSystemColorPairs();
std::vector<THtmlEntity> MakeHtmlEntities();

} // namespace detail

} // namespace qz
