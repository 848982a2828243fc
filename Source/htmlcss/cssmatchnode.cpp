/*
 * Builds a class record from a name: trimmed, lower-cased in ASCII, then hashed.
 */
#include "htmlcss/cssmatchnode.h"

#include "qzdictionary/stringhash.h"

namespace qz {

TCSSClassRec CSSClassRec(plat::StringView Name)
{
    TCSSClassRec rec;
    rec.s = plat::LowerCaseASCII(plat::Trim(Name));
    rec.hash = RSHash(rec.s);
    return rec;
}

} // namespace qz
