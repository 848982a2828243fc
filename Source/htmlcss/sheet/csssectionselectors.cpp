/*
 * Ties selectors to their rule and writes the rule as text from Values, so a compile still due is
 * not triggered.
 */
#include "htmlcss/sheet/csssection.h"

namespace qz {

void TCSSSection::AddSelector(TCSSSelector* S)
{
    S->Section = this;
    Selectors.Add(S);
}

plat::String TCSSSection::AsString() const
{
    plat::String s;
    for (int i = 0; i < Selectors.Count(); ++i) {
        if (i > 0)
            s += u", ";
        s += Selectors[i]->AsString();
    }
    s += u"\r\n{";
    // The first declaration follows the brace on its line; a rule without declarations ends in
    // "{}".
    for (const TCSSValue& v : Values) {
        s += u"  ";
        s += CSSValueAsString(v);
        s += u"\r\n";
    }
    s += u"}";
    return s;
}

} // namespace qz
