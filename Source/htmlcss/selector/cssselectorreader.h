#pragma once
// Selector tokens into compiled selector chains.
//
// The CSS parser collects the tokens of one selector of a rule
// (CSSSelectorTokenRole says what each token does to it) and hands them to
// CSSSelectorFromTokens. Selector lists, as rules and selector queries give
// them, are read by the parser (a query as the selector of an empty rule).

#include <memory>
#include <span>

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

} // namespace qz
