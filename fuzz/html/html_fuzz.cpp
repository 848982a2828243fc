// Markup reading on arbitrary input: the tokenizer and the item parser.
// The first byte chooses how the rest is read (UTF-8, Windows-1252 bytes,
// UTF-16LE code units), XML or HTML mode, tag-name case and whether meta
// charset declarations are followed; the rest is the text. HTML reading
// must never raise, and every token must move forward inside the text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "htmlpars/htmlpars.h"
#include "platform/codepage.h"

namespace {

plat::String Text(uint8_t mode, std::string_view bytes)
{
    switch (mode & 3) {
    case 0: return plat::UTF8ToString(bytes);
    case 1: return plat::CodePageToString(bytes, 1252);
    default: {
        plat::String s(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
        return s;
    }
    }
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void Tokens(const plat::String& text, bool xml, bool caseSensitive, bool allowString)
{
    qz::THTMLTokenizer t(text, caseSensitive);
    t.XMLMode = xml;
    int32_t last = 0;
    while (t.NextToken(allowString)) {
        Check(t.Token.StartPos >= last && t.Token.EndPos > t.Token.StartPos);
        Check(size_t(t.Token.EndPos) <= text.size());
        last = t.Token.EndPos;
    }
}

void Items(const plat::String& text, bool xml, bool caseSensitive, bool ignoreMeta)
{
    qz::THtmlParser hp(text, xml);
    hp.SetCaseSensitive(caseSensitive);
    hp.IgnoreMetaEncoding = ignoreMeta;
    while (hp.NextItem()) {
        if (hp.Attributes)
            for (int i = 0; i < hp.Attributes->Count(); ++i)
                Check(!hp.Attributes->GetName(i).empty());
        if (hp.TagType == qz::THTMLTokenType::htIdent)
            Check(!hp.Tag.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const plat::String text = Text(mode, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const bool xml = mode & 4, caseSensitive = mode & 8;
    try {
        Tokens(text, xml, caseSensitive, mode & 16);
        Items(text, xml, caseSensitive, mode & 32);
    } catch (const qz::EHtmlParserException&) {
        Check(xml);
    }
    return 0;
}
