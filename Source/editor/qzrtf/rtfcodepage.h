#pragma once
// Decoding of the 8-bit text of RTF documents by Windows code page number.
// Single-byte pages become a table of 256 characters the first time they
// are used, so that decoding a run appends without asking a converter;
// double-byte pages decode whole runs, lead and trail bytes together.
// Pages come from ICU, else from the C library's iconv; a page that
// neither knows is read in its nearest relative (Mac Japanese as Shift-JIS,
// Mac Arabic as Windows Arabic ...) or else in the system code page, and a
// note names it, so that no text is lost silently.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text/ustring.h"

namespace qz {

// The Symbol font's byte to the character the font shows there.
char16_t SymbolToUnicode(char16_t C);

// The name people know a code page by ("Central European (Windows)");
// empty for numbers without one.
plat::StringView CodePageName(int CodePage);

class TRTFCodePages {
public:
    TRTFCodePages();
    ~TRTFCodePages();
    TRTFCodePages(const TRTFCodePages&) = delete;
    TRTFCodePages& operator=(const TRTFCodePages&) = delete;

    // Appends Bytes decoded in CodePage (0: the system code page; 2: the
    // Symbol font) to Out.
    void Append(plat::String& Out, std::string_view Bytes, int CodePage);
    // One byte, for single-byte pages and ASCII; the double-byte pages give
    // their single-byte meaning.
    char16_t Char(uint8_t Byte, int CodePage);
    // Whether the page decodes through a converter of its own rather than
    // through a relative or the system code page.
    bool Decodes(int CodePage);

    // One text per code page that had to be read as another.
    const std::vector<plat::String>& Notes() const { return FNotes; }

private:
    struct TPage;
    TPage& Page(int CodePage);

    std::vector<std::unique_ptr<TPage>> FPages;
    TPage* FLast = nullptr; // the page of the previous call: runs repeat it
    std::vector<plat::String> FNotes;
};

} // namespace qz
