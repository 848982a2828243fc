#pragma once
// Test helpers: every token of a text, and a compact description of a token
// list ("id(a) { id(color) : id(red) }").

#include <span>
#include <string>
#include <vector>

#include "htmlcss/parse/csstokenizer.h"
#include "htmlpars/text/colors.h"

namespace qz::test {

// The tokens up to the end, the trailing blank token included.
inline TCSSTokens Tokenize(plat::StringView text, bool readNumbers = true)
{
    TCSSTokenizer t { plat::String(text), readNumbers };
    TCSSTokens out;
    // Every token takes at least one character: a tokenizer that stops
    // advancing shows as a short list instead of a hang.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool more = t.Next();
        if (t.Eof)
            break;
        out.push_back(t.Token);
        if (!more)
            break;
    }
    return out;
}

// The value tokens of a declaration as the parser keeps them (no blanks or
// comments), hashes resolved to colours as the declaration compiler does.
inline TCSSTokens ValueTokens(plat::StringView text)
{
    TCSSTokens out;
    for (TCSSToken& t : Tokenize(text)) {
        if (t.CType == ctSpace || t.CType == ctComment)
            continue;
        if (t.CType == ctHash) {
            const uint32_t c = HashColorToARGB(t.Name);
            if (c != ARGBInvalid)
                t.SetColor(c);
        }
        out.push_back(std::move(t));
    }
    return out;
}

inline std::string Describe(const TCSSToken& t)
{
    const std::string name = plat::StringToUTF8(t.Name);
    auto with = [&](const char* kind) { return std::string(kind) + "(" + name + ")"; };
    switch (t.CType) {
    case ctIdent: return with("id");
    case ctAtKeyword: return with("at");
    case ctString: return with("str");
    case ctHash: return with("hash");
    case ctNumber: return with("num");
    case ctPercentage: return with("pct");
    case ctDimension: return with("dim");
    case ctURI: return with("url");
    case ctComment: return with("com");
    case ctFunction: return with("fn");
    case ctDelimiter: return with("delim");
    case ctSpace: return "sp";
    case ctBlockStart:
    case ctBlockEnd:
    case ctColon:
    case ctSemicolon:
    case ctComma:
    case ctOpenPar:
    case ctClosePar:
    case ctOpenBr:
    case ctCloseBr:
    case ctSlash: return name;
    default: return with("?");
    }
}

inline std::string Describe(std::span<const TCSSToken> tokens)
{
    std::string s;
    for (const TCSSToken& t : tokens) {
        if (!s.empty())
            s += ' ';
        s += Describe(t);
    }
    return s;
}

} // namespace qz::test
