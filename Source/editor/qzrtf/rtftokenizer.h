#pragma once
// The lowest layer of the RTF reader: the RTF bytes split into group
// braces, control words, control symbols, text runs and semicolons. Text
// written as "\'hh" escapes is decoded here, in the code page of the
// current font or of the document, a run of escapes at once so that
// double-byte pages decode their pairs.
//
// RTF is a byte format; the tokenizer reads the bytes as they are (the
// entry points that take UTF-16 text turn it back into bytes first). Names
// and plain text runs are views into the input where they can be, and the
// decoded text of a run reuses one buffer: reading allocates nothing per
// token.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/ustring.h"
#include "qzrtf/rtfcodepage.h"

namespace qz {

enum class TRTFTokenType : uint8_t {
    rtGroupStart,
    rtGroupEnd,
    rtString, // plain text, in Name (the bytes, not yet decoded)
    rtUString, // text that held escapes, decoded into Text
    rtControlword,
    rtControlSymbol,
    rtCRLF, // never produced
    rtSemicolon,
};

struct TRTFToken {
    TRTFTokenType CType = TRTFTokenType::rtGroupStart;
    // Control word letters, the control symbol's character, the brace or
    // ";", or the bytes of a plain text run. Valid until the next token.
    std::string_view Name;
    // The decoded text of an rtUString token.
    plat::String Text;
    int32_t Param = -1;
    // 1-based positions of the first and the last consumed character.
    int32_t StartPos = 0;
    int32_t EndPos = 0;

    bool Is(TRTFTokenType T, std::string_view N) const { return CType == T && Name == N; }
    bool IsWord(std::string_view N) const { return CType == TRTFTokenType::rtControlword && Name == N; }
    bool IsText() const { return CType == TRTFTokenType::rtString || CType == TRTFTokenType::rtUString; }
};

// A font of the font table: its name and code page (0: none, 2: Symbol).
struct TRTFFont {
    plat::String FontName;
    int32_t Codepage = 0;
};

class TRTFTokenizer {
public:
    // The input must outlive the tokenizer. Leading characters up to
    // blank (code 32 or less) are skipped.
    explicit TRTFTokenizer(std::string_view S);

    // False (and Empty set) when the text is exhausted.
    bool NextToken();
    // Skips the fallback characters after "\u": UnicodeSymbolTail of them,
    // an escape or a control word counting as one. Group braces are never
    // skipped: no writer makes a brace a fallback, and skipping one would
    // unbalance the groups.
    void SkipUnicodeFallback();
    // The next N bytes (fewer at the end of the input), for "\bin".
    std::string_view ReadBinary(int64_t N);

    // The text of a token (rtString bytes decoded in CodePage, 0 the
    // system code page), appended to Out.
    void AppendText(plat::String& Out, const TRTFToken& T, int ACodePage);

    TRTFCodePages& CodePages() { return FCodePages; }
    const TRTFCodePages& CodePages() const { return FCodePages; }
    size_t Position() const { return FPos; }
    size_t Size() const { return FS.size(); }

    int32_t OpenCount = 0;
    int32_t CodePage = 0;
    const TRTFFont* Font = nullptr;
    int32_t UnicodeSymbolTail = 1;
    bool Empty = false;
    TRTFToken Token;

private:
    bool ReadToken();
    void ReadControl();
    void ReadText();
    // Decodes the escape run at FPos (which stands on "\'") into Out.
    void DecodeHexRun(plat::String& Out);
    int HexCodePage() const;

    std::string_view FS;
    size_t FPos = 0;
    std::string FRaw; // plain text that was not one piece of the input
    std::string FBytes; // the bytes of an escape run
    TRTFCodePages FCodePages;
};

// 1440 twips per inch, 96 pixels per inch; small non-zero values give 1.
int32_t TwipsToPixels(int32_t N);

} // namespace qz
