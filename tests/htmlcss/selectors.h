#pragma once
// Test helpers for selectors:
// - TTestNode, an element that keeps its classes and states as a styled
//   node does;
// - MakeTree, small trees in a compact notation:
//     body[h1#t div.a.b(title="x y" lang=en):hover['text' !]]
//   a name is an element with an optional #id, .classes, (attributes) and
//   :states (pseudo-class names), then [children]; 'text' is a text node and
//   ! a comment;
// - MakeSelector, a compiled selector chain read from CSS selector text the
//   way the style sheet parser builds it (compounds, combinators,
//   pseudo-classes with their argument, :not(...), [...] conditions);
// - Matches, the ids of the elements of a tree that a selector matches.

#include <cctype>
#include <memory>
#include <string>
#include <vector>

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

inline bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

inline std::string_view Cut(std::string_view& s, auto pred)
{
    size_t n = 0;
    while (n < s.size() && pred(s[n]))
        ++n;
    std::string_view r = s.substr(0, n);
    s.remove_prefix(n);
    return r;
}

inline std::string_view CutName(std::string_view& s)
{
    return Cut(s, IsNameChar);
}

inline std::string_view CutQuoted(std::string_view& s, char quote)
{
    s.remove_prefix(1);
    std::string_view r = Cut(s, [quote](char c) { return c != quote; });
    s.remove_prefix(1);
    return r;
}

inline void ReadChildren(TQzNode* Parent, std::string_view& s);

inline void ReadNode(TQzNode* Parent, std::string_view& s)
{
    if (s[0] == '\'') {
        TQzNode* t = Parent->AddChild(NodeClassOf<TTestNode>());
        t->SetContent(plat::U(CutQuoted(s, '\'')));
        return;
    }
    if (s[0] == '!') {
        s.remove_prefix(1);
        TQzNode* c = AddElement(Parent, "!");
        c->TagType = THTMLTokenType::htComment;
        return;
    }
    TTestNode* e = AddElement(Parent, CutName(s));
    while (!s.empty()) {
        const char c = s[0];
        if (c == '#') {
            s.remove_prefix(1);
            e->SetAttr(u"id", plat::U(CutName(s)));
        } else if (c == '.') {
            s.remove_prefix(1);
            e->AddClassName(CutName(s));
        } else if (c == ':') {
            s.remove_prefix(1);
            e->State.Include(CSSPseudoClassByName(plat::U(CutName(s))));
        } else if (c == '(') {
            s.remove_prefix(1);
            while (!s.empty() && s[0] != ')') {
                Cut(s, [](char ch) { return ch == ' '; });
                const std::string_view name = Cut(s, [](char ch) { return ch != '=' && ch != ' ' && ch != ')'; });
                std::string_view value;
                if (!s.empty() && s[0] == '=') {
                    s.remove_prefix(1);
                    value = s[0] == '"' ? CutQuoted(s, '"') : Cut(s, [](char ch) { return ch != ' ' && ch != ')'; });
                }
                // The list itself, so that an empty value is kept too.
                if (!e->Attributes())
                    e->CreateAttributes();
                e->Attributes()->SetAttribute(plat::U(name), plat::U(value));
            }
            s.remove_prefix(1);
        } else if (c == '[') {
            s.remove_prefix(1);
            ReadChildren(e, s);
            s.remove_prefix(1);
        } else
            return;
    }
}

inline void ReadChildren(TQzNode* Parent, std::string_view& s)
{
    for (;;) {
        Cut(s, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
        if (s.empty() || s[0] == ']')
            return;
        ReadNode(Parent, s);
    }
}

} // namespace detail

// A root element tagged `RootTag` holding the nodes of `Children`.
inline std::unique_ptr<TTestNode> MakeTree(std::string_view RootTag, std::string_view Children)
{
    auto root = std::make_unique<TTestNode>(plat::U(RootTag));
    detail::ReadChildren(root.get(), Children);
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
