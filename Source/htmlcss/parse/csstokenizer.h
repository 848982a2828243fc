#pragma once
// The CSS tokenizer: cuts a style sheet, a declaration list or a single
// value into tokens, one per Next. It never raises and never reads past the
// text: characters outside every token class become delimiter tokens, and
// unterminated strings, comments and urls end at the end of the text.

#include <array>

#include "htmlcss/parse/csstoken.h"
#include "htmlpars/text/stringparser.h"
#include "platform/text/ustring.h"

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
    bool Next()
    {
        // Punctuation and lone blanks, half of a sheet's tokens, are read
        // here, in the caller's loop; the rest out of line.
        const char16_t* p = FPos;
        const char16_t c = *p;
        if (c < kStarts.size()) {
            uint8_t start = kStarts[c];
            if (c == u' ' && p[1] > u' ')
                start = ctSpace;
            if (start < kLongStart) {
                Token.CType = TCSSTokenType(start);
                Token.MUnit = muNone;
                Token.Flags = 0;
                Token.SetColor(0);
                Token.StartPos = int32_t(p - FBase) + 1;
                Token.EndPos = Token.StartPos;
                FPos = p + 1;
                if (Token.Name.IsLong())
                    SetTextSlow(p, 1);
                else
                    Token.Name.Assign(p, 1);
                return true;
            }
            return ReadLongToken(p, start);
        }
        return ReadLongToken(p, kIdentStart);
    }

    // For readers that take a stretch of the text straight from its
    // characters (plain selectors): the text and its terminator, where the
    // current token starts, and a move to `p` (a token's start), from where
    // the next Next reads.
    const char16_t* TextStart() const { return FBase; }
    const char16_t* TextEnd() const { return FEnd; }
    const char16_t* TokenStart() const { return FBase + Token.StartPos - 1; }
    void SkipTo(const char16_t* p) { FPos = p; }

    const bool ReadNumbers;
    // The current token, overwritten by every Next.
    TCSSToken Token;
    bool Eof = false;

private:
    // What a character below 256 starts: the token it makes alone,
    // whatever follows it, or from kLongStart on the kind of longer token
    // (or of token that depends on the next character) for ReadLongToken.
    enum : uint8_t {
        kLongStart = 0x80,
        kEndStart = kLongStart, // U+0000
        kIdentStart,
        kDigitStart,
        kBlankStart,
        kMinusStart,
        kDotStart,
        kHashStart,
        kAtStart,
        kOtherStart, // quotes and "/"
    };
    static constexpr std::array<uint8_t, 256> kStarts = [] {
        std::array<uint8_t, 256> t {};
        for (size_t c = 1; c < t.size(); ++c) {
            const bool ident
                = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '\\';
            t[c] = ident ? uint8_t(kIdentStart) : uint8_t(ctDelimiter);
        }
        t[0] = kEndStart;
        for (size_t c = '0'; c <= '9'; ++c)
            t[c] = kDigitStart;
        for (char16_t c : { u'\t', u'\n', u'\r', u' ' })
            t[c] = kBlankStart;
        for (char16_t c : { u'"', u'\'', u'/' })
            t[c] = kOtherStart;
        t['-'] = kMinusStart;
        t['.'] = kDotStart;
        t['#'] = kHashStart;
        t['@'] = kAtStart;
        t['('] = ctOpenPar;
        t[')'] = ctClosePar;
        t[','] = ctComma;
        t[':'] = ctColon;
        t[';'] = ctSemicolon;
        t['['] = ctOpenBr;
        t[']'] = ctCloseBr;
        t['{'] = ctBlockStart;
        t['}'] = ctBlockEnd;
        return t;
    }();

    // The rest of Next, from `p` and what its character starts: the end of
    // the text, tokens longer than one character and blank runs.
    bool ReadLongToken(const char16_t* p, uint8_t start);
    // An identifier and a number from `p`, as the whole token: they end it
    // and return True. The identifier's text starts at `text`: at `p`, or
    // at the "@" before it. One of `kind` ctIdent may be a function or a
    // url; a hash or at-keyword is of its kind when it is not empty.
    bool ReadIdentToken(const char16_t* p, const char16_t* text, TCSSTokenType kind);
    // The rest of it from `p`, inside or at the end of its plain start
    // (from `b`), when it is long or has escapes.
    bool ReadIdentTokenSlow(const char16_t* p, const char16_t* text, const char16_t* b, TCSSTokenType kind);
    // The identifier's text is set: its kind, and a url read from `p`.
    bool EndIdentToken(const char16_t* p, TCSSTokenType kind);
    bool ReadURLToken(const char16_t* p);
    bool ReadNumberToken(const char16_t* p);
    // A number that is not plain (an exponent, many digits), from its start.
    bool ReadNumberTokenSlow(const char16_t* p);
    // The token's text from `b` to `p`, by SetTextSlow, and its end.
    bool SetTextAndEnd(const char16_t* b, const char16_t* p);
    // A blank run; the other tokens, from their first character `c`: a
    // string, a comment, and "/" and "." alone.
    bool ReadBlankToken(const char16_t* p);
    bool ReadOtherToken(const char16_t* p, char16_t c);
    // The end of the token at `p`, from where the next Next reads.
    bool EndToken(const char16_t* p)
    {
        Token.EndPos = int32_t(p - FBase);
        FPos = p;
        return true;
    }
    // The readers of parts of tokens start at `p` and return the position
    // after what they read; the scanner's position is brought up to it only
    // around its own readers.
    // The rest of an identifier from the backslash at `p`, the text from
    // `text` on built apart; `b` is where the identifier proper begins.
    const char16_t* ReadEscapedIdentifier(const char16_t* p, const char16_t* text, const char16_t* b);
    // The unit or "%" after a number's digits, at `p`.
    const char16_t* ReadNumberUnit(const char16_t* p);
    const char16_t* ReadString(const char16_t* p);
    const char16_t* ReadURL(const char16_t* p);
    const char16_t* ReadComment(const char16_t* p);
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
    // The scanner reads numbers with exponents and bare urls; it is brought
    // to `p` only for those.
    void SyncParser(const char16_t* p) { FParser.Skip(int(p - FParser.PTail())); }

    TStringParser FParser;
    // The text's first character and its terminator.
    const char16_t* FBase = nullptr;
    const char16_t* FEnd = nullptr;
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
