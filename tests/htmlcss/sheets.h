#pragma once
// Test helpers for style sheets: elements of a test tree by id, and the
// declaration that wins in a weight list.

#include <span>
#include <stdexcept>
#include <string>

#include "htmlcss/sheet/cssweightlist.h"
#include "htmlcss/sheet/cssvalue.h"
#include "selectors.h"

namespace qz::test {

// The element below Root whose "id" is Id.
inline const TCSSMatchNode& ById(const TQzNode& Root, plat::StringView Id)
{
    for (const TQzNode* n = Root.NextNode(); n; n = n->NextNode())
        if (const TCSSMatchNode* m = AsCSSMatchNode(n); m && m->GetAttribute(u"id") == Id)
            return *m;
    throw std::runtime_error("no such element");
}

// The token texts joined by blanks.
inline std::string TokenText(std::span<const TCSSToken> Tokens)
{
    std::string s;
    for (const TCSSToken& t : Tokens)
        s += (s.empty() ? "" : " ") + plat::StringToUTF8(t.Name);
    return s;
}

// The value that wins for Prop as the computed style picks it: the last
// entry of that name; empty when none.
inline std::string Winner(const TCSSWeightList& WL, plat::StringView Prop)
{
    for (int i = WL.Count(); i-- > 0;)
        if (WL.Value(i)->Name() == Prop)
            return TokenText(WL.Value(i)->Tokens);
    return "";
}

} // namespace qz::test
