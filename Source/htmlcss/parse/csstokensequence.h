#pragma once
// The cursor with which every value reader of the style engine walks the
// value tokens of a declaration, and the colour reader over it.

#include <cstdint>
#include <memory>
#include <span>

#include "htmlcss/parse/csstoken.h"

namespace qz {

// Copies share the array walked; a copy of a sequence made with InitStore
// keeps the stored array alive too.
struct TCSSTokenSequence {
    // Position of the current token.
    int32_t Index = 0;
    // The first of the Count tokens walked; not owned. A run of tokens, so
    // that a declaration's share of its rule's tokens is walked in place.
    PCSSToken FTokens = nullptr;
    // The array when the sequence keeps it alive itself (InitStore).
    std::shared_ptr<TCSSTokens> FOwnTokens;
    int32_t Count = 0;
    // The current token; null at the end.
    PCSSToken T = nullptr;
    // No current token.
    bool Eof = true;

    // Walks Tokens in place, starting at the first token.
    void Init(std::span<TCSSToken> Tokens);
    void Init(TCSSTokens& Tokens) { Init(std::span<TCSSToken>(Tokens)); }
    // The same over an array the sequence keeps.
    void InitStore(TCSSTokens Tokens);
    // Moves by Step tokens (callers step by 1); false at the end. A position
    // outside the array is the end: nothing is ever read outside it.
    bool Next(int Step = 1);
    // The index of T, or Count - 1 at the end.
    int32_t Position() const { return Eof ? Count - 1 : Index; }
    // The tokens walked.
    std::span<TCSSToken> Tokens() const { return { FTokens, size_t(Count) }; }

    // Reads the colour starting at T into Color (32-bit ARGB):
    //  - a colour name or system colour name: True; the name's colour is
    //    kept in T's Color (T's Flags 1 marks a system colour, which is read
    //    again every time so that it follows the system); a word that names
    //    no colour ("blak", "currentColor") and "inherit" give False and
    //    leave Color unchanged;
    //  - a hash: its Color, which the declaration compiler resolved (0 for
    //    text that is no hexadecimal colour: False);
    //  - "rgb(...)"/"rgba(...)", the name in any case: components 0..255
    //    or percentages, an optional alpha 0..1 or percentage, or a whole
    //    colour and an alpha ("rgba(red, .5)"); True, but False for fewer
    //    than three components without a whole colour ("rgb()"). A function
    //    token alone holds its colour already. "var(...)" gives True and
    //    leaves Color to be read once the variable is resolved;
    //  - "hsl(...)"/"hsla(...)": hue (a number of degrees, or an angle),
    //    saturation and lightness percentages, an optional alpha; any other
    //    function False;
    //  - a number: its digits read as a hash colour into Color, but False;
    //  - anything else: False.
    // The sequence does not move.
    bool ReadColor(uint32_t& Color);
};

// The same for the colour starting at Tokens[Index], without a sequence.
bool CSSReadColor(std::span<TCSSToken> Tokens, size_t Index, uint32_t& Color);

} // namespace qz
