#pragma once
// The project's font aliases as a table, for a caller that asks whether a
// family a document names will show in an installed face.

#include <vector>

#include "platform/text/ustring.h"

namespace plat {

// The installed free families the project's aliases give Family (any case),
// in the order fontconfig prefers them; empty for a family without an
// alias. The aliases are in fontconfig's configuration after
// LoadFontAliases.
std::vector<String> FontAliasFamilies(StringView Family);

} // namespace plat
