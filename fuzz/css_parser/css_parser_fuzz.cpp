// Parses arbitrary text as a style sheet and as a style attribute, then
// edits and writes the rules back: nothing may raise, read out of bounds or
// hang, and the parser must get on: every ReadRule that returns True has
// taken at least one token.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "htmlcss/parse/cssparser.h"

namespace {

void Exercise(qz::TCSSSection& rule)
{
    for (const qz::TCSSValue& v : rule.Values)
        (void)qz::CSSValueAsString(v);
    (void)rule.AsInlineString();
    rule.Minify();
    if (!rule.Values.empty())
        rule.DeleteValue(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const plat::String text = plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        qz::TCSSParser sheet(text, true);
        for (size_t calls = 0; sheet.ReadRule(); ++calls) {
            if (calls > text.size())
                std::abort(); // more rules than characters: no progress
            if (sheet.Section)
                Exercise(*sheet.Section);
        }
        qz::TCSSParser attribute(text, true);
        attribute.Section = std::make_unique<qz::TCSSSection>(true);
        attribute.ReadDeclarationBlock();
        Exercise(*attribute.Section);
    } catch (...) {
        std::abort(); // malformed CSS never raises
    }
    return 0;
}
