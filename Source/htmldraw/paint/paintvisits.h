#pragma once
// The elements the last paint on this thread entered (TElement::Draw) and
// the text blocks its flows took up, counted from the start of its scene: tests read it to see that a partial
// repaint leaves out what lies outside the area repainted.

#include <cstdint>

namespace qz {

uint64_t& PaintVisits();

} // namespace qz
