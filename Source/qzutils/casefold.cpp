/*
 * Lowers a copy of the text in place, so no index ever shifts.
 */
#include "qzutils/casefold.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace qz {

plat::String LowerCaseKeepingPositions(plat::StringView s)
{
    plat::String r(s);
    size_t i = 0;
    while (i < r.size()) {
        // U16_NEXT moves i on by one or two units, so the start is kept for the length test and
        // the write back.
        const size_t start = i;
        UChar32 c;
        U16_NEXT(r.data(), i, r.size(), c);
        const UChar32 l = u_tolower(c);
        if (l != c && size_t(U16_LENGTH(l)) == i - start) {
            size_t j = start;
            [[maybe_unused]] UBool error = false;
            U16_APPEND(r.data(), j, r.size(), l, error);
        }
    }
    return r;
}

} // namespace qz
