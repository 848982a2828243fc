#pragma once
// Test helpers for selectors:
// - TTestNode, an element that keeps its classes and states as a styled
//   node does;
// - MakeTree, small trees in the notation of tests/common/tree_notation.h
//   with the element marks .class, (attributes) and :state (pseudo-class
//   names):  body[h1#t div.a.b(title="x y" lang=en):hover['text' !'c']]
// - MakeSelector, the compiled chain of one selector's text, read as a
//   selector query is;
// - Matches, the ids of the elements of a tree that a selector matches.

#include <memory>
#include <string>
#include <vector>

#include "../common/tree_notation.h"
#include "htmlcss/selector/cssselector.h"
#include "htmlcss/selector/jqueryprocessor.h"

namespace qz::test {

class TTestNode : public TCSSMatchNode {
public:
    using TCSSMatchNode::TCSSMatchNode;

    TQzNodeClass ClassType() const override { return NodeClassOf<TTestNode>(); }
    const TClassesArray& ClassHashes() const override { return FClasses; }
    TCSSPseudo CurrentPC() const override { return State; }

    void AddClassName(std::string_view Name)
    {
        FClasses.push_back(CSSClassRec(plat::U(Name)));
        plat::String all = GetAttribute(u"class");
        SetAttr(u"class", all.empty() ? plat::U(Name) : all + u" " + plat::U(Name));
    }

    TCSSPseudo State;

private:
    TClassesArray FClasses;
};

inline TTestNode* AddElement(TQzNode* Parent, std::string_view Tag)
{
    auto* n = static_cast<TTestNode*>(Parent->AddChild(NodeClassOf<TTestNode>()));
    n->SetTag(plat::U(Tag));
    n->TagType = THTMLTokenType::htIdent;
    return n;
}

namespace detail {

// Elements and text nodes of TTestNode; the marks .class, :state and
// (name=value name="a value" name).
struct TTestHooks {
    TQzNode* Element(TQzNode* Parent, std::string_view Tag) { return AddElement(Parent, Tag); }
    TQzNode* Text(TQzNode* Parent) { return Parent->AddChild(NodeClassOf<TTestNode>()); }
    bool Mark(TQzNode* Node, std::string_view& s)
    {
        using namespace treenotation;
        auto* e = static_cast<TTestNode*>(Node);
        const char c = s[0];
        if (c == '.') {
            s.remove_prefix(1);
            e->AddClassName(ReadName(s));
        } else if (c == ':') {
            s.remove_prefix(1);
            e->State.Include(CSSPseudoClassByName(plat::U(ReadName(s))));
        } else if (c == '(') {
            s.remove_prefix(1);
            // The list itself, so that empty values are kept too.
            if (!e->Attributes())
                e->CreateAttributes();
            while (!s.empty() && s[0] != ')') {
                ReadWhile(s, [](char ch) { return ch == ' '; });
                const std::string_view name = ReadWhile(s, [](char ch) { return ch != '=' && ch != ' ' && ch != ')'; });
                std::string_view value;
                if (!s.empty() && s[0] == '=') {
                    s.remove_prefix(1);
                    value = !s.empty() && s[0] == '"' ? ReadQuoted(s, '"')
                                                      : ReadWhile(s, [](char ch) { return ch != ' ' && ch != ')'; });
                }
                e->Attributes()->SetAttribute(plat::U(name), plat::U(value));
            }
            s.remove_prefix(1);
        } else
            return false;
        return true;
    }
};

} // namespace detail

// A root element tagged `RootTag` holding the nodes of `Children`.
inline std::unique_ptr<TTestNode> MakeTree(std::string_view RootTag, std::string_view Children)
{
    auto root = std::make_unique<TTestNode>(plat::U(RootTag));
    detail::TTestHooks hooks;
    treenotation::ReadChildren(root.get(), Children, hooks);
    return root;
}

// The one selector chain of `Text` as a selector query reads it; nil when
// the text holds none or several.
inline std::unique_ptr<TCSSSelector> MakeSelector(plat::StringView Text)
{
    TJQueryProcessor query(Text);
    if (!query.Section || query.Section->Selectors.Count() != 1)
        return nullptr;
    TCSSSelectors& list = query.Section->Selectors;
    std::unique_ptr<TCSSSelector> s(list.Extract(list[0]));
    s->Section = nullptr; // the rule goes with the query
    return s;
}

// The chain read from `Selector` matches E.
inline bool TestOn(const TCSSMatchNode& E, plat::StringView Selector, TCSSPseudo Pseudo = {})
{
    return TCSSSelector::TestElement(E, *MakeSelector(Selector), Pseudo);
}

// Every TCSSMatchNode below `Root` (in document order) with an "id" that the
// selector matches, as their ids joined by blanks.
inline std::string Matches(const TQzNode& Root, const TCSSSelector& S, TCSSPseudo Pseudo = {})
{
    std::string out;
    for (const TQzNode* n = Root.NextNode(); n; n = n->NextNode()) {
        const TCSSMatchNode* m = AsCSSMatchNode(n);
        if (m && m->HasAttribute(u"id") && TCSSSelector::TestElement(*m, S, Pseudo))
            out += (out.empty() ? "" : " ") + plat::StringToUTF8(m->GetAttribute(u"id"));
    }
    return out;
}

} // namespace qz::test
