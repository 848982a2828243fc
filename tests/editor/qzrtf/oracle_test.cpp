// Our reading of real RTF files (written by LibreOffice from the sources in
// tests/data/rtf/sources) against unrtf's, recorded by
// scripts/oracle/record_rtf.py: the same text in the same order, and the
// same paragraphs, table cells and bold and italic words where both keep
// them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "htmlpars/tree/htmlnode.h"
#include "platform/core/streams.h"
#include "platform/text/ustring.h"
#include "qz_test_data.h"
#include "qzimage/imageunit.h"
#include "qzrtf/qzrtf.h"

namespace qz {
namespace {

using Features = std::map<std::string, std::vector<std::string>>;

// The fixtures are one object of string arrays (and strings), as the
// recorder writes them.
Features ReadFixture(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty map,
    // and the at() calls in the tests then throw.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string s = ss.str();
    Features r;
    size_t i = 0;
    auto str = [&]() {
        std::string out;
        ++i; // the opening quote
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\' && i + 1 < s.size()) {
                ++i;
                if (s[i] == 'n')
                    out += '\n';
                else if (s[i] == 'u') {
                    const unsigned cp = unsigned(std::stoul(s.substr(i + 1, 4), nullptr, 16));
                    out += plat::StringToUTF8(std::u16string(1, char16_t(cp)));
                    // Moves to the last of the four hex digits; the common step at the end of the
                    // loop goes past it.
                    i += 4;
                } else
                    out += s[i];
            } else
                out += s[i];
            ++i;
        }
        ++i;
        return out;
    };
    std::string key;
    bool inArray = false;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            std::string v = str();
            if (inArray)
                r[key].push_back(v);
            else {
                while (i < s.size() && (s[i] == ' ' || s[i] == ':'))
                    ++i;
                key = v;
                // A plain string is stored as a list with one entry, so callers read both forms
                // alike. For an array, i now stands on the bracket, which the next round handles.
                if (i < s.size() && s[i] == '"')
                    r[key].push_back(str());
            }
            // i is already past the string. Stepping once more would skip the character after it,
            // and a missed closing bracket would leave inArray set and turn the next key into a
            // value.
            continue;
        }
        if (c == '[') {
            inArray = true;
            // Creates the entry even for an empty array, so that at() finds it later.
            r[key];
        } else if (c == ']')
            inArray = false;
        ++i;
    }
    return r;
}

std::vector<std::string> Words(const std::u16string& text)
{
    std::vector<std::string> r;
    std::u16string w;
    for (char16_t c : text) {
        // The no-break space separates words too, because the converter writes runs of blanks with
        // it. Runs of separators give no empty words.
        if (c <= u' ' || c == 0xA0) {
            if (!w.empty())
                r.push_back(plat::StringToUTF8(w));
            w.clear();
        } else
            w.push_back(c);
    }
    if (!w.empty())
        r.push_back(plat::StringToUTF8(w));
    return r;
}

std::string Join(const std::vector<std::string>& w)
{
    std::string r;
    for (const std::string& s : w)
        r += (r.empty() ? "" : " ") + s;
    return r;
}

bool HasStyle(const TQzNode* n, const TQzNode* stop, std::u16string_view decl, std::u16string_view tag1,
    std::u16string_view tag2)
{
    // Looks at n and its ancestors up to, but not including, stop. The declaration is searched as
    // plain text, so it has to be spelled as the converter writes it, without a blank after the
    // colon.
    for (; n && n != stop; n = n->Parent())
        if (n->Tag() == tag1 || n->Tag() == tag2 || n->GetAttribute(u"style").find(decl) != std::u16string::npos)
            return true;
    return false;
}

// The same features from our HTML.
Features OurFeatures(const std::u16string& html)
{
    THtmlNode doc;
    doc.Parse(html);
    Features r;
    // Indexing creates all five lists. The tests read them with at(), which would throw for a
    // feature the document does not have.
    r["words"], r["paragraphs"], r["bold"], r["italic"], r["cells"];
    const TQzNode* body = doc.FindNodebyAttr(u"div", u"class", u"part docbody");
    if (!body)
        return r;
    // The walk also goes into what it has already handled. Text in a table cell is therefore
    // counted in its paragraph and again in the cell, and its text nodes are still reached for
    // bold and italic.
    for (const TQzNode* n = body->NextNode(); n && n->HasAsParent(body); n = n->NextNode()) {
        const std::u16string& tag = n->Tag();
        if (tag == u"p" || tag == u"li") {
            // The block's own text, not that of a list nested in an item.
            std::u16string text;
            for (const TQzNode* t = n->NextNode(); t && t->HasAsParent(n); t = t->NextNode()) {
                // Items of the nested list are met by the outer walk as blocks of their own;
                // without the break their words would be counted twice.
                if (t->Tag() == u"ul" || t->Tag() == u"ol")
                    break;
                if (t->Tag().empty())
                    text += t->Content();
            }
            const std::vector<std::string> w = Words(text);
            if (!w.empty())
                r["paragraphs"].push_back(Join(w));
            // Words run across the pieces of a paragraph.
            r["words"].insert(r["words"].end(), w.begin(), w.end());
        } else if (tag == u"td") {
            const std::vector<std::string> w = Words(const_cast<TQzNode*>(n)->TextContent());
            if (!w.empty())
                r["cells"].push_back(Join(w));
        } else if (tag.empty()) {
            const std::vector<std::string> w = Words(n->Content());
            if (HasStyle(n, body, u"font-weight:bold", u"b", u"strong"))
                r["bold"].insert(r["bold"].end(), w.begin(), w.end());
            if (HasStyle(n, body, u"font-style:italic", u"i", u"em"))
                r["italic"].insert(r["italic"].end(), w.begin(), w.end());
        }
    }
    return r;
}

std::vector<std::string> Cases()
{
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(std::string(QZ_TEST_DATA) + "/rtf/cases"))
        if (e.path().extension() == ".rtf")
            r.push_back(e.path().stem().string());
    // A directory iterator promises no order, so sorting makes each run report alike.
    std::sort(r.begin(), r.end());
    return r;
}

TEST(RTFOracle, SameTextAndStructureAsUnrtf)
{
    const std::vector<std::string> cases = Cases();
    // Keeps the test from passing without comparing anything when the directory holds too few
    // cases.
    ASSERT_GE(cases.size(), 6u);
    for (const std::string& name : cases) {
        const std::string base = std::string(QZ_TEST_DATA) + "/rtf/cases/" + name;
        const Features theirs = ReadFixture(base + ".json");
        const Features ours = OurFeatures(RTFFileToHTML(plat::UTF8ToString(base + ".rtf")));
        for (const char* feature : { "words", "paragraphs", "bold", "italic", "cells" })
            EXPECT_EQ(ours.at(feature), theirs.at(feature)) << name << ": " << feature;
    }
}

// Where we differ from unrtf on purpose.
TEST(RTFOracle, DeliberateDifferences)
{
    const std::string base = std::string(QZ_TEST_DATA) + "/rtf/cases/lists";
    const Features theirs = ReadFixture(base + ".json");
    const std::u16string html = RTFFileToHTML(plat::UTF8ToString(base + ".rtf"));
    // unrtf writes list markers as text; we write lists, whose markers the
    // reader's style draws.
    ASSERT_FALSE(theirs.at("markers").empty());
    const Features ours = OurFeatures(html);
    // The blank after the marker matters: with the marker "1." a paragraph beginning "1.5" is no
    // match.
    for (const std::string& p : ours.at("paragraphs"))
        for (const std::string& m : theirs.at("markers"))
            EXPECT_FALSE(p.starts_with(m + " ")) << p;
    EXPECT_NE(html.find(u"<ul "), std::u16string::npos);
    EXPECT_NE(html.find(u"<li "), std::u16string::npos);

    // unrtf leaves merged cells as separate ones (or drops them); we keep
    // the spans LibreOffice's source table had.
    const std::u16string table
        = RTFFileToHTML(plat::UTF8ToString(std::string(QZ_TEST_DATA) + "/rtf/cases/table.rtf"));
    EXPECT_NE(table.find(u"<td colspan=\"2\""), std::u16string::npos);
    EXPECT_NE(table.find(u"<td rowspan=\"2\""), std::u16string::npos);
}

// WordPad's documents (tests/data/rtf/wordpad): old-style numbered
// paragraphs keep the markers WordPad shows, as unrtf reads them; pictures
// of every kind land as images of the sizes LibreOffice gives them.
TEST(RTFOracle, WordPadListsKeepTheirMarkers)
{
    const std::string base = std::string(QZ_TEST_DATA) + "/rtf/wordpad/lists";
    const Features theirs = ReadFixture(base + ".json");
    const Features ours = OurFeatures(RTFFileToHTML(plat::UTF8ToString(base + ".rtf")));
    std::vector<std::string> markers, paragraphs;
    // Takes a bullet, a number, one letter or a Roman numeral, the last three followed by a dot or
    // a bracket, then a blank. "iv) Text" gives the marker "iv)" and the paragraph "Text"; a
    // paragraph without a marker is kept whole.
    const std::regex marker("^(\xE2\x80\xA2|[0-9]+[.)]|[a-zA-Z][.)]|[ivxIVX]+[.)]) (.*)$");
    for (const std::string& p : ours.at("paragraphs")) {
        std::smatch m;
        if (std::regex_match(p, m, marker)) {
            markers.push_back(m[1]);
            paragraphs.push_back(m[2]);
        } else
            paragraphs.push_back(p);
    }
    // Checks the fixture itself first, so that two empty lists cannot count as agreement.
    ASSERT_EQ(theirs.at("markers").size(), 12u);
    EXPECT_EQ(markers, theirs.at("markers"));
    EXPECT_EQ(paragraphs, theirs.at("paragraphs"));
}

TEST(RTFOracle, WordPadPicturesBecomeImages)
{
    // The image code has to be running before the file is converted, since its pictures are turned
    // into images on the way.
    QzImageEnsureStarted();
    const std::string base = std::string(QZ_TEST_DATA) + "/rtf/wordpad/pictures";
    const Features theirs = ReadFixture(base + ".json");
    const std::u16string html = RTFFileToHTML(plat::UTF8ToString(base + ".rtf"));
    THtmlNode doc;
    doc.Parse(html);
    std::vector<std::string> sizes, types;
    for (const TQzNode* n = doc.NextNode(); n; n = n->NextNode())
        if (n->Tag() == u"img") {
            // Written as width, x and height in one string, such as 20x10, the form the fixture is
            // compared in.
            sizes.push_back(plat::StringToUTF8(n->GetAttribute(u"width") + u"x" + n->GetAttribute(u"height")));
            const std::u16string src = n->GetAttribute(u"src");
            // Cuts the data URL at its first semicolon, leaving the scheme and type; a source
            // without one is kept whole and would show up in the comparison.
            types.push_back(plat::StringToUTF8(src.substr(0, src.find(u';'))));
        }
    EXPECT_EQ(sizes, theirs.at("images"));
    const std::vector<std::string> want
        = { "data:image/svg+xml", "data:image/svg+xml", "data:image/png", "data:image/png" };
    EXPECT_EQ(types, want);
    EXPECT_EQ(OurFeatures(html).at("paragraphs"), theirs.at("paragraphs"));
}

} // namespace
} // namespace qz
