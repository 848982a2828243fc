#pragma once
// The process's count of fonts added to font collections; it only grows.
// Text measured while it stayed may measure otherwise once it moved (a
// family that fell back may now be found).

#include <cstdint>
#include <vector>

#include "platform/text/ustring.h"

namespace qz {

uint64_t FontCollectionEdits();
// One more font, registered under Family (any case).
void CountFontCollectionEdit(plat::StringView Family);
// The families (lower case) of the fonts added after the count stood at
// From, up to the count Until, in the order they came.
std::vector<plat::String> FontFamiliesAddedBetween(uint64_t From, uint64_t Until);

} // namespace qz
