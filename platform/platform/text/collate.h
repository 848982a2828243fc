#pragma once
// The locale's order of text, as the run-time library's locale comparison
// gives it: through an ICU collator of the process's default locale (the
// language-neutral root order under the C or POSIX locale), case counting
// (lower case before upper case where the locale says so).

#include "platform/text/ustring.h"

namespace plat {

// Negative, 0 or positive as a sorts before, with or after b in the
// locale's order; strings that collate alike but differ in code units are
// ordered by their code units, so 0 means equal text.
int AnsiCompareStr(StringView a, StringView b);

} // namespace plat
