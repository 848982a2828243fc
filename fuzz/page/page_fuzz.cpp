// A whole page from arbitrary bytes (UTF-8): parsed, styled, laid out at
// 800 px and painted, with tables, forms, SVG, MathML and images in reach.
// Nothing may raise out of the document, crash, hang or read freed memory.
// The seeds are pages of the project's test data.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../common/fuzzpage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    qzfuzz::ShowPage(std::string_view(reinterpret_cast<const char*>(Data), Size), 800, 600);
    return 0;
}
