/*
 * Keeps a list of text lines that can be replaced, extended or loaded from a file, and notifies
 * the owner after an edit. Text joins the lines and SetText splits them again, so the joined text
 * is the form in which a whole list is copied. Loading decodes the file's bytes first, then
 * records the encoding and goes through SetText, so one load gives one notification.
 */
#include "htmlpanel/panelstrings.h"

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace qz {

plat::String TQzPanelStrings::Text() const
{
    // Each line brings its own CR LF, the last one too: "ab" and "c" need 2 + 2 + 1 + 2 = 7.
    size_t n = 0;
    for (const plat::String& l : FLines)
        n += l.size() + 2;
    // One allocation: a long page's text would otherwise be copied over
    // and over as it grows.
    plat::String s;
    s.reserve(n);
    for (const plat::String& l : FLines) {
        s += l;
        s += u"\r\n";
    }
    return s;
}

void TQzPanelStrings::SetText(plat::StringView Value)
{
    FLines.clear();
    size_t start = 0;
    for (size_t i = 0; i < Value.size(); ++i)
        if (Value[i] == u'\r' || Value[i] == u'\n') {
            FLines.emplace_back(Value.substr(start, i - start));
            if (Value[i] == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    // Only a non-empty rest makes a line, so a final line break adds none and Text followed by
    // SetText keeps the count.
    if (start < Value.size())
        FLines.emplace_back(Value.substr(start));
    Changed();
}

void TQzPanelStrings::Add(const plat::String& Line)
{
    FLines.push_back(Line);
    Changed();
}

void TQzPanelStrings::Clear()
{
    if (FLines.empty())
        return;
    FLines.clear();
    Changed();
}

void TQzPanelStrings::LoadFromFile(const plat::String& FileName)
{
    TQzListEncoding enc = TQzListEncoding::Default;
    const plat::String text = ReadFile(FileName, enc);
    // Set before SetText, whose OnChange handler may ask for Encoding.
    FEncoding = enc;
    SetText(text);
}

plat::String TQzPanelStrings::ReadFile(const plat::String& FileName, TQzListEncoding& Encoding)
{
    plat::TFileStream f(FileName, plat::fmOpenRead);
    std::vector<uint8_t> b(size_t(f.Size()));
    if (!b.empty())
        f.ReadBuffer(b.data(), int64_t(b.size()));
    plat::String text;
    TQzListEncoding enc = TQzListEncoding::Default;
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        enc = TQzListEncoding::UTF16;
        // Starts past the mark and drops an odd last byte: FF FE 41 00 gives the one character
        // 0x0041.
        for (size_t i = 2; i + 1 < b.size(); i += 2)
            text += char16_t(b[i] | (b[i + 1] << 8));
    } else if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        enc = TQzListEncoding::UTF16;
        for (size_t i = 2; i + 1 < b.size(); i += 2)
            text += char16_t((b[i] << 8) | b[i + 1]);
    } else {
        size_t skip = 0;
        if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            enc = TQzListEncoding::UTF8;
            skip = 3;
        }
        text = plat::UTF8ToString(std::string_view(reinterpret_cast<const char*>(b.data()) + skip, b.size() - skip));
    }
    Encoding = enc;
    return text;
}

} // namespace qz
