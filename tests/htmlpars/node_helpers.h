#pragma once
// Small trees for node tests, written in a compact notation:
//   body[div#a[p['x'] span] 't' !'note' div#b]
// A name is an element (of THtmlNode, kind htIdent) with an optional "#id"
// and optional attributes {name=value,name=value}; [...] holds its
// children; 'text' is a text node, !'text' a comment.
// Describe writes a subtree back in the same notation.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../common/tree_notation.h"
#include "htmlpars/tree/htmlnode.h"

namespace nodetest {

using qz::THtmlNode;
using qz::TQzNode;

inline TQzNode* AddElement(TQzNode* Parent, std::string_view Tag)
{
    TQzNode* n = Parent->AddChild(qz::NodeClassOf<THtmlNode>());
    n->SetTag(plat::U(Tag));
    n->TagType = qz::THTMLTokenType::htIdent;
    return n;
}

inline TQzNode* AddText(TQzNode* Parent, std::string_view Text)
{
    TQzNode* n = Parent->AddChild(qz::NodeClassOf<THtmlNode>());
    n->SetContent(plat::U(Text));
    return n;
}

// Elements and text nodes of THtmlNode.
struct THtmlHooks {
    TQzNode* Element(TQzNode* Parent, std::string_view Tag) { return AddElement(Parent, Tag); }
    TQzNode* Text(TQzNode* Parent) { return AddText(Parent, ""); }
    // {name=value,name=value}: attributes of the element.
    bool Mark(TQzNode* E, std::string_view& s)
    {
        if (s[0] != '{')
            return false;
        while (!s.empty() && s[0] != '}') {
            s.remove_prefix(1);
            const std::string_view name = treenotation::ReadName(s);
            if (!s.empty() && s[0] == '=')
                s.remove_prefix(1);
            const std::string_view value = treenotation::ReadWhile(s, [](char c) { return c != ',' && c != '}'; });
            E->SetAttr(plat::U(name), plat::U(value));
        }
        if (!s.empty())
            s.remove_prefix(1);
        return true;
    }
};

// A root THtmlNode (tag `RootTag`) holding the nodes of `Children`.
inline std::unique_ptr<THtmlNode> MakeTree(std::string_view RootTag, std::string_view Children)
{
    auto root = std::make_unique<THtmlNode>(plat::U(RootTag));
    THtmlHooks hooks;
    treenotation::ReadChildren(root.get(), Children, hooks);
    return root;
}

inline std::string Describe(const TQzNode* n)
{
    std::string s;
    if (n->Tag().empty())
        return "'" + plat::StringToUTF8(n->Content()) + "'";
    if (n->TagType == qz::THTMLTokenType::htComment)
        return "!'" + plat::StringToUTF8(n->Content()) + "'";
    s = plat::StringToUTF8(n->Tag());
    if (n->HasAttribute(u"id"))
        s += "#" + plat::StringToUTF8(n->GetAttribute(u"id"));
    if (n->Count() > 0) {
        s += "[";
        for (int i = 0; i < n->Count(); ++i)
            s += (i ? " " : "") + Describe(n->GetNode(i));
        s += "]";
    }
    return s;
}

// The children of `n` as Describe writes them, separated by blanks.
inline std::string DescribeChildren(const TQzNode* n)
{
    std::string s;
    for (int i = 0; i < n->Count(); ++i)
        s += (i ? " " : "") + Describe(n->GetNode(i));
    return s;
}

// Every child of `n` links to the next one, the last to nil, and names `n`
// as its parent.
inline void ExpectChain(const TQzNode* n)
{
    // The subtree is described only for a failure: on deep trees describing
    // it for every child would cost far more than the checks.
    for (int i = 0; i < n->Count(); ++i) {
        const TQzNode* child = n->GetNode(i);
        const TQzNode* next = i + 1 < n->Count() ? n->GetNode(i + 1) : nullptr;
        if (child->NextSibling() != next)
            ADD_FAILURE() << "child " << i << " of " << Describe(n) << " is not followed by the next child";
        if (child->Parent() != n)
            ADD_FAILURE() << "child " << i << " of " << Describe(n) << " names another parent";
    }
}

// A node by its "id".
inline TQzNode* ById(const TQzNode* Root, std::string_view Id)
{
    return Root->FindNodebyAttr(u"", u"id", plat::U(Id));
}

} // namespace nodetest
