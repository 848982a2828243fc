#pragma once
// Why the partial layout of edited blocks fell back to a whole one, for
// whoever tunes it: what falls back is as right and only slower, so
// nothing else tells.

#include <vector>

namespace qz {

// A place in the source: what std::source_location gives, which the
// compiler of the fuzz build does not have.
struct TCodePlace {
    const char* File = "";
    unsigned Line = 0;
};

// Where the checks of this thread's last partial layout, or of the subtree
// edit last begun, refused it; the first says why. One that took may still
// list those of a narrower way it fell back from (a run of a box's
// children laid out with the whole box).
const std::vector<TCodePlace>& PartialLayoutRefusals();

// A refusal outside the layout's own checks (the driver's).
void NotePartialLayoutRefused(const char* File = __builtin_FILE(), unsigned Line = __builtin_LINE());

} // namespace qz
