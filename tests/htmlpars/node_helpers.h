#pragma once
// Small trees for node tests, written in a compact notation:
//   body[div#a[p['x'] span] 't' !'note' div#b]
// A name is an element (of THtmlNode, kind htIdent) with an optional "#id";
// [...] holds its children; 'text' is a text node, !'text' a comment.
// Describe writes a subtree back in the same notation.

#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "htmlpars/htmlnode.h"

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

namespace detail {

inline void ReadChildren(TQzNode* Parent, std::string_view& s);

inline std::string_view ReadWhile(std::string_view& s, auto pred)
{
    size_t n = 0;
    while (n < s.size() && pred(s[n]))
        ++n;
    std::string_view r = s.substr(0, n);
    s.remove_prefix(n);
    return r;
}

inline std::string_view ReadQuoted(std::string_view& s)
{
    s.remove_prefix(1);
    std::string_view r = ReadWhile(s, [](char c) { return c != '\''; });
    s.remove_prefix(1);
    return r;
}

inline void ReadNode(TQzNode* Parent, std::string_view& s)
{
    if (s[0] == '\'') {
        AddText(Parent, ReadQuoted(s));
        return;
    }
    if (s[0] == '!') {
        s.remove_prefix(1);
        TQzNode* c = AddElement(Parent, "!");
        c->TagType = qz::THTMLTokenType::htComment;
        c->SetContent(plat::U(ReadQuoted(s)));
        return;
    }
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
    TQzNode* e = AddElement(Parent, ReadWhile(s, isName));
    if (!s.empty() && s[0] == '#') {
        s.remove_prefix(1);
        e->SetAttr(u"id", plat::U(ReadWhile(s, isName)));
    }
    if (!s.empty() && s[0] == '[') {
        s.remove_prefix(1);
        ReadChildren(e, s);
        s.remove_prefix(1);
    }
}

inline void ReadChildren(TQzNode* Parent, std::string_view& s)
{
    for (;;) {
        ReadWhile(s, [](char c) { return c == ' '; });
        if (s.empty() || s[0] == ']')
            return;
        ReadNode(Parent, s);
    }
}

} // namespace detail

// A root THtmlNode (tag `RootTag`) holding the nodes of `Children`.
inline std::unique_ptr<THtmlNode> MakeTree(std::string_view RootTag, std::string_view Children)
{
    auto root = std::make_unique<THtmlNode>(plat::U(RootTag));
    detail::ReadChildren(root.get(), Children);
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
