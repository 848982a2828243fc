#pragma once
// Growing a script text piece by piece. A text that doubles its buffer
// takes fresh pages from the system at every doubling once it is large,
// and each of them is faulted in again; a script that builds a large text
// on every run pays that every run. Large buffers of texts that die are
// kept (a few, bounded in size) and handed to the next text that outgrows
// its own, so a rebuilt text writes into pages that are already there.

#include "platform/text/ustring.h"

namespace qz {

using plat::String;
using plat::StringView;

void GrowAndAppend(String& S, StringView Piece);

// S += Piece, growing into a kept buffer when one fits.
inline void AppendText(String& S, StringView Piece)
{
    if (S.size() + Piece.size() <= S.capacity())
        S.append(Piece);
    else
        GrowAndAppend(S, Piece);
}

// Takes a dying text's buffer when it is large enough to be worth keeping
// and there is room; S is left empty either way.
void KeepTextBuffer(String& S);

// What is kept now (for tests): the number of buffers and their bytes.
struct TKeptTextBuffers {
    size_t Count = 0, Bytes = 0;
};
TKeptTextBuffers KeptTextBuffers();

} // namespace qz
