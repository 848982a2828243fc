// Tokenizes arbitrary text: the tokenizer must never raise, never read past
// the text and never stop before its end (or a U+0000 in it), each token
// taking at least one character right after the one before.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "htmlcss/parse/csstokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses number reading and how the bytes become text:
    // as UTF-8, or in pairs as raw UTF-16 code units (lone surrogates, NULs).
    const bool readNumbers = (data[0] & 1) != 0;
    const bool raw16 = (data[0] & 2) != 0;
    ++data;
    --size;
    plat::String text;
    if (raw16)
        for (size_t i = 0; i + 1 < size; i += 2)
            text += char16_t(data[i] | (data[i + 1] << 8));
    else
        text = plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));

    qz::TCSSTokenizer t(text, readNumbers);
    // The 1-based position of the next token: after the leading characters
    // up to U+0020, which the tokenizer skips.
    size_t lead = 0;
    while (lead < text.size() && text[lead] <= u' ')
        ++lead;
    int next = int(lead) + 1;
    for (size_t n = 0;; ++n) {
        if (n > text.size())
            std::abort(); // more calls than characters: no progress
        const bool more = t.Next();
        if (t.Eof)
            break;
        if (t.Token.StartPos != next || t.Token.EndPos < t.Token.StartPos || t.Token.EndPos > int(text.size()))
            std::abort();
        next = t.Token.EndPos + 1;
        if (!more)
            break;
    }
    // It stopped only at the end of the text or at a U+0000 inside it.
    const size_t stop = size_t(next - 1);
    if (stop < text.size() && text[stop] != 0)
        std::abort();
    return 0;
}
