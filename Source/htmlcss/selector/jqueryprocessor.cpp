/*
 * Runs selector queries over a node tree by reading the query as the selector list of a rule with
 * an empty block. The constructor parses once and keeps the resulting section; both walks then put
 * each node they visit to Matches. A query that cannot be read raises no error: the section stays
 * null, Selectors gives an empty list and the walks return at once.
 */
#include "htmlcss/selector/jqueryprocessor.h"

#include "htmlcss/parse/cssparser.h"

namespace qz {

TJQueryProcessor::TJQueryProcessor(plat::StringView Query)
{
    plat::String text(Query);
    // The "{" ends the last selector and "}" closes the rule, so "div, p" is parsed as "div, p{}".
    text += u"{}";
    TCSSParser parser(std::move(text), true);
    if (parser.ReadRule()) {
        Section = std::move(parser.Section);
        // The media sets of "@media" in a query go with the parser.
        Section->MediaSet = nullptr;
    }
}

const TCSSSelectors& TJQueryProcessor::Selectors() const
{
    // Static because a reference is returned: it has to outlive the call, and one empty list
    // serves every processor without a section.
    static const TCSSSelectors none(false);
    return Section ? Section->Selectors : none;
}

bool TJQueryProcessor::Matches(const TQzNode& Node) const
{
    // Queries select elements: text nodes and comments of a styled tree are
    // match nodes too, and "*" or ":not(p)" would take them.
    if (!IsCSSElement(&Node))
        return false;
    const TCSSMatchNode* m = AsCSSMatchNode(&Node);
    if (!m)
        return false;
    const TCSSSelectors& selectors = Selectors();
    // The selectors are alternatives and the first hit returns, so an element that fits both parts
    // of "p, .note" is still reported once.
    for (int i = 0; i < selectors.Count(); ++i)
        if (TCSSSelector::TestElement(*m, *selectors[i], {}))
            return true;
    return false;
}

void TJQueryProcessor::CollectMatches(const TQzNode& Root, TQzNodeList& List, bool FirstOnly) const
{
    if (Selectors().Count() == 0)
        return;
    WalkBelow(&Root, [&](TQzNode* n) {
        if (!Matches(*n))
            return TQzWalkStep::Descend;
        List.Add(n);
        return FirstOnly ? TQzWalkStep::Stop : TQzWalkStep::Descend;
    });
}

void TJQueryProcessor::ForEachMatch(const TQzNode& Root, const TQzNodeProcRef& Proc) const
{
    if (Selectors().Count() == 0)
        return;
    WalkBelow(&Root, [&](TQzNode* n) {
        if (!Matches(*n))
            return TQzWalkStep::Descend;
        bool goOn = true;
        Proc(n, goOn);
        return goOn ? TQzWalkStep::Descend : TQzWalkStep::Stop;
    });
}

std::unique_ptr<TQzNodeList> TCSSMatchNode::GetJQueryList(plat::StringView Query, bool FirstOnly)
{
    auto list = std::make_unique<TQzNodeList>(false, false);
    TJQueryProcessor(Query).CollectMatches(*this, *list, FirstOnly);
    return list;
}

plat::IPtr<IQzNodeList> TCSSMatchNode::JQuery(plat::StringView Query, bool FirstOnly)
{
    plat::IPtr<TQzNodeList> list(new TQzNodeList(false, true));
    TJQueryProcessor(Query).CollectMatches(*this, *list, FirstOnly);
    return list;
}

void TCSSMatchNode::JQuery(plat::StringView Query, const TQzNodeProcRef& Proc)
{
    TJQueryProcessor(Query).ForEachMatch(*this, Proc);
}

} // namespace qz
