// Reading selector text: selector lists (as a query reads them, through the
// parser), compounds and what malformed text leaves.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "htmlcss/selector/cssselectorreader.h"
#include "selectors.h"
#include "tokens.h"

using namespace qz;

namespace {

// The selectors a query of `Text` reads, in their text form, joined by ", ".
std::string ReadList(plat::StringView Text)
{
    const TJQueryProcessor query(Text);
    const TCSSSelectors& list = query.Selectors();
    std::string out;
    for (int i = 0; i < list.Count(); ++i)
        out += (i ? ", " : "") + plat::StringToUTF8(list[i]->AsString());
    return out;
}

TEST(SelectorReader, ListsAndMalformedText)
{
    const struct {
        const char16_t* Text;
        const char* Selectors;
    } cases[] = {
        { u"a, b > c", "a, b>c" },
        { u"#menu a,div.note>p", "#menu a, div.note>p" },
        { u"a,,b", "a, b" },
        { u"p /* note */ > a", "p>a" }, // blanks around a comment are one
        { u"p /**/ /**/ a", "p a" },
        { u"", "" },
        { u"   ", "" },
        { u"> p", "p" }, // a delimiter before the first selector is passed over
        { u"p { color: red }", "p" },
        { u"p{", "p" },
        { u"P:First-Child", "p:FirstChild" },
        { u"div:not( p )", "div:not(p)" },
        { u":not(:not(p))", ":not(:Unknown)" }, // no nesting: "not" names no pseudo-class
        { u":not(p.a#b[c]:hover)x", ":not(p#b.a[c]:Hover) x" },
        { u"a:nth-child(2) b", "a:NthChild b" },
        { u"@page:first", "@page:Unknown" },
        { u"@font-face", "@font-face" },
        { u"from, 50%", "from, 50%" },
        // Skipped as a block, up to the "}" of the query's rule: the
        // selectors before stay, unless the skip abandons a selector.
        { u"p, 'x', a", "p" },
        { u"p, @foo b", "p" },
        { u"p;a", "" },
        { u"p, a;b", "" },
        { u"p, url(x) a", "p" },
        { u"p url(x)", "" },
        { u"@media print", "" },
        { u"@import 'x'; p", "p" },
        // An abandoned selector list ends at a "}"; reading goes on after it.
        { u"p, a} b", "b" },
        // A "}" between selectors closes an at-rule's block; reading goes on.
        { u"a, } b", "a, b" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Text));
        EXPECT_EQ(ReadList(c.Text), c.Selectors);
    }
}

TEST(SelectorReader, TextCutAnywhereStillReads)
{
    // Every prefix ends some part half-read: a bracket, a negation, an
    // argument, a string, a combinator.
    const plat::String text = u"ul>li.a#b[c='d e'][f]:not(:nth-child(2) .x):hover::before + p ~ *, q:foo(";
    for (size_t n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(plat::StringToUTF8(text.substr(0, n)));
        const TJQueryProcessor query(plat::StringView(text).substr(0, n));
        const TCSSSelectors& list = query.Selectors();
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_FALSE(list[i]->AsString().empty());
            // A string left open takes in the braces of the query's rule.
            EXPECT_LE(list[i]->EndPos, int32_t(n + 2));
        }
    }
    EXPECT_EQ(ReadList(text),
        "ul>li#b.a[c=d e\x01"
        "f]:Hover:Before:not(.x:NthChild)+p~*, q:Unknown");
}

TEST(SelectorReader, CompoundParts)
{
    auto s = test::MakeSelector(u"ul>LI.A.b#Main[type = 'submit'][x]::before:nth-child(odd)");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Combinator, ccChild);
    EXPECT_EQ(s->Tag.View(), u"li");
    EXPECT_EQ(s->ID.View(), u"Main"); // as written
    ASSERT_EQ(s->Classes.size(), 2u);
    EXPECT_EQ(s->Classes[0].s.View(), u"a");
    // Blanks kept, quotes dropped, conditions apart.
    EXPECT_EQ(s->AttrText(), u"type = submit\x01x");
    ASSERT_EQ(s->Conditions().size(), 2u);
    EXPECT_EQ(s->Conditions()[0].Value, u"submit");
    EXPECT_EQ(s->PseudoClasses, (TCSSPseudo { pcBefore, pcNthChild }));
    EXPECT_EQ(s->FirstPseudo, pcBefore);
    EXPECT_EQ(s->Nth(), -1);
    ASSERT_TRUE(s->Left);
    EXPECT_EQ(s->Left->Tag.View(), u"ul");
    EXPECT_FALSE(s->Left->Left);

    auto u = test::MakeSelector(u"* + *.x ~ .y");
    ASSERT_TRUE(u && u->Left && u->Left->Left);
    EXPECT_EQ(u->Combinator, ccGeneralSibling);
    EXPECT_FALSE(u->Universal);
    EXPECT_EQ(u->Left->Combinator, ccAdjacentSibling);
    EXPECT_TRUE(u->Left->Universal);
    EXPECT_TRUE(u->Left->Left->Universal);
    EXPECT_EQ(test::MakeSelector(u"a b, c"), nullptr);
}

TEST(SelectorReader, PositionsAndTokenRoles)
{
    const TJQueryProcessor query(u"  div p , a  ");
    const TCSSSelectors& list = query.Selectors();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->StartPos, 3);
    EXPECT_EQ(list[0]->EndPos, 7); // the blank before the comma is not counted
    EXPECT_EQ(list[1]->StartPos, 11);
    EXPECT_EQ(list[1]->EndPos, 11);
    EXPECT_EQ(list.StartPos, 3);
    EXPECT_EQ(list.EndPos, 11);

    // A parser hands the kept tokens over; trailing blanks drop, none left
    // gives no selector.
    auto tokens = test::Tokenize(u"p > a ");
    auto s = CSSSelectorFromTokens(tokens);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->AsString(), u"p>a");
    EXPECT_EQ(s->EndPos, 5);
    EXPECT_EQ(CSSSelectorFromTokens(std::span(tokens).subspan(tokens.size() - 1)), nullptr);
    EXPECT_EQ(CSSSelectorFromTokens({}), nullptr);

    EXPECT_EQ(CSSSelectorTokenRole(ctSpace), TCSSSelectorTokenRole::Keep);
    EXPECT_EQ(CSSSelectorTokenRole(ctComment), TCSSSelectorTokenRole::Ignore);
    EXPECT_EQ(CSSSelectorTokenRole(ctComma), TCSSSelectorTokenRole::End);
    EXPECT_EQ(CSSSelectorTokenRole(ctBlockStart), TCSSSelectorTokenRole::End);
    EXPECT_EQ(CSSSelectorTokenRole(ctSemicolon), TCSSSelectorTokenRole::Abandon);
    EXPECT_EQ(CSSSelectorTokenRole(ctURI), TCSSSelectorTokenRole::Abandon);
}

} // namespace
