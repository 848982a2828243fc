#pragma once
// What a selector needs from the element it is matched against.
//
// Selectors match element nodes of a tree whose elements derive from
// TCSSMatchNode: the styled node of rendered documents (and any other node
// class that wants to be styled or queried). The tree itself (tag, "id" and
// the other attributes, parent, siblings) is read through THtmlNode; the
// two operations below add the element's style state:
//
// - ClassHashes: the element's classes, each name trimmed and ASCII-lower-
//   cased with its RSHash (CSSClassRec gives that form), one entry per name
//   of the class attribute. Selectors compare the hash before the text, so
//   the entries must be kept in step with the attribute.
// - CurrentPC: the element states the element is in now: dynamic ones
//   (hover, active, focus, visited, checked, valid ...) and the structural
//   ones (first-child, last-child, only-child, first-of-type, only-of-type,
//   empty), which the element model keeps current. :nth-child,
//   :nth-of-type, their nth-last forms and :last-of-type are not state:
//   the selector counts them from the tree.
//
// Nodes of a tree that are not TCSSMatchNode (a plain THtmlNode root, text
// nodes of another class) are never matched by a compound; they still count
// as elements among their siblings when they have a tag.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "htmlcss/selector/csspseudo.h"
#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/tree/nodelist.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzutils/compactvector.h"

namespace qz {

// One class name: `s` trimmed and ASCII-lower-cased, `hash` its RSHash.
struct TCSSClassRec {
    plat::String s;
    int32_t hash = 0;

    friend bool operator==(const TCSSClassRec& a, const TCSSClassRec& b) { return a.hash == b.hash && a.s == b.s; }
};

// Most elements have no class: the empty list takes one word.
using TClassesArray = TCompactVector<TCSSClassRec>;

// The record of a class name as selectors and elements keep it.
TCSSClassRec CSSClassRec(plat::StringView Name);

// Called for each match of a query; clearing ContinueFlag ends the walk.
using TQzNodeProcRef = std::function<void(TQzNode* Node, bool& ContinueFlag)>;

class TCSSMatchNode : public THtmlNode {
public:
    TCSSMatchNode() { FClassFlags |= kMatchNodeClass; }
    explicit TCSSMatchNode(plat::String ATag)
        : THtmlNode(std::move(ATag))
    {
        FClassFlags |= kMatchNodeClass;
    }

    virtual const TClassesArray& ClassHashes() const = 0;
    virtual TCSSPseudo CurrentPC() const = 0;

    // Selector queries ("div.note > p, #menu a") over the descendants, in
    // document order; the node itself is never tested, but the compounds to
    // the left may match its ancestors. A node matches once, however many
    // of the query's selectors match it; text that is no selector matches
    // nothing.
    // A new list, neither owning nor counted; with FirstOnly at most the
    // first match.
    std::unique_ptr<TQzNodeList> GetJQueryList(plat::StringView Query, bool FirstOnly) override;
    // The same in a counted list.
    plat::IPtr<IQzNodeList> JQuery(plat::StringView Query, bool FirstOnly);
    // Proc for each match until it clears ContinueFlag. Proc must free no
    // node of the subtree; nodes it adds may be visited too.
    void JQuery(plat::StringView Query, const TQzNodeProcRef& Proc);
};

// Tagged nodes other than comments and processing instructions: the nodes
// that count as elements among their siblings and that queries test.
inline bool IsCSSElement(const TQzNode* N)
{
    const plat::String& tag = N->Tag();
    return !tag.empty() && tag != u"!" && tag != u"?";
}

// The node as a match node; nil for nil and for nodes of other classes.
// Matching asks this for every ancestor it walks: a bit the class set.
inline const TCSSMatchNode* AsCSSMatchNode(const TQzNode* Node)
{
    return Node && Node->IsMatchNodeClass() ? static_cast<const TCSSMatchNode*>(Node) : nullptr;
}

} // namespace qz
