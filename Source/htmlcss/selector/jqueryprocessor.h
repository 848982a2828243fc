#pragma once
// Selector queries over node trees: the query text read by the CSS parser
// as the selector list of an empty rule, and the walk over a node's descendants that tests each
// element against them as style rules are tested. TCSSMatchNode's
// GetJQueryList and JQuery run one processor per query.

#include <memory>

#include "htmlcss/selector/cssmatchnode.h"
#include "htmlcss/sheet/csssection.h"
#include "htmlcss/selector/cssselector.h"
#include "htmlpars/tree/nodelist.h"
#include "platform/text/ustring.h"

namespace qz {

class TJQueryProcessor {
public:
    // Reads the selector list of `Query` ("div.note > p, #menu a").
    explicit TJQueryProcessor(plat::StringView Query);
    TJQueryProcessor(const TJQueryProcessor&) = delete;
    TJQueryProcessor& operator=(const TJQueryProcessor&) = delete;

    // The rule read from the query; null when the query gave none.
    std::unique_ptr<TCSSSection> Section;

    // One compiled chain per selector of the query, in its order; empty when
    // the query held none.
    const TCSSSelectors& Selectors() const;

    // Node is an element that one of the selectors matches, with no
    // pseudo-element asked for.
    bool Matches(const TQzNode& Node) const;
    // Appends the matches below Root to List, in document order; with
    // FirstOnly only the first.
    void CollectMatches(const TQzNode& Root, TQzNodeList& List, bool FirstOnly) const;
    // Proc for each match below Root, in document order, with ContinueFlag
    // True; the walk ends when Proc clears it.
    void ForEachMatch(const TQzNode& Root, const TQzNodeProcRef& Proc) const;
};

} // namespace qz
