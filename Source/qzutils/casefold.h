#pragma once
// The case fold of search, highlighting and word matching.

#include "platform/text/ustring.h"

namespace qz {

// Lower case code point by code point, each character kept where it stands:
// one whose lower case has another length in UTF-16 (U+0130, whose full
// lower case is two code points) takes its simple mapping or stays, so that
// positions in the result are positions in s.
plat::String LowerCaseKeepingPositions(plat::StringView s);

} // namespace qz
