// Selectors: pseudo-class names, arguments, conditions, specificity and
// text form.

#include <gtest/gtest.h>

#include <string>

#include "selectors.h"

using namespace qz;
using qz::test::MakeSelector;

namespace {

std::string Text(const TCSSSelector& s)
{
    return plat::StringToUTF8(s.AsString());
}

TEST(Selector, SpecificityCountsEveryCompound)
{
    const struct {
        const char16_t* Selector;
        int32_t Weight;
    } cases[] = {
        { u"#a", 256 },
        { u".b.c", 32 },
        { u"div p:hover", 18 },
        { u"*", 0 },
        { u"*.a", 16 },
        { u"[a][b=c]", 16 }, // one attribute group however many conditions
        { u"p:hover:HOVER", 17 }, // a pseudo-class counts once
        { u"p::before", 17 }, // pseudo-elements count
        { u"p:not(#x)", 1 }, // negations add nothing
        { u".a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p", 256 }, // sixteen classes weigh an id
        { u"ul > li + li ~ li.x#y[z]:first-child", 4 + 16 + 256 + 16 + 16 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Selector));
        EXPECT_EQ(MakeSelector(c.Selector)->Specificity(), c.Weight);
    }
}

TEST(Selector, LongChainsStayBelowTheImportanceByteAndNeedNoDeepStack)
{
    // 70000 ids would weigh 17920000 (0x1117000): into the byte that marks
    // importance and the element's own style.
    constexpr int kCompounds = 70000;
    std::unique_ptr<TCSSSelector> s;
    for (int i = 0; i < kCompounds; ++i) {
        s = std::make_unique<TCSSSelector>(std::move(s));
        s->Tag = u"a";
        s->ID = u"i";
    }
    s->Compile();
    EXPECT_EQ(s->Specificity(), CSSMaxSpecificity);
    EXPECT_EQ(uint32_t(s->Specificity()) & 0xFF000000u, 0u);
    EXPECT_EQ(s->AsString().size(), size_t(kCompounds) * 4 - 1);

    // A tree as deep as the chain: it matches at the bottom and not one
    // level higher.
    auto root = test::MakeTree("doc", "");
    TQzNode* n = root.get();
    for (int i = 0; i < kCompounds; ++i) {
        n = test::AddElement(n, "a");
        n->SetAttr(u"id", u"i");
    }
    const auto& bottom = static_cast<const test::TTestNode&>(*n);
    EXPECT_TRUE(TCSSSelector::TestElement(bottom, *s, {}));
    EXPECT_FALSE(TCSSSelector::TestElement(static_cast<const test::TTestNode&>(*n->Parent()), *s, {}));
    s.reset(); // frees the chain compound by compound
}

TEST(Selector, AsStringWritesCompoundsLeftToRight)
{
    const struct {
        const char16_t* Selector;
        const char* Text;
    } cases[] = {
        { u"div > p.x:hover", "div>p.x:Hover" },
        { u"a b", "a b" },
        { u"h1 + p", "h1+p" },
        { u"h1 ~ p", "h1~p" },
        { u"DIV#Main", "div#Main" },
        { u"*", "*" },
        { u"li:nth-child(odd)", "li:NthChild(odd)" },
        { u"p:first-child:hover", "p:Hover:FirstChild" }, // in the enumeration's order
        { u"p:not(.a):focus-within", "p:FocusWithin:not(.a)" },
        { u"[a][b=c]",
            "[a\x01"
            "b=c]" },
        { u":foo", ":Unknown" },
        { u"p::before", "p:Before" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Selector));
        EXPECT_EQ(Text(*MakeSelector(c.Selector)), c.Text);
    }
    EXPECT_EQ(TCSSSelector::AsString(nullptr), u"");
}

TEST(Selector, PseudoClassNamesAreFoundWithoutDashesOrCase)
{
    EXPECT_EQ(CSSPseudoClassByName(u"first-child"), pcFirstChild);
    EXPECT_EQ(CSSPseudoClassByName(u"FirstChild"), pcFirstChild);
    EXPECT_EQ(CSSPseudoClassByName(u"focus-within"), pcFocusWithin);
    EXPECT_EQ(CSSPseudoClassByName(u"only-of-type"), pcOnlyOfType);
    EXPECT_EQ(CSSPseudoClassByName(u"marker"), pcMarker);
    EXPECT_EQ(CSSPseudoClassByName(u"root"), pcRoot);
    for (const char16_t* unknown : { u"foo", u"none", u"", u"unknown" })
        EXPECT_EQ(CSSPseudoClassByName(unknown), pcUnknown) << plat::StringToUTF8(unknown);
    EXPECT_EQ(CSSPseudoClassText(pcNthOfType), u"NthOfType");
    // Asked again, in turns, names that differ in case, dashes or a letter
    // still get each its own answer.
    const std::pair<const char16_t*, TCSSPseudoClass> names[] = { { u"hover", pcHover }, { u"Hover", pcHover },
        { u"hovers", pcUnknown }, { u"first-child", pcFirstChild }, { u"firstchild", pcFirstChild },
        { u"first-childs", pcUnknown }, { u"focus", pcFocus }, { u"focus-within", pcFocusWithin },
        { u"only-of-type", pcOnlyOfType }, { u"onlyoftype", pcOnlyOfType }, { u"marker", pcMarker },
        { u"markes", pcUnknown }, { u"none", pcUnknown }, { u"not", pcUnknown }, { u"x", pcUnknown },
        { u"last-of-type", pcLastOfType }, { u"nth-last-child", pcNthLastChild },
        { u"nth-last-of-type", pcNthLastOfType }, { u"nth-last", pcUnknown } };
    for (int round = 0; round < 3; ++round)
        for (const auto& [name, pc] : names)
            EXPECT_EQ(CSSPseudoClassByName(name), pc) << plat::StringToUTF8(name) << " round " << round;
}

TEST(Selector, AddPseudoClassCountsEachOnceAndKeepsTheFirst)
{
    TCSSSelector s;
    s.AddPseudoClass(u"hover");
    s.AddPseudoClass(u"first-child");
    s.AddPseudoClass(u"Hover");
    s.AddPseudoClass(u"bogus");
    s.AddPseudoClass(u"other-bogus");
    EXPECT_EQ(s.FirstPseudo, pcHover);
    EXPECT_EQ(s.PseudoCount, 3);
    EXPECT_EQ(s.PseudoClasses, (TCSSPseudo { pcHover, pcFirstChild, pcUnknown }));
}

TEST(Selector, NthArguments)
{
    const struct {
        const char16_t* Selector;
        int32_t Nth;
    } cases[] = {
        { u":nth-child(odd)", -1 },
        { u":nth-child(EVEN)", -2 },
        { u":nth-child(3)", 3 },
        { u":nth-child(2n)", 0 }, // the letter forms no unit: an identifier "2"
        { u":nth-child(2n+1)", 0 },
        { u":nth-child(2.5)", 2 }, // halves to even
        { u":nth-child(3.5)", 4 },
        { u":nth-child(-1)", 0 }, // not the odd mark
        { u":nth-child(-2)", 0 }, // not the even mark
        { u":nth-child(1e30)", INT32_MAX },
        { u":nth-of-type(5)", 5 },
        { u":nth-child()", 0 },
        { u":nth-child( 3 )", 3 }, // blanks around the argument
        { u":nth-child( odd)", -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Selector));
        EXPECT_EQ(MakeSelector(c.Selector)
                      ->Nth(plat::StringView(c.Selector).starts_with(u":nth-of-type") ? pcNthOfType : pcNthChild),
            c.Nth);
    }
}

// Every counted pseudo-class of a compound keeps its own argument, and the
// text written back reads as the same compound.
TEST(Selector, EachCountedPseudoClassKeepsItsArgument)
{
    const struct {
        const char16_t* Selector;
        int32_t Child, OfType, LastChild, LastOfType;
        const char* Text;
    } cases[] = {
        { u":nth-child(2):nth-of-type(3)", 2, 3, 0, 0, ":NthChild(2):NthOfType(3)" },
        { u":nth-of-type(3):nth-child(2)", 2, 3, 0, 0, ":NthChild(2):NthOfType(3)" },
        { u":nth-child(odd):nth-last-child(2)", -1, 0, 2, 0, ":NthChild(odd):NthLastChild(2)" },
        { u":nth-last-child(even):nth-last-of-type(5)", 0, 0, -2, 5, ":NthLastChild(even):NthLastOfType(5)" },
        { u"li:nth-last-of-type(odd):nth-child(2)", 2, 0, 0, -1, "li:NthChild(2):NthLastOfType(odd)" },
        { u":nth-child(1):nth-of-type(2):nth-last-child(3):nth-last-of-type(4)", 1, 2, 3, 4,
            ":NthChild(1):NthOfType(2):NthLastChild(3):NthLastOfType(4)" },
        { u":nth-child(2n+1):last-of-type", 0, 0, 0, 0, ":NthChild(0):LastOfType" }, // matches nothing, as read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.Selector));
        auto s = MakeSelector(c.Selector);
        EXPECT_EQ(s->Nth(pcNthChild), c.Child);
        EXPECT_EQ(s->Nth(pcNthOfType), c.OfType);
        EXPECT_EQ(s->Nth(pcNthLastChild), c.LastChild);
        EXPECT_EQ(s->Nth(pcNthLastOfType), c.LastOfType);
        EXPECT_EQ(Text(*s), c.Text);
        EXPECT_EQ(Text(*MakeSelector(s->AsString())), c.Text);
    }
    EXPECT_EQ(MakeSelector(u":nth-child(3):hover")->Nth(pcHover), 0);
}

TEST(Selector, ClassesAreTrimmedLowerCasedAndHashed)
{
    TCSSSelector s;
    s.AddClass(u" Note ");
    ASSERT_EQ(s.Classes.size(), 1u);
    EXPECT_EQ(s.Classes[0].s.View(), u"note");
    EXPECT_EQ(s.Classes[0].hash, RSHash(u"note"));
}

TEST(Selector, TextsOfEveryLengthInPlaceOrInABlock)
{
    // Three characters fit in place, four take a block: texts on both
    // sides, assigned over one another, moved, and lower-cased.
    const char16_t* const texts[] = { u"", u"a", u"abc", u"abcd", u"navbar-expand-lg" };
    for (const char16_t* text : texts) {
        SCOPED_TRACE(plat::StringToUTF8(text));
        TCSSSelectorText t(text);
        EXPECT_EQ(t.View(), text);
        EXPECT_EQ(t.size(), plat::StringView(text).size());
        EXPECT_EQ(t.empty(), plat::StringView(text).empty());
        for (const char16_t* other : texts) {
            t = other;
            EXPECT_EQ(t.View(), other);
            t = text;
        }
        TCSSSelectorText moved(std::move(t));
        EXPECT_EQ(moved.View(), text);
        EXPECT_TRUE(t.empty());
        t = std::move(moved);
        EXPECT_EQ(t.View(), text);
    }
    TCSSSelectorText lower;
    lower.AssignLowerCaseASCII(u"DiV");
    EXPECT_EQ(lower.View(), u"div");
    lower.AssignLowerCaseASCII(u"BlockQuote\u00C4");
    EXPECT_EQ(lower.View(), u"blockquote\u00C4"); // A-Z only
}

TEST(Selector, LongNamesAndManyClassesReadAndMatch)
{
    // Past the two classes kept in place and the three characters of a
    // text in place; the element lists its classes in another order.
    auto s = MakeSelector(u"BLOCKQUOTE#Main.Nav-Item.b.c.d.e");
    EXPECT_EQ(Text(*s), "blockquote#Main.nav-item.b.c.d.e");
    EXPECT_EQ(s->Classes.size(), 5u);
    EXPECT_EQ(s->Classes[4].hash, RSHash(u"e"));
    const auto root = test::MakeTree("doc", "blockquote#Main.e.d.c.b.nav-item blockquote#Other.e.d.c.b.nav");
    EXPECT_EQ(test::Matches(*root, *s), "Main");
    EXPECT_EQ(test::Matches(*root, *MakeSelector(u".nav-item.b.c.d.f")), "");
    EXPECT_EQ(test::Matches(*root, *MakeSelector(u"blockquote.b.c.d.e")), "Main Other");
}

TEST(Selector, CompileParsesTheConditions)
{
    const struct {
        const char16_t* AttrText;
        const char* Name;
        const char* Value;
        TCSSConditionOperator Operator;
    } cases[] = {
        { u"a", "a", "", coExists }, { u"b=", "b", "", coEquals }, { u"b=c", "b", "c", coEquals }, { u" x ^= y ", "x", "y", coPrefix },
        { u"x$=y", "x", "y", coSuffix }, { u"x*=y", "x", "y", coSubstring }, { u"x ~= b c", "x", "b c", coWord },
        { u"lang|=en", "lang", "en", coLangPrefix }, { u"x!=1", "x", "1", coNotEqual },
        { u"x==1", "x", "=1", coEquals }, // the first "=" divides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.AttrText));
        TCSSSelector s;
        s.EditAttrText() = c.AttrText;
        s.Compile();
        ASSERT_EQ(s.Conditions().size(), 1u);
        EXPECT_EQ(plat::StringToUTF8(s.Conditions()[0].Name), c.Name);
        EXPECT_EQ(plat::StringToUTF8(s.Conditions()[0].Value), c.Value);
        EXPECT_EQ(s.Conditions()[0].Operator, c.Operator);
    }

    // Pieces between separators; compiling again does not add to them; the
    // compounds to the left and the negations are compiled too.
    auto s = MakeSelector(u"[p][q=1] [r]:not([s])");
    s->Compile();
    ASSERT_EQ(s->Conditions().size(), 1u);
    EXPECT_EQ(s->Conditions()[0].Name, u"r");
    ASSERT_EQ(s->Nots().size(), 1u);
    ASSERT_EQ(s->Nots()[0]->Conditions().size(), 1u);
    EXPECT_EQ(s->Nots()[0]->Conditions()[0].Name, u"s");
    ASSERT_TRUE(s->Left);
    ASSERT_EQ(s->Left->Conditions().size(), 2u);
    EXPECT_EQ(s->Left->Conditions()[1].Value, u"1");
}

} // namespace
