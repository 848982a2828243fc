/*
 * Runs a selector query over a node tree. The processor reads the query text once, when it is
 * built, and Matches then accepts a node as soon as one selector of the list does. CollectMatches
 * and ForEachMatch share that test and differ in what they do with a hit: one fills a list, the
 * other calls a procedure. The TCSSMatchNode methods build a processor per call, with the node
 * itself as the root of the walk.
 */
#include "htmlcss/jqueryprocessor.h"

#include "htmlcss/cssselectorreader.h"

namespace qz {

TJQueryProcessor::TJQueryProcessor(plat::StringView Query)
    : FSelectors(true)
{
    ReadCSSSelectors(Query, FSelectors);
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
    for (int i = 0; i < FSelectors.Count(); ++i)
        if (TCSSSelector::TestElement(*m, *FSelectors[i], {}))
            return true;
    return false;
}

void TJQueryProcessor::CollectMatches(const TQzNode& Root, TQzNodeList& List, bool FirstOnly) const
{
    // With no selector in the list nothing can match, so the walk is spared.
    if (FSelectors.Count() == 0)
        return;
    WalkBelow(&Root, [&](TQzNode* n) {
        if (!Matches(*n))
            return TQzWalkStep::Descend;
        List.Add(n);
        // A match is descended into as well, so matches nested in it are found too.
        return FirstOnly ? TQzWalkStep::Stop : TQzWalkStep::Descend;
    });
}

void TJQueryProcessor::ForEachMatch(const TQzNode& Root, const TQzNodeProcRef& Proc) const
{
    if (FSelectors.Count() == 0)
        return;
    WalkBelow(&Root, [&](TQzNode* n) {
        if (!Matches(*n))
            return TQzWalkStep::Descend;
        // Set anew for each match: a Proc that leaves it alone lets the walk go on.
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
