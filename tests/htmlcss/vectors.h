#pragma once
// Test helpers for the public CSS parsing test vectors (JSON): the canonical
// text of an expected component value, the same text built from tokens, and
// the place the vectors were found when the build was configured.

#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "htmlcss/parse/csstoken.h"

namespace qz::test::vectors {

inline std::string Quote(std::string_view s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else
            out += char(c);
    }
    return out + "\"";
}

// Numbers compare as the single-precision values the tokens hold.
inline std::string Number(double v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, float(v));
    return std::string(buf, r.ptr);
}

inline bool IsEndNote(const rapidjson::Value& v)
{
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsString() || !v[1].IsString())
        return false;
    const std::string_view kind(v[0].GetString()), what(v[1].GetString());
    return kind == "error" && (what == "eof-in-string" || what == "eof-in-url");
}

inline std::string Join(const std::vector<std::string>& items)
{
    std::string s;
    for (const std::string& i : items)
        s += (s.empty() ? "" : ",") + i;
    return s;
}

// The canonical text of an expected value. The vectors' integer/number and
// id/unrestricted marks have no counterpart in the tokens and are left out,
// and so are the notes on text that ends inside a string or url (the token
// before them is complete). With `dropBlanks` the blanks inside blocks and
// functions are left out too (declaration values keep none). The match operators ("~=", "|=", "^=", "$=",
// "*=") and "||" are one delimiter per character, as in the current CSS
// syntax, which has dropped them as tokens.
inline std::string Canon(const rapidjson::Value& v, bool dropBlanks = false)
{
    if (v.IsString()) {
        const std::string_view s(v.GetString(), v.GetStringLength());
        if (s == "~=" || s == "|=" || s == "^=" || s == "$=" || s == "*=" || s == "||")
            return Quote(s.substr(0, 1)) + "," + Quote(s.substr(1));
        return Quote(s);
    }
    if (v.IsNumber())
        return Number(v.GetDouble());
    if (!v.IsArray())
        return v.IsNull() ? "null" : v.IsTrue() ? "true" : "false";
    std::vector<std::string> items;
    const std::string kind = v.Size() && v[0].IsString() ? v[0].GetString() : "";
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        if ((kind == "number" || kind == "percentage" || kind == "dimension") && i == 3)
            continue;
        if (kind == "hash" && i == 2)
            continue;
        if (IsEndNote(v[i]))
            continue;
        if (dropBlanks && v[i].IsString() && std::string_view(v[i].GetString()) == " ")
            continue;
        items.push_back(Canon(v[i], dropBlanks));
    }
    return "[" + Join(items) + "]";
}

// Builds the component-value tree of a token list in the same canonical text.
class TTreeText {
public:
    explicit TTreeText(std::span<const TCSSToken> tokens)
        : T(tokens)
    {
    }

    // The top-level values, each with the index of its first token.
    std::vector<std::pair<std::string, size_t>> TopLevel()
    {
        std::vector<std::pair<std::string, size_t>> out;
        while (SkipComments()) {
            const size_t first = FIndex;
            out.emplace_back(Item(), first);
        }
        return out;
    }

private:
    bool SkipComments()
    {
        while (FIndex < T.size() && T[FIndex].CType == ctComment)
            ++FIndex;
        return FIndex < T.size();
    }

    static bool IsCloser(const TCSSToken& t)
    {
        return t.CType == ctClosePar || t.CType == ctCloseBr || t.CType == ctBlockEnd;
    }

    // Values up to `closer` (consumed) or the end.
    std::string Children(TCSSTokenType closer)
    {
        std::vector<std::string> items;
        while (SkipComments()) {
            if (T[FIndex].CType == closer) {
                ++FIndex;
                break;
            }
            items.push_back(Item());
        }
        return items.empty() ? "" : "," + Join(items);
    }

    std::string Item()
    {
        const TCSSToken& t = T[FIndex++];
        const std::string name = plat::StringToUTF8(t.Name);
        auto pair
            = [&](const char* kind, std::string_view text) { return "[" + Quote(kind) + "," + Quote(text) + "]"; };
        auto number = [&](const char* kind, std::string_view repr) {
            return "[" + Quote(kind) + "," + Quote(repr) + "," + Number(t.AsFloat());
        };
        switch (t.CType) {
        case ctSpace:
            // An empty identifier after "#" or "@" is a blank token too; it
            // has no counterpart in the vectors.
            return t.Name.empty() || t.Name[0] > u' ' ? pair("empty-identifier", name) : Quote(" ");
        case ctIdent: return pair("ident", name);
        case ctAtKeyword: return pair("at-keyword", std::string_view(name).substr(1));
        case ctHash: return pair("hash", name);
        case ctString: return pair("string", name);
        case ctURI: return pair("url", name);
        case ctNumber: return number("number", name) + "]";
        case ctPercentage: return number("percentage", std::string_view(name).substr(0, name.size() - 1)) + "]";
        case ctDimension: {
            size_t n = name.size();
            while (n > 0 && std::isalpha(static_cast<unsigned char>(name[n - 1])))
                --n;
            return number("dimension", std::string_view(name).substr(0, n)) + "," + Quote(name.substr(n)) + "]";
        }
        case ctFunction:
            ++FIndex; // the "(" that always follows
            return "[" + Quote("function") + "," + Quote(name) + Children(ctClosePar) + "]";
        case ctOpenPar: return "[" + Quote("()") + Children(ctClosePar) + "]";
        case ctOpenBr: return "[" + Quote("[]") + Children(ctCloseBr) + "]";
        case ctBlockStart: return "[" + Quote("{}") + Children(ctBlockEnd) + "]";
        default: return IsCloser(t) ? pair("error", name) : Quote(name);
        }
    }

    const std::span<const TCSSToken> T;
    size_t FIndex = 0;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The text of a vector file (".../css-parsing-tests/<name>"), empty when
// the vectors are not installed.
inline std::string VectorFile(const char* name)
{
#ifdef QZ_CSS_PARSING_TESTS
    return ReadFile(std::string(QZ_CSS_PARSING_TESTS) + "/" + name);
#else
    (void)name;
    return {};
#endif
}

inline constexpr const char* kVectorsMissing
    = "the CSS parsing test vectors are not installed (python-tinycss2-common, scripts/install-deps.sh)";

} // namespace qz::test::vectors
