#pragma once
// Reading selector text into compiled selector chains.
//
// A style sheet parser collects the tokens of one selector of a rule
// (CSSSelectorTokenRole says what each token does to it) and hands them to
// CSSSelectorFromTokens. ReadCSSSelectors reads a whole selector list, as
// selector queries give it ("div.note > p, #menu a").
//
// Malformed text never raises: what no selector takes is skipped, and a
// selector that meets "}", ";" or a URL is dropped with the rest of the
// text.

#include <memory>
#include <span>

#include "htmlcss/csstoken.h"
#include "htmlcss/cssselector.h"
#include "platform/ustring.h"

namespace qz {

enum class TCSSSelectorTokenRole : uint8_t {
    Keep, // part of the selector
    Ignore, // comments and "/": dropped
    End, // "{" and ",": the selector ends, the token is the caller's
    // "}", ";", URLs and markup comment marks: the selector is dropped and
    // the rule's block skipped.
    Abandon,
};

TCSSSelectorTokenRole CSSSelectorTokenRole(TCSSTokenType Type);

// The chain of one selector from its kept tokens, left to right: trailing
// blanks dropped, nil when no token is left. The rightmost compound is
// returned, compiled, with the source range of the first and last token.
std::unique_ptr<TCSSSelector> CSSSelectorFromTokens(std::span<const TCSSToken> Tokens);

// Appends the selectors of a comma-separated selector list to `Selectors`,
// read the way a style sheet reads the selectors of a rule, up to a "{" or
// the end of the text. The "@page" and "@font-face" keywords start a
// selector with that element name. Other at-rules, and a string,
// parenthesis, bracket or ";" between selectors, end the list: the rest
// would be a skipped block. A selector that is abandoned is dropped and
// ends the list too; the selectors before it stay. The list's StartPos and
// EndPos become the range of its selectors once the first is added.
void ReadCSSSelectors(plat::StringView Text, TCSSSelectors& Selectors);

} // namespace qz
