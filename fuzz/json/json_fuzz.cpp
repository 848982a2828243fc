// Feeds arbitrary text to the JSON tokenizer and the document reader: every
// input must either read or raise EQzJSONParserException, with the events
// balanced and the nesting counter back at 0 after a successful read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "htmlpars/htmlpars.h"

namespace {

class TCheckingHandler : public qz::TQzJSONHandler {
public:
    int Open = 0;
    void StartContainer(bool, const plat::String*) override { ++Open; }
    void EndContainer() override
    {
        if (--Open < 0)
            std::abort();
    }
    void Scalar(qz::TQzJSONToken& Token, plat::String*) override
    {
        if (Token.Kind != qz::jtString && Token.Kind != qz::jtNumber && Token.Kind != qz::jtValue
            && Token.Kind != qz::jtIdent)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the rest becomes text: UTF-8, or raw UTF-16
    // code units (lone surrogates, U+0000 and units above U+00FF included).
    plat::String text;
    if (data[0] & 1) {
        text.resize((size - 1) / 2);
        if (!text.empty())
            std::memcpy(text.data(), data + 1, text.size() * 2);
    } else {
        text = plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }

    try {
        qz::TQzJSONTokenizer t(text);
        int32_t last = -1;
        while (t.NextToken()) {
            if (t.Token.StartPos <= last || t.Token.EndPos <= t.Token.StartPos)
                std::abort();
            last = t.Token.StartPos;
        }
    } catch (const qz::EQzJSONParserException& e) {
        if (e.Position() < 1 || size_t(e.Position()) > text.size() + 1)
            std::abort();
    }

    qz::TQzJSONParser parser(text);
    TCheckingHandler h;
    try {
        parser.Parse(h);
        if (h.Open != 0 || parser.Depth != 0)
            std::abort();
    } catch (const qz::EQzJSONParserException& e) {
        if (e.Position() < 1 || size_t(e.Position()) > text.size() + 1)
            std::abort();
    }
    return 0;
}
