#pragma once
// Cursor moves shared by the readers of structured values (backgrounds,
// transforms, shadows).

#include "htmlcss/parse/csstokensequence.h"

namespace qz {

// From a function token to the ")" that closes it (nested functions and
// parentheses included); at the end when it is not closed. Any other token
// stays current.
void SkipFunction(TCSSTokenSequence& TS);

// A copy of the sequence with the token at `index` (a valid position of the
// array) current.
TCSSTokenSequence TokenSequenceAt(const TCSSTokenSequence& TS, int32_t index);

} // namespace qz
