// Reading selector text: selector lists (as a query reads them, through the
// parser), compounds and what malformed text leaves.

#include <gtest/gtest.h>

#include <random>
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

// Every field a compound has, and those of its negations, for comparing
// chains.
std::string Fields(const TCSSSelector* S)
{
    std::string out;
    for (; S; S = S->Left.get()) {
        out += plat::StringToUTF8(S->AsString()) + " c" + std::to_string(S->Combinator) + " u"
            + std::to_string(S->Universal) + " t[" + plat::StringToUTF8(plat::String(S->Tag)) + "] i["
            + plat::StringToUTF8(plat::String(S->ID)) + "] a[" + plat::StringToUTF8(plat::String(S->AttrText())) + "] p"
            + std::to_string(S->PseudoClasses.Bits()) + "/" + std::to_string(S->FirstPseudo) + "/"
            + std::to_string(S->PseudoCount) + " n" + std::to_string(S->Nth(pcNthChild)) + " w"
            + std::to_string(S->Specificity()) + " @" + std::to_string(S->StartPos) + "-" + std::to_string(S->EndPos);
        for (const TCSSSelectorClass& c : S->Classes)
            out += " ." + plat::StringToUTF8(plat::String(c.s)) + "/" + std::to_string(c.hash);
        for (const auto& n : S->Nots())
            out += " not{" + Fields(n.get()) + "}";
        out += " | ";
    }
    return out;
}

// The selector at the start of `Text` read from the characters, against the
// chain its tokens give, as the parser collects them. Returns whether the
// characters were read; then the end, the tokens and the chain must all be
// the tokens' own.
bool ReadsAsTokens(const plat::String& Text)
{
    TCSSTokenizer tokenizer(TBorrowedText { Text }, true);
    const char16_t* p = tokenizer.TextStart();
    while (*p != 0 && *p <= u' ')
        ++p;
    TCSSSelectorTextTokens scratch;
    std::unique_ptr<TCSSSelector> fromText;
    const char16_t* end = p;
    if (!CSSSelectorFromText(tokenizer.TextStart(), tokenizer.TextEnd(), end, scratch, fromText))
        return false;
    TCSSTokens kept;
    while (tokenizer.Next() && CSSSelectorTokenRole(tokenizer.Token.CType) == TCSSSelectorTokenRole::Keep)
        kept.push_back(tokenizer.Token);
    EXPECT_FALSE(tokenizer.Eof);
    EXPECT_EQ(CSSSelectorTokenRole(tokenizer.Token.CType), TCSSSelectorTokenRole::End);
    EXPECT_EQ(tokenizer.TokenStart(), end);
    EXPECT_EQ(kept.size(), scratch.size());
    for (size_t i = 0; i < std::min(kept.size(), scratch.size()); ++i) {
        EXPECT_EQ(kept[i].CType, scratch[i].CType) << i;
        EXPECT_EQ(kept[i].StartPos, scratch[i].StartPos) << i;
        EXPECT_EQ(kept[i].EndPos, scratch[i].EndPos) << i;
        EXPECT_EQ(kept[i].Name.View(), scratch[i].Name) << i;
    }
    const std::unique_ptr<TCSSSelector> fromTokens = CSSSelectorFromTokens(kept);
    EXPECT_EQ(Fields(fromText.get()), Fields(fromTokens.get()));
    return true;
}

TEST(SelectorReader, FromTheCharactersAsFromTheTokens)
{
    const struct {
        const char16_t* Text;
        bool Read; // from the characters, not left to the tokens
    } cases[] = {
        { u".card-1 > .title, x", true },
        { u"#main .item:hover a[href^=\"http\"] {", true },
        { u"UL>Li.A.b#Main[type = 'submit'][x]::before:nth-child(odd){", true },
        { u"a:not([href]):not(.b > c):hover{", true },
        { u"* + *.x ~ .y\t\n{", true },
        { u".a*b{", true },
        { u"[a)b(c]d{", true },
        { u"a:foo(x y) :-moz-x{", true },
        { u"-x .-y --z ._a{", true },
        { u"a\x00e9 \x4e2d\x6587.b\x00ff{", true },
        { u"a<b=c!d|e$f^g{", true },
        { u"a\x01 b{", true },
        { u": a{", true },
        { u"a:not(b{", true },
        { u"x(y{", true },
        { u"urlx(a){", true },
        // Left to the tokens.
        { u"a:nth-child(2){", false },
        { u".5a{", false },
        { u"a .b-1 -2x{", false },
        { u"a /* c */ b{", false },
        { u"a/b{", false },
        { u"a\\41 b{", false },
        { u"#\\31 a{", false },
        { u"[a='x\\'y']{", false },
        { u"[a='x{", false },
        { u"a url(x){", false },
        { u"a URL(x){", false },
        { u"@page{", false },
        { u"a;b{", false },
        { u"a}b{", false },
        { u"# a{", false },
        { u"a b", false },
        { u"a\x00 b{", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Text));
        EXPECT_EQ(ReadsAsTokens(c.Text), c.Read);
    }
}

TEST(SelectorReader, FromTheCharactersAsFromTheTokensAtRandom)
{
    // Pieces of every kind, the awkward ones included, strung at random: a
    // text read from the characters must give what its tokens give.
    const char16_t* const pieces[] = { u"a", u"DIV", u"-", u"--x", u"_", u"-5", u"5", u".", u"#", u"#a", u"*", u">",
        u"+", u"~", u" ", u"  ", u"\t", u"\n", u":", u"::", u"(", u")", u"[", u"]", u"=", u"^=", u"'v'", u"\"w w\"",
        u"'", u"not", u"not(", u"nth-child(", u"odd", u"hover", u"\\", u"/", u"/**/", u"@", u"url(", u"\x00e9",
        u"\x4e2d", u"\x00a0", u"x(", u"!", u"%", u"," };
    std::mt19937 rnd(7);
    int read = 0;
    for (int i = 0; i < 20000; ++i) {
        plat::String text;
        for (unsigned n = 1 + rnd() % 12; n > 0; --n)
            text += pieces[rnd() % std::size(pieces)];
        text += u"{";
        SCOPED_TRACE(plat::StringToUTF8(text));
        read += ReadsAsTokens(text);
    }
    // Most of these end up read from the characters.
    EXPECT_GT(read, 1000);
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
        { u"a:nth-child(2) b", "a:NthChild(2) b" },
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
        "f]:Hover:Before:not(.x:NthChild(2))+p~*, q:Unknown");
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
    EXPECT_EQ(s->Nth(pcNthChild), -1);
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
