#include "htmlcss/selector/cssmatchnode.h"

#include "qzdictionary/stringhash.h"

namespace qz {

TCSSClassRec CSSClassRec(plat::StringView Name)
{
    // Trimmed and lower-cased in the one string kept: selectors and class
    // attributes make one of these per class name.
    size_t first = 0, end = Name.size();
    while (first < end && Name[first] <= u' ')
        ++first;
    while (end > first && Name[end - 1] <= u' ')
        --end;
    TCSSClassRec rec;
    rec.s.assign(Name.data() + first, end - first);
    for (char16_t& c : rec.s)
        c = plat::LowerCharASCII(c);
    rec.hash = RSHash(rec.s);
    return rec;
}

} // namespace qz
