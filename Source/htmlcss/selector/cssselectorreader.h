#pragma once
// Selector tokens into compiled selector chains.
//
// The CSS parser collects the tokens of one selector of a rule
// (CSSSelectorTokenRole says what each token does to it) and hands them to
// CSSSelectorFromTokens. Selector lists, as rules and selector queries give
// them, are read by the parser (a query as the selector of an empty rule).

#include <memory>
#include <span>
#include <vector>

#include "htmlcss/parse/csstoken.h"
#include "htmlcss/selector/cssselector.h"

namespace qz {

enum class TCSSSelectorTokenRole : uint8_t {
    Keep, // part of the selector
    Ignore, // comments and "/": dropped
    End, // "{" and ",": the selector ends, the token is the caller's
    // "}", ";", URLs and markup comment marks: the rule is dropped, and its
    // block skipped unless the token is a "}" closing an enclosing block.
    Abandon,
};

TCSSSelectorTokenRole CSSSelectorTokenRole(TCSSTokenType Type);

// The chain of one selector from its kept tokens, left to right: trailing
// blanks dropped, nil when no token is left. The rightmost compound is
// returned, compiled, with the source range of the first and last token.
std::unique_ptr<TCSSSelector> CSSSelectorFromTokens(std::span<const TCSSToken> Tokens);

// A token of a selector read straight from the characters: its text is a
// view of them.
struct TCSSSelectorTextToken {
    TCSSTokenType CType = ctUnknown;
    int32_t StartPos = 0;
    int32_t EndPos = 0;
    plat::StringView Name;
};
using TCSSSelectorTextTokens = std::vector<TCSSSelectorTextToken>;

// The chain of the selector whose first token starts at `P` in the text
// from `Base` to its terminator `End`, read from the characters without the
// tokenizer:
// the same chain, from the same tokens, that CSSSelectorFromTokens makes.
// Only text whose tokens are all kept and whose texts stand as written is
// read so: identifiers, hashes, strings, blanks and punctuation, up to the
// "{" or "," that ends the selector. For anything else (numbers, escapes,
// comments, urls, at-keywords, text that abandons the rule or ends) it
// returns False and leaves `P`, for the tokens to read. On success `P` is
// at the "{" or ","; `Scratch` holds the tokens between calls.
bool CSSSelectorFromText(const char16_t* Base, const char16_t* End, const char16_t*& P,
    TCSSSelectorTextTokens& Scratch, std::unique_ptr<TCSSSelector>& Selector);

} // namespace qz
