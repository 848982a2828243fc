#pragma once
// The CSS tokenizer: cuts a style sheet, a declaration list or a single
// value into tokens, one per Next. It never raises and never reads past the
// text: characters outside every token class become delimiter tokens, and
// unterminated strings, comments and urls end at the end of the text.

#include "htmlcss/parse/csstoken.h"
#include "htmlpars/text/stringparser.h"
#include "platform/ustring.h"

namespace qz {

class TCSSTokenizer {
public:
    // Leading characters up to U+0020 are skipped. With `readNumbers`,
    // number, percentage and dimension tokens carry their value.
    TCSSTokenizer(plat::String text, bool readNumbers);
    // The same over text read where it stands (it must outlive the tokenizer).
    TCSSTokenizer(TBorrowedText text, bool readNumbers);
    TCSSTokenizer(const TCSSTokenizer&) = delete;
    TCSSTokenizer& operator=(const TCSSTokenizer&) = delete;

    // Reads the next token into Token. At the end of the text (or at a
    // U+0000 inside it) returns False and sets Eof. A blank run that reaches
    // the end is still produced, but Next returns False for it without
    // setting Eof: a caller looping on Next stops, one looping on Eof calls
    // Next once more.
    bool Next();

    const bool ReadNumbers;
    // The current token, overwritten by every Next.
    TCSSToken Token;
    bool Eof = false;

private:
    // The rest of Next for tokens longer than one character and for blank
    // runs, after Next has set the fields that every token sets.
    bool ReadLongToken();
    // Each reader starts at `p` and leaves `p` after what it read; the
    // scanner's position is brought up to `p` only around its own readers.
    // The identifier's text starts at `text`: at `p`, or at the "@" before
    // it.
    void ReadIdentifier(const char16_t*& p, const char16_t* text, bool plain);
    void ReadNumber(const char16_t*& p);
    void ReadString(const char16_t*& p);
    void ReadURL(const char16_t*& p);
    void ReadComment(const char16_t*& p);
    // After a backslash: appends the escaped character to `out`. False when
    // the text ends there (the identifier or string ends too).
    static bool ReadEscape(const char16_t*& p, plat::String& out);
    // The token's text: N code units at B (in the text or in FScratch).
    void SetText(const char16_t* b, size_t n)
    {
        if (n <= TCSSText::kInline && !Token.Name.IsLong())
            Token.Name.Assign(b, n);
        else
            SetTextSlow(b, n);
    }
    void SetTextSlow(const char16_t* b, size_t n);
    void SetText(const plat::String& s) { SetText(s.data(), s.size()); }
    // A block the token's text had: the next long text is written into it.
    void KeepBlock();
    // The scanner reads numbers and bare urls; it is brought to `p` only
    // for those.
    void SyncParser(const char16_t* p) { FParser.Skip(int(p - FParser.PTail())); }

    TStringParser FParser;
    // Where the next token starts.
    const char16_t* FPos = nullptr;
    // The texts with escapes are built here, and assigned once.
    plat::String FScratch;
    // A block of the token's text kept while the token holds a short text
    // (as most do), so that a sheet's long transient texts (property names,
    // selector words, comments) need no block each.
    TCSSText FSpare;
};

} // namespace qz
