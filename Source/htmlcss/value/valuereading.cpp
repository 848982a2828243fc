/*
 * Moves the cursor of a token sequence: one function steps it in place until the parentheses
 * balance, the other positions a copy and leaves the caller's cursor alone.
 */
#include "htmlcss/value/valuereading.h"

namespace qz {

void SkipFunction(TCSSTokenSequence& TS)
{
    if (TS.Eof || TS.T->CType != ctFunction)
        return;
    int depth = 0;
    while (TS.Next()) {
        if (TS.T->CType == ctOpenPar)
            ++depth;
        else if (TS.T->CType == ctClosePar && --depth <= 0)
            return;
    }
}

TCSSTokenSequence TokenSequenceAt(const TCSSTokenSequence& TS, int32_t index)
{
    TCSSTokenSequence at = TS;
    at.Index = index;
    at.Eof = false;
    at.T = at.FTokens + index;
    return at;
}

} // namespace qz
