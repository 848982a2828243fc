// Feeds arbitrary bytes to the RTF tokenizer and the converter. Every input
// must convert without a crash, a hang or an exception of its own, with
// the tokenizer never reading past the end, and with output and memory in
// proportion to the input (deep groups, "\bin" and escape runs bounded by
// what is left of it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "qzrtf/qzrtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view rtf(reinterpret_cast<const char*>(Data), Size);
    {
        qz::TRTFTokenizer t(rtf);
        size_t tokens = 0;
        while (t.NextToken()) {
            if (size_t(t.Token.EndPos) > Size || t.Token.StartPos < 1 || t.Token.EndPos < t.Token.StartPos - 1)
                std::abort();
            if (++tokens > Size + 1)
                std::abort(); // every token consumes input
        }
    }
    qz::TRTFParser p(rtf);
    p.Parse();
    // Nothing in RTF makes more than a bounded amount of HTML per byte.
    if (p.Body().size() > 4096 * Size + 4096)
        std::abort();
    return 0;
}
