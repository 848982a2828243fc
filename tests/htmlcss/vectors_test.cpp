// The tokenizer against the public CSS parsing test vectors (the component
// value lists), read from their installed place. The vectors give trees of
// component values; the tokens are built into the same trees (blocks and
// functions closed by their bracket or by the end of the text, stray closing
// brackets as errors, comments dropped) and compared piece by piece, the
// pieces being the runs between top-level blanks. Where this engine reads CSS
// differently on purpose, the piece is listed below with the reason; every
// other piece must agree, and every listed difference must still be met.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tokens.h"

using namespace qz;
using namespace std::string_view_literals;

namespace {

std::string Quote(std::string_view s)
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
std::string Number(double v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, float(v));
    return std::string(buf, r.ptr);
}

bool IsEndNote(const rapidjson::Value& v)
{
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsString() || !v[1].IsString())
        return false;
    const std::string_view kind(v[0].GetString()), what(v[1].GetString());
    return kind == "error" && (what == "eof-in-string" || what == "eof-in-url");
}

std::string Join(const std::vector<std::string>& items)
{
    std::string s;
    for (const std::string& i : items)
        s += (s.empty() ? "" : ",") + i;
    return s;
}

// The canonical text of an expected value. The vectors' integer/number and
// id/unrestricted marks have no counterpart in the tokens and are left out,
// and so are the notes on text that ends inside a string or url (the token
// before them is complete). The match operators ("~=", "|=", "^=", "$=",
// "*=") and "||" are one delimiter per character, as in the current CSS
// syntax, which has dropped them as tokens.
std::string Canon(const rapidjson::Value& v)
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
        items.push_back(Canon(v[i]));
    }
    return "[" + Join(items) + "]";
}

// Builds the component-value tree of a token list in the same canonical text.
class TTreeText {
public:
    explicit TTreeText(const std::vector<TCSSToken>& tokens)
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

    const std::vector<TCSSToken>& T;
    size_t FIndex = 0;
};

// Where this engine reads CSS differently on purpose.
const char* const kLeadingBlanks = "leading blanks are skipped when the tokenizer is made";
const char* const kNulEnds = "a U+0000 ends the text";
const char* const kEscapes = "escapes: U+0000 and values above U+10FFFF stay (cut to 16 bits) instead of becoming "
                             "U+FFFD, only a space after hexadecimal digits is consumed, a backslash before a line end "
                             "continues the text and one at the end of the text is dropped";
const char* const kOpenString = "an unterminated string ends at the line end, which it consumes, and stays a string";
const char* const kUrl = "url(...) is always one url token: a quoted address is a plain string without escapes and "
                         "the rest up to \")\" is skipped; an unquoted one is taken as written up to \")\"; blanks and "
                         "control characters after \"(\" are skipped";
const char* const kUnicodeRange = "no unicode-range tokens: \"U+1F\" is an identifier, a delimiter and a number";
const char* const kCdoCdc = "no CDO and CDC tokens: \"<!--\" gives two delimiters and an identifier";
const char* const kPlus = "\"+\" is always a delimiter, never the sign of a number";
const char* const kLatin1 = "characters U+0080 to U+00FF are delimiters, not identifier characters";
const char* const kNoUnit = "a number followed by letters that name no unit is an identifier of the number and the "
                            "hexadecimal digits after it; an escape after the number starts an identifier";
const char* const kPercent = "\"%\" one character after a number still makes a percentage (\"50 %\")";
const char* const kDot = "a \".\" right after the digits belongs to the number";
const char* const kMinus = "\"-\" alone is an identifier";
const char* const kAtDigit = "after \"@\" an identifier may start with a digit";
const char* const kEmptyName = "\"@\" or \"#\" without an identifier gives an empty blank token";

struct TDifference {
    enum { Case, Piece, PiecePrefix } Kind; // a case by the start of its text, a piece exactly or by its start
    std::string_view Text; // UTF-8
    const char* Reason;
};

// clang-format off
const TDifference kDifferences[] = {
    { TDifference::Case, "  \t\t\r\n\nRed ", kLeadingBlanks },
    { TDifference::Case, "\\- red0 -red --red", kNulEnds },
    { TDifference::Case, "12red0 12.0-red", kNulEnds },
    { TDifference::Case, "\\30red \\00030 red", kEscapes },
    { TDifference::Piece, "@\\30 media\\", kEscapes },
    { TDifference::Piece, "#\\.red\\", kEscapes },
    { TDifference::Case, "'' 'Lorem", kOpenString },
    { TDifference::Case, "\"\" \"Lorem", kOpenString },
    { TDifference::Case, "url( '') url(", kUrl },
    { TDifference::Case, "url(\"\") url(", kUrl },
    { TDifference::Case, "url(\"Lo\\rem", kUrl },
    { TDifference::Case, "url('a' b) url('c' d)", kUrl },
    { TDifference::Case, "url('a\nb) url('c\n", kUrl },
    { TDifference::Case, "url() url( \t)", kUrl },
    { TDifference::Case, "url(\x01) url(\x02)", kUrl },
    { TDifference::Case, "url(\0!#$%"sv, kUrl },
    { TDifference::Piece, "url(\t 'foo' ", kUrl },
    { TDifference::Case, "u+1 U+10 ", kUnicodeRange },
    { TDifference::Case, "u+? u+1? ", kUnicodeRange },
    { TDifference::Case, "u+?? U+1?? ", kUnicodeRange },
    { TDifference::Case, "u+??? U+1??? ", kUnicodeRange },
    { TDifference::Case, "u+???? U+1???? ", kUnicodeRange },
    { TDifference::Case, "u+????? U+1????? ", kUnicodeRange },
    { TDifference::Case, "u+?????? U+1??????", kUnicodeRange },
    { TDifference::Case, "u+1-2 U+100000-2", kUnicodeRange },
    { TDifference::Piece, "U+12", kUnicodeRange },
    { TDifference::Piece, "U+1?2", kUnicodeRange },
    { TDifference::Piece, "U+1?-50", kUnicodeRange },
    { TDifference::Piece, "red/* CDC */-->", kCdoCdc },
    { TDifference::Piece, "~=|=^=$=*=||<!------>", kCdoCdc },
    { TDifference::PiecePrefix, "+", kPlus },
    { TDifference::Piece, "rgb\xC3\xA2()", kLatin1 },
    { TDifference::Piece, "#r\xC3\xAA" "d", kLatin1 },
    { TDifference::Piece, "#\xC3\xAArd", kLatin1 },
    { TDifference::Piece, "\xC3\xBBrl(foo)", kLatin1 },
    { TDifference::Piece, "\xC3\xB9+12", kLatin1 },
    { TDifference::Piece, "\xC3\x9C+12", kLatin1 },
    { TDifference::Piece, "0rgba()", kNoUnit },
    { TDifference::Piece, "-0rgba()", kNoUnit },
    { TDifference::Piece, "3\\65-2", kNoUnit },
    { TDifference::Piece, "12\\%", kPercent },
    { TDifference::Piece, "3.", kDot },
    { TDifference::Piece, "-", kMinus },
    { TDifference::Piece, "@0media", kAtDigit },
    { TDifference::Piece, "@-0media", kAtDigit },
    { TDifference::Piece, "@.media", kEmptyName },
    { TDifference::Piece, "#.red", kEmptyName },
};
// clang-format on

const TDifference* FindDifference(const std::string& text, bool wholeCase)
{
    for (const TDifference& d : kDifferences) {
        const std::string_view t = d.Text;
        const bool hit = wholeCase ? d.Kind == TDifference::Case && text.starts_with(t)
                                   : (d.Kind == TDifference::Piece && text == t)
                || (d.Kind == TDifference::PiecePrefix && text.starts_with(t));
        if (hit)
            return &d;
    }
    return nullptr;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(CSSTokenizer, AgreesWithTheComponentValueVectors)
{
#ifndef QZ_CSS_PARSING_TESTS
    FAIL() << "the CSS parsing test vectors were not found when the build was configured; install "
              "python-tinycss2-common (scripts/install-deps.sh) and configure again";
#else
    const std::string json = ReadFile(std::string(QZ_CSS_PARSING_TESTS) + "/component_value_list.json");
    ASSERT_FALSE(json.empty());
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.IsArray());

    std::map<const TDifference*, bool> met;
    int agreeing = 0;
    for (rapidjson::SizeType c = 0; c + 1 < doc.Size(); c += 2) {
        const plat::String text = plat::UTF8ToString(std::string_view(doc[c].GetString(), doc[c].GetStringLength()));
        const std::string caseText = plat::StringToUTF8(text);
        const auto tokens = test::Tokenize(text);
        const auto ours = TTreeText(tokens).TopLevel();

        // Split both at top-level blanks.
        std::vector<std::vector<std::string>> expectedPieces(1), ourPieces(1);
        std::vector<std::string> sources(1);
        const std::string blank = Quote(" ");
        for (const auto& v : doc[c + 1].GetArray()) {
            if (IsEndNote(v))
                continue;
            const std::string item = Canon(v);
            if (item == blank)
                expectedPieces.emplace_back();
            else
                expectedPieces.back().push_back(item);
        }
        size_t pieceStart = 0;
        for (size_t i = 0; i <= ours.size(); ++i) {
            const size_t end = i < ours.size() ? ours[i].second : tokens.size();
            if (i == ours.size() || ours[i].first == blank) {
                if (end > pieceStart) {
                    const TCSSToken& first = tokens[pieceStart];
                    const TCSSToken& last = tokens[end - 1];
                    sources.back() = plat::StringToUTF8(
                        text.substr(size_t(first.StartPos - 1), size_t(last.EndPos - first.StartPos + 1)));
                }
                if (i < ours.size()) {
                    ourPieces.emplace_back();
                    sources.emplace_back();
                    pieceStart = ours[i].second + 1;
                }
            } else
                ourPieces.back().push_back(ours[i].first);
        }

        if (const TDifference* d = FindDifference(caseText, true)) {
            met[d] = true;
            EXPECT_NE(expectedPieces, ourPieces) << "listed as different but agrees: " << Quote(caseText);
            continue;
        }
        if (ourPieces.size() != expectedPieces.size()) {
            ADD_FAILURE() << "the pieces do not line up in " << Quote(caseText);
            continue;
        }
        for (size_t p = 0; p < ourPieces.size(); ++p) {
            const std::string e = Join(expectedPieces[p]), o = Join(ourPieces[p]);
            const TDifference* d = FindDifference(sources[p], false);
            if (e == o) {
                ++agreeing;
                EXPECT_TRUE(d == nullptr) << "listed as different but agrees: " << Quote(sources[p]);
                continue;
            }
            met[d] = true;
            EXPECT_TRUE(d != nullptr) << "piece " << Quote(sources[p]) << " of " << Quote(caseText) << "\n  expected "
                                      << e << "\n  tokens   " << o;
        }
    }
    for (const TDifference& d : kDifferences)
        EXPECT_TRUE(met.count(&d)) << "listed difference not met: " << Quote(d.Text);
    EXPECT_GT(agreeing, 0);
#endif
}

} // namespace
