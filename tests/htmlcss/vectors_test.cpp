// The tokenizer against the public CSS parsing test vectors (the component
// value lists), read from their installed place. The vectors give trees of
// component values; the tokens are built into the same trees (blocks and
// functions closed by their bracket or by the end of the text, stray closing
// brackets as errors, comments dropped) and compared piece by piece, the
// pieces being the runs between top-level blanks. Where this engine reads CSS
// differently on purpose, the piece is listed below with the reason; every
// other piece must agree, and every listed difference must still be met.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tokens.h"
#include "vectors.h"

using namespace qz;
using namespace std::string_view_literals;
using namespace qz::test::vectors;

namespace {

// Where this engine reads CSS differently on purpose.
const char* const kLeadingBlanks = "leading blanks are skipped when the tokenizer is made";
const char* const kNulEnds = "a U+0000 ends the text";
const char* const kEscapes = "escapes: U+0000 and values above U+10FFFF stay (cut to 16 bits) instead of becoming "
                             "U+FFFD, only a space after hexadecimal digits is consumed, a backslash before a line end "
                             "continues the text and one at the end of the text is dropped";
const char* const kOpenString = "an unterminated string ends at the line end, which it consumes, and stays a string";
// So "url('a' b)" is a url token with the address a, its b skipped, where the standard makes it a
// bad url.
const char* const kUrl = "url(...) is always one url token: a quoted address is a plain string without escapes and "
                         "the rest up to \")\" is skipped; an unquoted one is taken as written up to \")\"; blanks and "
                         "control characters after \"(\" are skipped";
const char* const kUnicodeRange = "no unicode-range tokens: \"U+1F\" is an identifier, a delimiter and a number";
const char* const kCdoCdc = "no CDO and CDC tokens: \"<!--\" gives two delimiters and an identifier";
// Listed by prefix, so each piece that starts with "+" has to differ; one that agreed would be
// reported.
const char* const kPlus = "\"+\" is always a delimiter, never the sign of a number";
const char* const kLatin1 = "characters U+0080 to U+00FF are delimiters, not identifier characters";
const char* const kNoUnit = "a number followed by letters that name no unit is an identifier of the number and the "
                            "hexadecimal digits after it; an escape after the number starts an identifier";
// In the listed piece "12\%" the character in between is the backslash.
const char* const kPercent = "\"%\" one character after a number still makes a percentage (\"50 %\")";
const char* const kDot = "a \".\" right after the digits belongs to the number";
const char* const kMinus = "\"-\" alone is an identifier";
const char* const kAtDigit = "after \"@\" an identifier may start with a digit";
// TTreeText writes this token as "empty-identifier" and not as a blank, so it does not split a
// piece in two.
const char* const kEmptyName = "\"@\" or \"#\" without an identifier gives an empty blank token";

// An entry excuses a whole case or a single piece. Its address in kDifferences is its identity
// when the test records which entries were met.
struct TDifference {
    enum { Case, Piece, PiecePrefix } Kind; // a case by the start of its text, a piece exactly or by its start
    // A view with a length, so that an entry can contain U+0000. The entry that does needs the sv
    // suffix: as a plain literal it would end at "url(" and, being a prefix, match other cases as
    // well.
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
    // The first hit wins, so an entry hidden behind an earlier one that matches the same texts
    // would count as not met.
    for (const TDifference& d : kDifferences) {
        const std::string_view t = d.Text;
        const bool hit = wholeCase ? d.Kind == TDifference::Case && text.starts_with(t)
                                   : (d.Kind == TDifference::Piece && text == t)
                || (d.Kind == TDifference::PiecePrefix && text.starts_with(t));
        if (hit)
            return &d;
    }
    // Null means that no difference is allowed here.
    return nullptr;
}

TEST(CSSTokenizer, AgreesWithTheComponentValueVectors)
{
    const std::string json = VectorFile("component_value_list.json");
    // The text is also empty when the file cannot be read, so that skips the test as well instead
    // of failing it.
    if (json.empty())
        GTEST_SKIP() << kVectorsMissing;
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.IsArray());

    // Keyed by the entry's address. A difference that is not listed adds a null key, which the
    // last loop never asks for.
    std::map<const TDifference*, bool> met;
    int agreeing = 0;
    // The array alternates between a CSS text and its expected values; the bound keeps a last text
    // without values from being used.
    for (rapidjson::SizeType c = 0; c + 1 < doc.Size(); c += 2) {
        // The length is passed along because a text may contain U+0000, where a plain C string
        // would end.
        const plat::String text = plat::UTF8ToString(std::string_view(doc[c].GetString(), doc[c].GetStringLength()));
        const std::string caseText = plat::StringToUTF8(text);
        const auto tokens = test::Tokenize(text);
        const auto ours = TTreeText(tokens).TopLevel();

        // Split both at top-level blanks.
        std::vector<std::vector<std::string>> expectedPieces(1), ourPieces(1);
        // The source text of each piece, kept in step with ourPieces. All three lists start with
        // one empty piece so that back() is valid from the start.
        std::vector<std::string> sources(1);
        const std::string blank = Quote(" ");
        // Blanks inside blocks and functions remain part of their item; only those at the top
        // level split.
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
        // Runs one step past the last value to close the final piece, which has no blank after it.
        for (size_t i = 0; i <= ours.size(); ++i) {
            const size_t end = i < ours.size() ? ours[i].second : tokens.size();
            if (i == ours.size() || ours[i].first == blank) {
                // A blank at the very start, or nothing after the last one, leaves a piece without
                // tokens, whose source stays empty.
                if (end > pieceStart) {
                    const TCSSToken& first = tokens[pieceStart];
                    const TCSSToken& last = tokens[end - 1];
                    sources.back() = plat::StringToUTF8(
                        text.substr(size_t(first.StartPos - 1), size_t(last.EndPos - first.StartPos + 1)));
                }
                if (i < ours.size()) {
                    ourPieces.emplace_back();
                    sources.emplace_back();
                    // A blank is a single token, so the next piece starts right after it.
                    pieceStart = ours[i].second + 1;
                }
            } else
                ourPieces.back().push_back(ours[i].first);
        }

        // A listed case is excused as a whole and its pieces are not looked at, but it still has
        // to differ somewhere.
        if (const TDifference* d = FindDifference(caseText, true)) {
            met[d] = true;
            EXPECT_NE(expectedPieces, ourPieces) << "listed as different but agrees: " << Quote(caseText);
            continue;
        }
        // Pieces are paired by index, so with unequal counts the loop below would compare
        // unrelated ones or run past the shorter list.
        if (ourPieces.size() != expectedPieces.size()) {
            ADD_FAILURE() << "the pieces do not line up in " << Quote(caseText);
            continue;
        }
        for (size_t p = 0; p < ourPieces.size(); ++p) {
            // Compared as joined text because the items may be cut differently: Canon gives "~="
            // as one item holding both characters, the tokens give two items, and joined they read
            // the same.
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
    // By reference, since a copy would have another address and never be found in the map.
    for (const TDifference& d : kDifferences)
        EXPECT_TRUE(met.count(&d)) << "listed difference not met: " << Quote(d.Text);
    // Fails a run in which no piece was compared and found equal.
    EXPECT_GT(agreeing, 0);
}

} // namespace
