#pragma once
// The elements the last paint on this thread entered (TElement::Draw),
// counted from the start of its scene: tests read it to see that a partial
// repaint leaves out what lies outside the area repainted.

#include <cstdint>

namespace qz {

uint64_t& PaintVisits();

} // namespace qz
