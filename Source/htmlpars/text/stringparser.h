#pragma once
// The character scanner under every tokenizer of the library: one UTF-16
// text and a current position, with small readers that advance it.
//
// The text always ends in U+0000 (the string's terminator), so a reader may
// look at the current character, and at the one after a character that is
// not the last, without a bounds test; loops that stop on a character class
// without U+0000 in it need no end test either. Positions are 1-based.
// Readers never fail at the end of the text and never move past it.

#include <cstdint>

#include "platform/text/charset.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace qz {

// Text that a reader takes where it stands, without a copy (see
// TStringParser::InitBorrowed): it must outlive the reader.
struct TBorrowedText {
    const plat::String& Text;
};

class IStringParser : public virtual plat::IInterface {
public:
    // The character at the position (U+0000 at the end).
    virtual char16_t Current() = 0;
    virtual void Init(plat::String A) = 0;
    // A word: the first character always, then up to TAB, LF, CR, space,
    // "(", ")" or ",".
    virtual void ReadWord(plat::String& s, bool DoSkipBlanks) = 0;
    // One argument of a parenthesised list; False at ")" or the end.
    virtual bool ReadParam(plat::String& s) = 0;
    virtual void ReadtoChar(char16_t c, plat::String& s, bool DoSkipBlanks) = 0;
    // Text up to the next line-break opportunity.
    virtual void ReadtoWordBreak(plat::String& s) = 0;
    virtual void ReadtoChars(const plat::TSysCharSet& sc, plat::String& s1) = 0;
    virtual bool Empty() = 0;
    virtual void Skip(int n) = 0;
    virtual void Skipto(char16_t c) = 0;
    virtual void ReadLn(plat::String& s) = 0;
    virtual int32_t ReadInt() = 0;
    virtual int32_t ReadInt1() = 0;
    virtual int64_t ReadHex() = 0;
    virtual double ReadNum() = 0;
    virtual double ReadNumEx() = 0;
    virtual int32_t Pos() = 0;
    virtual void SkipBlanks() = 0;
    // Removes trailing line breaks and spaces from the text.
    virtual void SkipEndBlanks() = 0;
    virtual plat::String Tail() = 0;
    virtual const char16_t* PTail() = 0;
    // Distance to the next `c` (1 when at it), 0 when there is none.
    virtual int32_t CharPos(char16_t c) = 0;
    // Advances one character (not past the end); the new current character.
    virtual char16_t Next() = 0;

protected:
    ~IStringParser() = default;
};

// Final, so that tokenizers holding the object get direct (inlinable) calls.
class TStringParser final : public plat::TInterfacedObject, public IStringParser {
public:
    explicit TStringParser(plat::String A = {}) { Init(std::move(A)); }
    TStringParser(const TStringParser&) = delete;
    TStringParser& operator=(const TStringParser&) = delete;

    // Strict mode of the number readers: EConvertError "Incorrect number"
    // for malformed numbers.
    bool RaiseException = false;

    char16_t Current() override { return *p; }
    void Init(plat::String A) override;
    void ReadWord(plat::String& s, bool DoSkipBlanks) override;
    bool ReadParam(plat::String& s) override;
    void ReadtoChar(char16_t c, plat::String& s, bool DoSkipBlanks) override;
    void ReadtoWordBreak(plat::String& s) override;
    void ReadtoChars(const plat::TSysCharSet& sc, plat::String& s1) override;
    bool Empty() override { return p >= pend; }
    // Inline: tokenizers move the position with it after every token.
    void Skip(int n) override
    {
        const char16_t* start = FText->data();
        const ptrdiff_t i = (p - start) + n;
        p = i < 0 ? start : i > pend - start ? pend : start + i;
    }
    void Skipto(char16_t c) override;
    void ReadLn(plat::String& s) override;
    int32_t ReadInt() override;
    int32_t ReadInt1() override;
    int64_t ReadHex() override;
    double ReadNum() override;
    double ReadNumEx() override;
    int32_t Pos() override { return int32_t(p - FText->data()) + 1; }
    void SkipBlanks() override
    {
        while (p < pend && *p <= u' ')
            ++p;
    }
    void SkipEndBlanks() override;
    plat::String Tail() override;
    const char16_t* PTail() override { return p; }
    int32_t CharPos(char16_t c) override;
    char16_t Next() override
    {
        if (p < pend)
            ++p;
        return *p;
    }

    // True at the start of the text (or for an empty text).
    bool First() const { return p == FText->data(); }
    // 0-based line number: the LF characters before the position.
    int32_t Line() const;
    int64_t ReadBin();
    // True: an integer in IntValue; False: a floating-point value in ExtValue.
    bool ReadIntOrFloat(int64_t& IntValue, double& ExtValue);
    // The text at the position, with A-Z folded to a-z, begins with `s`
    // (given in lower case); the position does not move.
    bool StartsWith(plat::StringView s) const;
    // An XPath operand: up to a space, "!", "<", "=" or ">" outside quotes
    // and brackets; quotes are removed (IsQuoted), a leading "@" too
    // (IsAttribute, otherwise left as it was).
    void ReadOperand(plat::String& s, bool& IsQuoted, bool& IsAttribute);

    const plat::String& Text() const { return *FText; }

    // Reads `A` where it stands, without a copy: it must outlive the
    // scanner (or the next Init) and not change meanwhile. SkipEndBlanks,
    // which changes the text, works on a copy.
    void InitBorrowed(const plat::String& A);

private:
    // Blanks, then one "," and the blanks after it.
    void SkipListSeparator();
    // Steps over a "+" and then a "-"; true for the "-".
    bool ReadSign();
    // ReadInt's start: list separator, one "+" or "-", the strict digit
    // test; false at the end of the text.
    bool StartInteger(bool& neg);
    // Strict: a digit must come, and a "0" must not be followed by another.
    void CheckStrictStart() const;
    [[noreturn]] static void NumberError();

    // The HTML tokenizer works on the position directly.
    friend class THTMLTokenizer;

    // The text read: FS, or a borrowed string.
    plat::String FS;
    const plat::String* FText = &FS;
    const char16_t* p = nullptr;
    const char16_t* pend = nullptr;
};

} // namespace qz
