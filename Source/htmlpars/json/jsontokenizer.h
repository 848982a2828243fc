#pragma once
// The JSON tokenizer: cuts UTF-16 text into JSON tokens over the string
// scanner. It is lenient where JSON written by hand often strays (strings in
// single quotes, bare identifiers, a "\x" escape) and strict where a wrong
// reading would lose data (control characters in strings, number syntax).
// No comment syntax is accepted: "/" is an unknown character.

#include <array>
#include <cstdint>

#include "htmlpars/text/stringparser.h"
#include "platform/core/exceptions.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

enum TQzJSONTokenType : uint8_t {
    jtUnknown,
    jtIdent,
    jtValue, // true, false or null
    jtSpace,
    jtString,
    jtComma,
    jtObjectStart,
    jtObjectEnd,
    jtArrayStart,
    jtArrayEnd,
    jtColon,
    jtNumber,
    jtComment, // never produced: there is no comment syntax
};

// The current token.
struct TQzJSONToken {
    TQzJSONTokenType Kind = jtUnknown;
    // The identifier, the unescaped string content, the number as written or
    // a run of more than one blank; single-character tokens leave it as it was.
    plat::String Text;
    // The value of a jtNumber token.
    double Number = 0;
    // 0-based offsets: the token's first character and the one after it.
    int32_t StartPos = 0;
    int32_t EndPos = 0;
};

// Every JSON reading error. The message is the fixed text; the place of the
// fault is kept beside it.
class EQzJSONParserException : public plat::Exception {
public:
    EQzJSONParserException(plat::String Msg, int32_t Position, int32_t Line)
        : plat::Exception(std::move(Msg))
        , FPosition(Position)
        , FLine(Line)
    {
    }
    // 1-based index of the character at which the fault was found (length + 1
    // at the end of the text).
    int32_t Position() const { return FPosition; }
    // Line feeds before that character (0 on the first line), the count the
    // escape message gives.
    int32_t Line() const { return FLine; }

private:
    int32_t FPosition;
    int32_t FLine;
};

class TQzJSONTokenizer {
    // The kinds of the one-character tokens by character, jtUnknown for
    // the rest; and the blanks (tab, line feed, carriage return, space).
    static constexpr auto kMarkKinds = [] {
        std::array<TQzJSONTokenType, 128> t {};
        t[','] = jtComma;
        t[':'] = jtColon;
        t['{'] = jtObjectStart;
        t['}'] = jtObjectEnd;
        t['['] = jtArrayStart;
        t[']'] = jtArrayEnd;
        return t;
    }();
    static bool IsBlank(char16_t c)
    {
        constexpr uint64_t blanks = (1ull << '\t') | (1ull << '\n') | (1ull << '\r') | (1ull << ' ');
        return c <= u' ' && (blanks >> c) & 1;
    }

public:
    // Skips the leading characters up to U+0020.
    explicit TQzJSONTokenizer(plat::String Text);
    // The same over text read where it stands (it must outlive the tokenizer).
    explicit TQzJSONTokenizer(TBorrowedText Text);
    TQzJSONTokenizer(const TQzJSONTokenizer&) = delete;
    TQzJSONTokenizer& operator=(const TQzJSONTokenizer&) = delete;

    TQzJSONToken Token;
    // False: number tokens are still checked and keep their text, but
    // Token.Number is not computed (it keeps whatever it held), for readers
    // that keep numbers as written.
    bool NumberValues = true;

    // Reads one token into Token. False at the end of the text (Eof is set
    // and Token is left as it was) and for a run of blanks that reaches the end.
    bool NextToken();
    // NextToken until the result is false or the token is not blanks; the
    // last result. Blanks skipped on the way leave Token as it was.
    bool NextNSToken();
    // NextNSToken for the tokens of one character (, : { } [ ]), most of a
    // document's: true when the next token is one (Token set as NextNSToken
    // sets it); false when it is another, with at most the blanks before it
    // stepped over, so that NextNSToken reads it as it would have.
    bool NextMark()
    {
        const char16_t* q = FPos;
        if (q < FEnd && IsBlank(*q)) {
            // As NextNSToken: a run that starts with a blank goes on over
            // every character up to U+0020, and one that reaches the end is
            // left to it.
            do
                ++q;
            while (q < FEnd && *q <= u' ');
            if (q >= FEnd)
                return false;
            FPos = q;
        }
        if (q >= FEnd || *q >= 128 || kMarkKinds[*q] == jtUnknown)
            return false;
        Token.Kind = kMarkKinds[*q];
        Token.StartPos = OffsetOf(q);
        Token.EndPos = Token.StartPos + 1;
        FPos = q + 1;
        return true;
    }
    // The readers NextToken uses; the position is at the token's first character.
    void ReadString();
    void ReadIdent();

    // Set when NextToken was called at the end of the text.
    bool Eof() const { return FEOF; }
    // The scanner over the text; its position is the end of the last token.
    TStringParser& Scanner() const
    {
        FScanner->Skip(int(FPos - FScanner->PTail()));
        return *FScanner;
    }

    // Raises EQzJSONParserException for the 0-based offset `Offset`.
    [[noreturn]] void Error(plat::StringView Msg, int32_t Offset) const;

private:
    const char16_t* TextStart() const { return FBegin; }
    const char16_t* TextEnd() const { return FEnd; }
    int32_t OffsetOf(const char16_t* q) const { return int32_t(q - FBegin); }
    // Moves the position from `from` (where it is) to `to`.
    void MoveTo(const char16_t*, const char16_t* to) { FPos = to; }
    // The text's bounds and the position are kept here, next to the token,
    // rather than read through the scanner for every token; Scanner()
    // brings the scanner's position up to date.
    void KeepBounds();
    void ReadNumber();
    // NextToken's work.
    bool ReadToken();
    // Line feeds before the offset.
    int32_t LineAt(int32_t Offset) const;
    [[noreturn]] void EscapeError(const char16_t* at) const;

    plat::IPtr<TStringParser> FScanner;
    const char16_t* FBegin = nullptr;
    const char16_t* FEnd = nullptr;
    const char16_t* FPos = nullptr;
    bool FEOF = false;
};

} // namespace qz
