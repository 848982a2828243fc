// Feeds arbitrary text to the script tokenizer, the parser and the
// expression evaluator: every input must tokenize to the end with
// increasing positions, and parse, compile, run and evaluate either to a
// result or to an exception of the library's base class. Programs that
// could loop (loops, routines) are parsed and compiled but not run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qzscriptparse/qzscriptparse.h"

namespace {

bool MayLoop(const plat::String& lower)
{
    for (const char16_t* w : { u"while", u"repeat", u"for", u"function", u"procedure", u"goto", u"eval" })
        if (lower.find(w) != plat::String::npos)
            return true;
    return false;
}

void Tokenize(const plat::String& text)
{
    qz::TScriptTokenizer t(text);
    t.OnError = [](qz::TScriptTokenizer&, const plat::String&) { return true; };
    int last = 0;
    while (t.NextToken()) {
        if (t.Token.StartPos < last)
            std::abort();
        last = t.Token.StartPos;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const plat::String text = plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
    Tokenize(text);
    const plat::String lower = plat::LowerCaseASCII(text);
    try {
        qz::TQzScriptParser p(text);
        p.Parse();
        p.Compile();
        if (!MayLoop(lower))
            p.Run();
    } catch (const plat::Exception&) {
    }
    try {
        qz::TQzScriptParser p(text);
        p.TolerantMode = true;
        p.Parse();
        p.Compile();
    } catch (const plat::Exception&) {
    }
    if (!MayLoop(lower)) {
        try {
            qz::TScriptExpression::Evaluate(text);
        } catch (const plat::Exception&) {
        }
    }
    return 0;
}
