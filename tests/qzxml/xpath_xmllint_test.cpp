// Our path queries on an XML document against xmllint's XPath on the same
// document, for paths that mean the same in both languages. Our positions
// count a node among all tagged children of its parent from 0, so step[n]
// is XPath's *[n+1][self::step]; comments and processing instructions are
// untagged in XML trees and are counted by neither. An element's first text
// is its own content rather than a text child, so text() finds the text of
// mixed content only after the first child.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qzxml/qzxml.h"
#include "xmllint.h"

namespace {

// xmllint prints each attribute match as ` id="…"`; the values, in order.
std::vector<std::string> IdValues(const std::string& out)
{
    std::vector<std::string> values;
    const std::string key = "id=\"";
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at)) {
        at += key.size();
        const size_t end = out.find('"', at);
        if (end == std::string::npos)
            break;
        values.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return values;
}

using qz::TQzNode;
using qz::TQzXMLNode;

constexpr const char* kDocument = R"(<lib id="lib">
  <shelf id="s1" kind="a">
    <book id="b1" year="1999" lang="en"><title id="t1">Alpha</title><author id="u1">Ann</author></book>
    <book id="b2" year="2005"><title id="t2">Beta</title></book>
    <note id="n1"><em id="e1">text</em> here<em id="e2">more</em> and more</note>
  </shelf>
  <shelf id="s2" kind="b">
    <box id="x1"><!--c--><?p x?><book id="b3" year="2010" lang="de"><title id="t3">Gamma</title></book></box>
    <book id="b4" year="abc"><title id="t4">Alpha</title></book>
  </shelf>
</lib>)";

// The ids of the nodes (text nodes by their text), each node once, in list
// order.
std::vector<std::string> Ours(const qz::IQzNodeList& list)
{
    std::vector<std::string> out;
    std::vector<const TQzNode*> seen;
    for (const TQzNode* n : list) {
        if (std::find(seen.begin(), seen.end(), n) != seen.end())
            continue;
        seen.push_back(n);
        out.push_back(plat::StringToUTF8(n->Tag().empty() ? n->Content() : n->GetAttribute(u"id")));
    }
    return out;
}

std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(XPathAgainstXmllint, NodeSetsMatch)
{
    xmltest::TXmllint lint;
    if (!lint.Available())
        GTEST_SKIP() << "xmllint is not installed";
    TQzXMLNode doc(plat::U(kDocument));
    const struct {
        const char* ours;
        const char* xpath;
    } cases[] = {
        { "shelf", "/lib/shelf" },
        { "shelf/book", "/lib/shelf/book" },
        { "shelf/*", "/lib/shelf/*" },
        { "//book", "//book" },
        { ".//title", "/lib//title" },
        { "shelf//title", "/lib/shelf//title" },
        { "shelf/book[@lang]", "/lib/shelf/book[@lang]" },
        { "shelf/book/@lang", "/lib/shelf/book[@lang]" },
        { "shelf/book[@lang='en']", "/lib/shelf/book[@lang='en']" },
        { "shelf/book[@year>2000]", "/lib/shelf/book[@year>2000]" },
        { "shelf/book[@year>=1999 and @year<2006]", "/lib/shelf/book[@year>=1999 and @year<2006]" },
        { "shelf/book[@lang='en' or @year='abc']", "/lib/shelf/book[@lang='en' or @year='abc']" },
        { "shelf/book[not @lang]", "/lib/shelf/book[not(@lang)]" },
        { "shelf/book[title='Alpha']", "/lib/shelf/book[title='Alpha']" },
        { "shelf/book[author]", "/lib/shelf/book[author]" },
        { "shelf[@kind='b']/book", "/lib/shelf[@kind='b']/book" },
        { "shelf/book/title/..", "/lib/shelf/book/title/.." },
        { "shelf/book/..", "/lib/shelf/book/.." },
        { "//book[title='Alpha']/title", "//book[title='Alpha']/title" },
        { "shelf/note/text()", "/lib/shelf/note/text()" },
        { "shelf/nothing", "/lib/shelf/nothing" },
        { "shelf/book[0]", "/lib/shelf/*[1][self::book]" },
        { "shelf/book[1]", "/lib/shelf/*[2][self::book]" },
        { "shelf/*[2]", "/lib/shelf/*[3]" },
        { "shelf[1]/book", "/lib/*[2][self::shelf]/book" },
        { "//book[0]", "//*[1][self::book]" },
        { "//book[last()]", "//*[last()][self::book]" },
        { "shelf/*[last()]", "/lib/shelf/*[last()]" },
        // Text nodes between the em elements are not counted.
        { "shelf/note/em[1]", "/lib/shelf/note/*[2][self::em]" },
        // Conditions are joined strictly left to right.
        { "shelf/book[@lang or @year='2005' and not @id='b1']",
            "/lib/shelf/book[(@lang or @year='2005') and not(@id='b1')]" },
        { "//title[text()='Alpha']", "//title[.='Alpha']" },
        { "//box//title", "//box//title" },
    };
    for (const auto& c : cases) {
        const std::string xpath = c.xpath;
        const bool text = xpath.ends_with("text()");
        int rc;
        const std::string out
            = lint.Run("--xpath " + xmltest::TXmllint::Quoted(text ? xpath : xpath + "/@id"), kDocument, rc);
        std::vector<std::string> theirs;
        if (text)
            theirs = Lines(out);
        else
            theirs = IdValues(out);
        EXPECT_EQ(Ours(*doc.XPath(plat::U(c.ours))), theirs) << c.ours << " / " << c.xpath;
    }
}

TEST(XPathAgainstXmllint, ValuesOfSingleMatchesMatch)
{
    xmltest::TXmllint lint;
    if (!lint.Available())
        GTEST_SKIP() << "xmllint is not installed";
    TQzXMLNode doc(plat::U(kDocument));
    // A value is the text content of the match (the last one; XPath's
    // string() takes the first), so the paths select one node each.
    const struct {
        const char* ours;
        const char* xpath;
    } cases[] = {
        { "shelf/book[@id='b2']/title", "/lib/shelf/book[@id='b2']/title" },
        { "shelf/note", "/lib/shelf/note" },
        { "shelf[1]/@kind", "/lib/*[2][self::shelf]/@kind" },
        // The document node is the root element: absolute paths start below it.
        { "/shelf/box/book/@year", "/lib/shelf/box/book/@year" },
        { "shelf[0]/book[1]/title/..", "/lib/*[1][self::shelf]/*[2][self::book]/title/.." },
        { "//em[1]", "//*[2][self::em]" },
        { "shelf/nothing", "/lib/shelf/nothing" },
    };
    for (const auto& c : cases) {
        int rc;
        std::string out
            = lint.Run("--xpath " + xmltest::TXmllint::Quoted("string(" + std::string(c.xpath) + ")"), kDocument, rc);
        if (out.ends_with('\n'))
            out.pop_back();
        EXPECT_EQ(plat::StringToUTF8(doc.XPathValue(plat::U(c.ours), nullptr)), out) << c.ours << " / " << c.xpath;
    }
}

} // namespace
