#pragma once
// The process's count of fonts added to font collections; it only grows.
// Text measured while it stayed may measure otherwise once it moved (a
// family that fell back may now be found).

#include <cstdint>

namespace qz {

uint64_t FontCollectionEdits();
void CountFontCollectionEdit();

} // namespace qz
