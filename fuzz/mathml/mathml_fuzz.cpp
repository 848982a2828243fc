// MathML inside HTML: the bytes (UTF-8) are the inside of a math element
// in a page's text (unless they hold a math element of their own), which
// is parsed, laid out and painted. A formula that is not well-formed must
// cost only the formula (its error box), never the page: nothing raises
// out of the document's parse, and the text after the formula is kept.
// The seeds are the formulas of the project's MathML test corpus.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../common/fuzzpage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string math(reinterpret_cast<const char*>(Data), Size);
    if (math.find("<math") == std::string::npos)
        math = "<math>" + math + "</math>";
    qzfuzz::ShowPage("<html><body><p>before</p>" + math + "<p>after</p></body></html>", 400, 200);
    return 0;
}
