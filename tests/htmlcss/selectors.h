#pragma once
// Test helpers for selectors:
// - TTestNode, an element that keeps its classes and states as a styled
//   node does;
// - MakeTree, small trees in the notation of tests/common/tree_notation.h
//   with the element marks .class, (attributes) and :state (pseudo-class
//   names):  body[h1#t div.a.b(title="x y" lang=en):hover['text' !'c']]
// - MakeSelector, a compiled selector chain read from CSS selector text the
//   way the style sheet parser builds it (compounds, combinators,
//   pseudo-classes with their argument, :not(...), [...] conditions);
// - Matches, the ids of the elements of a tree that a selector matches.

#include <memory>
#include <string>
#include <vector>

#include "../common/tree_notation.h"
#include "htmlcss/cssselector.h"
#include "tokens.h"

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

namespace detail {

// Reads the selector tokens the way the style sheet parser does.
class TSelectorReader {
public:
    explicit TSelectorReader(plat::StringView Text)
    {
        for (TCSSToken& t : Tokenize(Text))
            if (t.CType != ctComment)
                FTokens.push_back(std::move(t));
        while (!FTokens.empty() && FTokens.back().CType == ctSpace)
            FTokens.pop_back();
    }

    std::unique_ptr<TCSSSelector> Read()
    {
        std::unique_ptr<TCSSSelector> s;
        while (FAt < FTokens.size()) {
            s = std::make_unique<TCSSSelector>(std::move(s));
            const size_t from = FAt;
            ReadCompound(*s, false);
            if (FAt == from)
                ++FAt; // a token no selector takes
        }
        if (s)
            s->Compile();
        return s;
    }

private:
    const TCSSToken* Peek(size_t ahead = 0) const
    {
        return FAt + ahead < FTokens.size() ? &FTokens[FAt + ahead] : nullptr;
    }
    bool IsDelim(const TCSSToken* t, char16_t c) const
    {
        return t && t->CType == ctDelimiter && t->Name.size() == 1 && t->Name[0] == c;
    }
    void SkipBlanks()
    {
        while (Peek() && Peek()->CType == ctSpace)
            ++FAt;
    }
    // The texts of the tokens up to `close` (consumed).
    plat::String TextUpTo(TCSSTokenType close)
    {
        plat::String out;
        while (Peek() && Peek()->CType != close)
            out += FTokens[FAt++].Name;
        ++FAt;
        return out;
    }

    void ReadCompound(TCSSSelector& s, bool negation)
    {
        if (!negation) {
            if (Peek() && Peek()->CType == ctSpace)
                ++FAt;
            const TCSSToken* t = Peek();
            if (IsDelim(t, u'+') || IsDelim(t, u'>') || IsDelim(t, u'~')) {
                s.Combinator = t->Name[0] == u'+' ? ccAdjacentSibling : t->Name[0] == u'>' ? ccChild : ccGeneralSibling;
                ++FAt;
                SkipBlanks();
            }
        }
        if (const TCSSToken* t = Peek(); t
            && (t->CType == ctIdent || t->CType == ctAtKeyword || t->CType == ctString || t->CType == ctNumber
                || t->CType == ctPercentage || t->CType == ctDimension || IsDelim(t, u'*'))) {
            s.Tag = plat::LowerCaseASCII(t->Name);
            ++FAt;
        }
        s.Universal = s.Tag == u"*";
        while (const TCSSToken* t = Peek()) {
            if (t->CType == ctColon) {
                ++FAt;
                if (Peek() && Peek()->CType == ctColon)
                    ++FAt;
                if (!Peek())
                    return;
                const plat::String name = FTokens[FAt++].Name;
                if (Peek() && Peek()->CType == ctOpenPar) {
                    ++FAt;
                    if (plat::SameTextASCII(name, u"not") && !negation) {
                        auto n = std::make_unique<TCSSSelector>();
                        ReadCompound(*n, true);
                        s.Nots.push_back(std::move(n));
                        continue;
                    }
                    const TCSSToken* arg = Peek() && Peek()->CType != ctClosePar ? Peek() : nullptr;
                    s.AddPseudoClass(name, arg);
                    TextUpTo(ctClosePar);
                } else
                    s.AddPseudoClass(name);
            } else if (t->CType == ctHash) {
                s.ID = t->Name;
                ++FAt;
            } else if (IsDelim(t, u'.')) {
                ++FAt;
                if (Peek() && Peek()->CType == ctIdent)
                    s.AddClass(FTokens[FAt++].Name);
            } else if (t->CType == ctOpenBr) {
                ++FAt;
                if (!s.AttrText.empty())
                    s.AttrText += CSSConditionSeparator;
                s.AttrText += TextUpTo(ctCloseBr);
            } else {
                if (t->CType == ctClosePar || t->CType == ctCloseBr || t->CType == ctSlash)
                    ++FAt;
                return;
            }
        }
    }

    std::vector<TCSSToken> FTokens;
    size_t FAt = 0;
};

} // namespace detail

inline std::unique_ptr<TCSSSelector> MakeSelector(plat::StringView Text)
{
    return detail::TSelectorReader(Text).Read();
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
