#pragma once
// Comparing a value's word with a keyword, as the value compilers do for
// nearly every token: inline, the length first, since few of the words
// asked about have the keyword's length.

#include "platform/ustring.h"

namespace qz {

// Text is Word with ASCII letters in any case; Word is lower case.
inline bool IsWordASCII(plat::StringView Text, plat::StringView Word)
{
    if (Text.size() != Word.size())
        return false;
    for (size_t i = 0; i < Text.size(); ++i) {
        char16_t c = Text[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != Word[i])
            return false;
    }
    return true;
}

} // namespace qz
