#pragma once
// Why the partial layout of edited blocks fell back to a whole one, for
// whoever tunes it: what falls back is as right and only slower, so
// nothing else tells.

#include <source_location>
#include <vector>

namespace qz {

// Where the checks of this thread's last partial layout, or of the subtree
// edit last begun, refused it; the first says why. One that took may still
// list those of a narrower way it fell back from (a run of a box's
// children laid out with the whole box).
const std::vector<std::source_location>& PartialLayoutRefusals();

// A refusal outside the layout's own checks (the driver's).
void NotePartialLayoutRefused(std::source_location Where = std::source_location::current());

} // namespace qz
