#pragma once
// Reading small node trees for tests from a compact notation:
//   body[div#a[p['x'] span] 't' !'note' div#b]
// A name is an element with an optional "#id" and whatever further marks
// the caller reads (classes, states ...); [...] holds its children; 'text'
// is a text node and !'text' a comment. Blanks and line breaks separate
// nodes.
//
// The caller supplies the node class and the further marks through a
// hooks object:
//   TQzNode* Element(TQzNode* Parent, std::string_view Tag)
//   TQzNode* Text(TQzNode* Parent)          a node without a tag
//   bool Mark(TQzNode* E, std::string_view& s)  reads one mark at s[0] of
//                                               an element, False for none

#include <cctype>
#include <string_view>

#include "htmlpars/tree/node.h"
#include "platform/text/ustring.h"

namespace treenotation {

inline std::string_view ReadWhile(std::string_view& s, auto pred)
{
    size_t n = 0;
    while (n < s.size() && pred(s[n]))
        ++n;
    std::string_view r = s.substr(0, n);
    s.remove_prefix(n);
    return r;
}

// The text between `quote` at s[0] and the next `quote`; both are read.
inline std::string_view ReadQuoted(std::string_view& s, char quote = '\'')
{
    s.remove_prefix(1);
    std::string_view r = ReadWhile(s, [quote](char c) { return c != quote; });
    if (!s.empty())
        s.remove_prefix(1);
    return r;
}

inline std::string_view ReadName(std::string_view& s)
{
    return ReadWhile(s, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

template <class THooks> void ReadChildren(qz::TQzNode* Parent, std::string_view& s, THooks& Hooks);

template <class THooks> void ReadNode(qz::TQzNode* Parent, std::string_view& s, THooks& Hooks)
{
    if (s[0] == '\'') {
        Hooks.Text(Parent)->SetContent(plat::U(ReadQuoted(s)));
        return;
    }
    if (s[0] == '!') {
        s.remove_prefix(1);
        qz::TQzNode* c = Hooks.Element(Parent, "!");
        c->TagType = qz::THTMLTokenType::htComment;
        c->SetContent(plat::U(ReadQuoted(s)));
        return;
    }
    qz::TQzNode* e = Hooks.Element(Parent, ReadName(s));
    while (!s.empty()) {
        if (s[0] == '#') {
            s.remove_prefix(1);
            e->SetAttr(u"id", plat::U(ReadName(s)));
        } else if (s[0] == '[') {
            s.remove_prefix(1);
            ReadChildren(e, s, Hooks);
            s.remove_prefix(1);
            return;
        } else if (!Hooks.Mark(e, s))
            return;
    }
}

template <class THooks> void ReadChildren(qz::TQzNode* Parent, std::string_view& s, THooks& Hooks)
{
    for (;;) {
        ReadWhile(s, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
        if (s.empty() || s[0] == ']')
            return;
        ReadNode(Parent, s, Hooks);
    }
}

} // namespace treenotation
