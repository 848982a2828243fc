// The built-in style sheets, page sizes and the readings of presentational
// attribute values.

#include <gtest/gtest.h>

#include <string>

#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlcss/parse/cssparser.h"
#include "sheets.h"

using namespace qz;
using qz::test::ById;
using qz::test::MakeTree;
using qz::test::Winner;

namespace {

// The orders of every selector of the sheet's rules, in rule order and
// from left to right within a rule.
std::vector<uint32_t> Orders(const TCSSStyleSheet& Sheet)
{
    std::vector<uint32_t> orders;
    for (int i = 0; i < Sheet.Sections().Count(); ++i) {
        const TCSSSelectors& s = Sheet.Sections()[i]->Selectors;
        for (int j = 0; j < s.Count(); ++j) {
            orders.push_back(s[j]->Order);
            EXPECT_EQ(s[j]->Weight, 0u) << plat::StringToUTF8(s[j]->AsString());
        }
    }
    return orders;
}

std::vector<uint32_t> Counting(uint32_t From, size_t Count)
{
    std::vector<uint32_t> v(Count);
    for (size_t i = 0; i < Count; ++i)
        v[i] = From + uint32_t(i);
    return v;
}

} // namespace

TEST(DefaultStyleSheet, EverySelectorInTextOrder)
{
    const TCSSStyleSheet& sheet = DefaultStyleSheet();
    EXPECT_EQ(&sheet, &DefaultStyleSheet());
    // 186 selectors in 85 rules; "col" and "colgroup" (orders 52 and 53)
    // ask for display values the engine does not know and are dropped with
    // their rules, keeping their places.
    TCSSParser parser(DefaultStyleSheetText(), true);
    size_t selectors = 0, rules = 0;
    while (parser.ReadRule()) {
        selectors += size_t(parser.Section->Selectors.Count());
        rules += parser.Section->Selectors.Count() == 0 ? 0 : 1;
    }
    EXPECT_EQ(selectors, 186u);
    EXPECT_EQ(rules, 85u);
    std::vector<uint32_t> expected = Counting(1, 186);
    expected.erase(expected.begin() + 51, expected.begin() + 53);
    EXPECT_EQ(Orders(sheet), expected);
    EXPECT_EQ(sheet.Sections()[10]->Selectors[0]->Order, 54u);
    EXPECT_EQ(sheet.Sections()[10]->Selectors[1]->AsString(), u"th");
    // The last rule keeps its selector and its escaped content.
    const TCSSSection* last = sheet.Sections().Last();
    EXPECT_EQ(last->Selectors[0]->AsString(), u"details:Checked summary:Before");
    EXPECT_EQ(last->ValuebyName(u"content").front().Name, u"\u25BE");
}

TEST(DefaultStyleSheet, QuirksSheetCountsFrom101)
{
    EXPECT_EQ(Orders(QuirksStyleSheet()), Counting(101, 6));
}

TEST(DefaultStyleSheet, CascadeWithTheBuiltInSheets)
{
    const auto tree = MakeTree("body", "table#t[tr[td[p#p:first-child]]] p#q ul[ul#u] h1#h");
    TCSSStyleSheet doc;
    doc.Parse(u"#t {padding-top: 9px} h1 {display: inline}");
    doc.Assign(QuirksStyleSheet());
    const auto wl = [&](plat::StringView Id) {
        auto list = std::make_unique<TCSSWeightList>();
        DefaultStyleSheet().GetElementSelectors(ById(*tree, Id), *list);
        doc.GetElementSelectors(ById(*tree, Id), *list);
        return list;
    };
    // The quirks rule (order 101) beats the default margin (a later
    // default rule would not: p's margin rule comes from order 62 up).
    EXPECT_EQ(Winner(*wl(u"p"), u"margin-top"), "0px");
    EXPECT_EQ(Winner(*wl(u"q"), u"margin-top"), "1em");
    EXPECT_EQ(Winner(*wl(u"u"), u"list-style-type"), "circle");
    EXPECT_EQ(Winner(*wl(u"u"), u"margin-top"), "0");
    // An important built-in declaration beats a normal author rule; any
    // author rule beats a normal built-in one.
    EXPECT_EQ(Winner(*wl(u"t"), u"padding-top"), "0");
    EXPECT_EQ(Winner(*wl(u"h"), u"display"), "inline");
    EXPECT_EQ(Winner(*wl(u"h"), u"font-weight"), "bold");
}

TEST(DefaultStyleSheet, PresentationalValues)
{
    const std::pair<const char16_t*, int> sizes[]
        = { { u"3", 16 }, { u"+1", 18 }, { u"7", 48 }, { u"8", 8 }, { u"0", 10 }, { u"x", 10 }, { u"12pt", 12 },
              { u"-1", 10 }, { u"", 10 }, { u"t", 10 }, { u"1", 10 }, { u"+2147483647", 2147483647 } };
    for (const auto& [text, px] : sizes)
        EXPECT_EQ(HTMLFontSizeToPixels(text), px) << plat::StringToUTF8(text);

    const std::pair<const char16_t*, THAlign> aligns[] = { { u"Center", thCenter }, { u"justify", thJustify },
        { u"RIGHT", thRight }, { u"xcenter", thXCenter }, { u"middle", thLeft }, { u"", thLeft } };
    for (const auto& [text, align] : aligns)
        EXPECT_EQ(HTMLAlignKind(text), align) << plat::StringToUTF8(text);

    EXPECT_EQ(PageSizes().size(), 13u);
    ASSERT_TRUE(FindPageSize(u"letter"));
    EXPECT_EQ(FindPageSize(u"letter")->Height, 279);
    EXPECT_EQ(FindPageSize(u"a4"), nullptr);
}
