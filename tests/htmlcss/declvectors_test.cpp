// Declaration lists against the public CSS parsing test vectors (the
// declaration-list and one-declaration files), read from their installed
// place. Each text is read as the contents of a style attribute; the
// declarations are compared by name, value (blanks and comments left out, as
// the parser keeps none) and importance, at-rules and errors by being absent.
// Where the parser reads declarations differently on purpose, the case is
// listed below with the reason; every other case must agree, and every
// listed difference must still be met.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <rapidjson/document.h>

#include "htmlcss/parse/cssparser.h"
#include "vectors.h"

using namespace qz;
using namespace qz::test::vectors;

namespace {

const char* const kEmptyValue = "a declaration without value tokens is no declaration";
const char* const kBang = "the \"!\" is never kept in a value; \"!important\" counts wherever it stands, and only when "
                          "\"important\" follows the \"!\" at once";
const char* const kWholeText = "the text is a declaration list: a \";\" ends the declaration";
const char* const kAtKeyword = "an at-keyword in a value abandons the declaration";

struct TDifference {
    std::string_view Text; // UTF-8, the whole case
    const char* Reason;
};

// clang-format off
const TDifference kDifferences[] = {
    { "z:x!;a:b", kBang },
    { "foo:", kEmptyValue },
    { "foo :", kEmptyValue },
    { "\n/**/ foo: ", kEmptyValue },
    { " /**/ foo /**/ :", kEmptyValue },
    { "foo:;", kWholeText },
    { "foo:;bar:;", kWholeText },
    { "foo: 9000  ! /**/\t IMPORTant /**/\f", kBang },
    { "foo: 9000  /* Dotted capital I */!\xC4\xB0mportant", kBang },
    { "foo: 9000  !important!", kBang },
    { "foo: 9000 @bar{ !important", kAtKeyword },
};
// clang-format on

// "name=value!" for each declaration of an expected result.
std::string Expected(const rapidjson::Value& result)
{
    std::string s;
    auto add = [&](const rapidjson::Value& d) {
        if (!d.IsArray() || d.Size() != 4 || std::string_view(d[0].GetString()) != "declaration")
            return;
        std::string value;
        for (const auto& item : d[2].GetArray())
            if (!(item.IsString() && std::string_view(item.GetString()) == " "))
                value += (value.empty() ? "" : ",") + Canon(item, true);
        s += (s.empty() ? "" : "; ") + std::string(d[1].GetString()) + "=" + value + (d[3].GetBool() ? "!" : "");
    };
    if (result.IsArray() && result.Size() > 0 && result[0].IsString())
        add(result); // one declaration, or an error
    else
        for (const auto& d : result.GetArray())
            add(d);
    return s;
}

std::string Ours(const plat::String& text)
{
    TCSSParser parser(text, true);
    parser.Section = std::make_unique<TCSSSection>(true);
    parser.ReadDeclarationBlock();
    std::string s;
    for (const TCSSValue& v : parser.Section->Values) {
        std::string value;
        for (const auto& item : TTreeText(v.Tokens).TopLevel())
            value += (value.empty() ? "" : ",") + item.first;
        s += (s.empty() ? "" : "; ") + plat::StringToUTF8(v.NameText()) + "=" + value + (v.Important ? "!" : "");
    }
    return s;
}

TEST(CSSParser, AgreesWithTheDeclarationVectors)
{
    std::map<const TDifference*, bool> met;
    int agreeing = 0;
    for (const char* file : { "declaration_list.json", "one_declaration.json" }) {
        const std::string json = VectorFile(file);
        if (json.empty())
            GTEST_SKIP() << kVectorsMissing;
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        ASSERT_FALSE(doc.HasParseError()) << file;
        ASSERT_TRUE(doc.IsArray());
        for (rapidjson::SizeType c = 0; c + 1 < doc.Size(); c += 2) {
            const std::string text(doc[c].GetString(), doc[c].GetStringLength());
            const std::string expected = Expected(doc[c + 1]), ours = Ours(plat::UTF8ToString(text));
            const TDifference* d = nullptr;
            for (const TDifference& k : kDifferences)
                if (k.Text == text)
                    d = &k;
            if (d) {
                met[d] = true;
                EXPECT_NE(expected, ours) << "listed as different but agrees: " << Quote(text);
                continue;
            }
            EXPECT_EQ(ours, expected) << Quote(text);
            agreeing += ours == expected;
        }
    }
    for (const TDifference& d : kDifferences)
        EXPECT_TRUE(met.count(&d)) << "listed difference not met: " << Quote(d.Text);
    EXPECT_GT(agreeing, 0);
}

} // namespace
