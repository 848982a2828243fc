// Style sheets: filing rules, matching elements into weight lists, media
// changes, imports, fonts, variables, key frames and editing.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlcss/sheet/cssweightlist.h"
#include "decls.h"
#include "sheets.h"

using namespace qz;
using qz::test::ById;
using qz::test::MakeTree;
using qz::test::TokenText;
using qz::test::TTestNode;
using qz::test::Winner;

namespace {

// The element's declarations from author sheet text and an own style
// attribute, collected the way the cascade driver collects them.
std::string Cascade(const TCSSMatchNode& E, const plat::String& Author, const plat::String& Own, plat::StringView Prop)
{
    TCSSStyleSheet author, own;
    author.Parse(Author);
    own.ParseValues(Own, int32_t(CSSOwnStyleWeight));
    TCSSWeightList wl;
    author.GetElementSelectors(E, wl);
    own.GetAllSelectors(wl);
    return Winner(wl, Prop);
}

} // namespace

TEST(WeightList, KeepsWeightThenOrderComparedUnsigned)
{
    TCSSValue a, b, c, d, e;
    TCSSWeightList wl;
    wl.Add(0xFF000001u, 5, &a);
    wl.Add(1, 9, &b);
    wl.Add(1, 3, &c);
    wl.Add(0xFEFFFFFFu, 1, &d);
    wl.Add(1, 9, &e); // after the equal (weight, order) entry already there
    wl.Add(1, 3, &c); // listed already under this weight
    wl.Add(1, 12, &b); // the same, at a later order
    wl.Add(0, 12, &b); // another weight: listed again
    wl.Add(1, 4, &b); // listed already at a later order, past another entry
    const PCSSValue expected[] = { &b, &c, &b, &e, &d, &a };
    ASSERT_EQ(wl.Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(wl.Value(i), expected[i]) << i;
    EXPECT_EQ(wl.Weight(5), 0xFF000001u);
    EXPECT_EQ(wl.Order(3), 9u);
}

TEST(WeightList, RulesMetAgainAreListedAsTheCheckedAddListsThem)
{
    // A rule's declarations skip the search for themselves only the first
    // time the rule is met; a rule whose selectors match twice, at equal or
    // other weights, lists as the checked Add lists it.
    const auto tree = MakeTree("body", "div#d.a.b[p#p.a.b.c]");
    const char16_t* sheets[] = {
        u".a, .b {top:1px; left:2px}",
        u".b, .a {top:1px} .a {left:1px} .b, .c {left:3px !important}",
        u"p.a, p.b, .c {top:1px !important; left:3px} p, .a {right:1px}",
        u"*, div, .a, #d, #p {color:red} p {color:blue} .a.b, .b.a {color:green}",
        // Runs of alternating importance, met before and after the rules
        // they fall between.
        u".c {top:2px} p {top:1px !important; left:1px; right:1px; color:red !important; width:1px} "
        u".b {left:2px !important; top:3px}",
    };
    for (const char16_t* text : sheets) {
        TCSSStyleSheet sheet;
        sheet.Parse(text);
        for (const char16_t* id : { u"d", u"p" }) {
            const TCSSMatchNode& e = ById(*tree, id);
            TCSSWeightList fast, checked;
            // An entry added through Add first: every rule goes through it.
            TCSSValue last;
            checked.Add(0xFFFFFFFFu, 0xFFFFFFFFu, &last);
            sheet.GetElementSelectors(e, fast);
            sheet.GetElementSelectors(e, checked);
            ASSERT_EQ(fast.Count() + 1, checked.Count()) << plat::StringToUTF8(text);
            for (int i = 0; i < fast.Count(); ++i) {
                EXPECT_EQ(fast.Value(i), checked.Value(i)) << plat::StringToUTF8(text) << " " << i;
                EXPECT_EQ(fast.Weight(i), checked.Weight(i)) << plat::StringToUTF8(text) << " " << i;
                EXPECT_EQ(fast.Order(i), checked.Order(i)) << plat::StringToUTF8(text) << " " << i;
            }
        }
    }
    // Cleared, the list meets its rules anew; an entry given by Add leaves
    // it no rule it may skip the search for.
    TCSSSection rule(true), other(true);
    TCSSValue v;
    TCSSWeightList wl;
    EXPECT_FALSE(wl.MayHoldRule(&rule));
    EXPECT_TRUE(wl.MayHoldRule(&rule));
    wl.Clear();
    EXPECT_FALSE(wl.MayHoldRule(&rule));
    wl.Add(1, 1, &v);
    EXPECT_TRUE(wl.MayHoldRule(&other));
}

TEST(WeightList, EntryWeightsRankWithoutWrapping)
{
    // From low to high; each must stay strictly below the next.
    const uint32_t ranks[] = {
        CSSEntryWeight(0, false),
        CSSEntryWeight(uint32_t(CSSMaxSpecificity), false),
        CSSEntryWeight(0xFEFFFFFFu, false), // a custom weight
        CSSEntryWeight(CSSOwnStyleWeight, false),
        CSSEntryWeight(0, true),
        CSSEntryWeight(1, true),
        CSSEntryWeight(uint32_t(CSSMaxSpecificity), true),
        CSSEntryWeight(CSSOwnStyleWeight, true),
    };
    for (size_t i = 1; i < std::size(ranks); ++i)
        EXPECT_LT(ranks[i - 1], ranks[i]) << i;
    EXPECT_EQ(CSSEntryWeight(1, true), 0xFF000001u);
    EXPECT_EQ(CSSEntryWeight(256, false), 256u);
    EXPECT_EQ(CSSEntryWeight(0xFFFFFFFFu, true), CSSEntryWeight(CSSOwnStyleWeight, true));
    // Custom weights saturate below the element's own important style.
    EXPECT_LT(CSSEntryWeight(0xFEFFFFFFu, true), CSSEntryWeight(CSSOwnStyleWeight, true));
}

TEST(StyleSheetCascade, WeightsOrdersImportanceAndOwnStyle)
{
    const auto tree = MakeTree("body", "p#a.b.c.d");
    const TCSSMatchNode& p = ById(*tree, u"a");
    struct TCase {
        const char16_t* Author;
        const char16_t* Own;
        const char* Color;
    } cases[] = {
        { u"p {color:red} p {color:blue}", u"", "blue" },
        { u"p {color:blue} p {color:red}", u"", "red" },
        { u"#a {color:red} .b.c.d {color:blue}", u"", "red" },
        { u".b.c.d.b.c.d.b.c.d.b.c.d.b.c.d {color:blue} #a {color:red}", u"", "red" },
        { u"#a {color:red}", u"color:blue", "blue" },
        { u"p {color:red !important}", u"color:blue", "red" },
        { u"* {color:red !important}", u"color:blue", "red" },
        { u"p {color:red !important}", u"color:blue !important", "blue" },
        { u"#a.b.c.d {color:red !important}", u"color:blue !important", "blue" },
        { u"p {color:red !important} #a {color:green}", u"", "red" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Cascade(p, c.Author, c.Own, u"color"), c.Color)
            << plat::StringToUTF8(c.Author) << " / " << plat::StringToUTF8(c.Own);
}

TEST(StyleSheetCascade, BuiltInOrdersLoseToAuthorRules)
{
    const auto tree = MakeTree("body", "p#a");
    const TCSSMatchNode& p = ById(*tree, u"a");
    TCSSStyleSheet builtin, author;
    builtin.SelectorCounter = 0;
    builtin.Parse(u"#a.x, #a {color:red; margin-top:1px} p {padding-top:3px !important}", 0);
    author.Parse(u"* {color:blue; padding-top:5px} p {margin-top:2px}");
    TCSSWeightList wl;
    builtin.GetElementSelectors(p, wl);
    author.GetElementSelectors(p, wl);
    EXPECT_EQ(Winner(wl, u"color"), "blue");
    EXPECT_EQ(Winner(wl, u"margin-top"), "2px");
    EXPECT_EQ(Winner(wl, u"padding-top"), "3px");
    // Orders count from 1 in the built-in sheet and stay when copied.
    EXPECT_EQ(builtin.Sections()[0]->Selectors[1]->Order, 2u);
    TCSSStyleSheet doc;
    doc.Parse(u"p {color:green}");
    doc.Assign(builtin);
    EXPECT_EQ(builtin.Sections()[0]->Selectors[1]->Order, 2u);
    EXPECT_EQ(doc.Sections()[0]->Selectors[0]->Order, 10001u);
}

TEST(StyleSheetCascade, MapsOfEveryKindFindTheirRules)
{
    const auto tree = MakeTree("body", "div#x.k[p#a.m.n:hover(title=t)] p#b");
    const TCSSMatchNode& a = ById(*tree, u"a");
    TCSSStyleSheet sheet;
    sheet.Parse(u"#a {top:1px} .n {left:1px} [title=t] {right:1px} :hover {bottom:1px}"
                u" div > p {width:1px} * {height:1px} .k p.m {z-index:1} #b {color:red}"
                u" [title=u] {color:red} :focus {color:red} .zz {color:red}");
    TCSSWeightList wl;
    sheet.GetElementSelectors(a, wl);
    std::string names;
    for (int i = 0; i < wl.Count(); ++i)
        names += plat::StringToUTF8(wl.Value(i)->Name()) + " ";
    EXPECT_EQ(names, "height width left right bottom z-index top ");
}

namespace {

// The rules the sheet collects for every element of Root, as "id: rule
// numbers" lines, and the same found by walking every selector's chain.
std::pair<std::string, std::string> CollectedAndWalked(const TQzNode& Root, const TCSSStyleSheet& Sheet)
{
    std::string collected, walked;
    const auto& rules = Sheet.Sections();
    for (const TQzNode* n = Root.NextNode(); n; n = n->NextNode()) {
        const TCSSMatchNode* e = AsCSSMatchNode(n);
        if (!e || e->Tag().empty())
            continue;
        const std::string id = plat::StringToUTF8(e->GetAttribute(u"id")) + ":";
        TCSSWeightList wl;
        Sheet.GetElementSelectors(*e, wl);
        std::set<int> got, want;
        for (int i = 0; i < wl.Count(); ++i)
            got.insert(rules.IndexOf(wl.Value(i)->Section));
        for (int r = 0; r < rules.Count(); ++r)
            for (int k = 0; k < rules[r]->Selectors.Count(); ++k)
                if (TCSSSelector::TestElement(*e, *rules[r]->Selectors[k], {}))
                    want.insert(r);
        collected += id;
        walked += id;
        for (int r : got)
            collected += " " + std::to_string(r);
        for (int r : want)
            walked += " " + std::to_string(r);
        collected += "\n";
        walked += "\n";
    }
    return { collected, walked };
}

} // namespace

TEST(StyleSheetMatching, TheAncestorFilterRejectsOnlyChainsThatCannotMatch)
{
    // Chains whose left part sits on ancestors (over descendant and child
    // combinators, also above a sibling), on siblings only, or on nothing
    // in the tree; ids, classes and element names of every kind of key.
    const auto tree = MakeTree("html", "body.page[div#main.wide[section.a.b[p#p1 h2#h em#e1] ul#u[li#l1.x[a#a1]"
                                        " li#l2[a#a2 span#s1.y]]] div#side[p#p2.x[em#e2 em#e3.y]]]");
    TCSSStyleSheet sheet;
    sheet.Parse(u"#main p {top:1px} .wide .a em {top:2px} section > p {top:3px} h2 + em {top:4px}"
                u" #p1 ~ em {top:5px} .b h2 + em {top:6px} li + li a {top:7px} ul li.x a {top:8px}"
                u" .page #side > .x em {top:9px} article p {top:10px} #nowhere a {top:11px}"
                u" .x .y {top:12px} .page.wide p {top:13px} body div li > a {top:14px}"
                u" div#side em {top:15px} .A em {top:16px} * a {top:17px} #l1 + li span.y {top:18px}"
                u" html body div section em#e1 {top:19px} .wide:not(.page) em {top:20px}"
                u" div:hover p {top:21px} section em, aside em {top:22px}");
    const auto [collected, walked] = CollectedAndWalked(*tree, sheet);
    EXPECT_EQ(collected, walked);
    // Every rule matches somewhere but those whose ancestors are absent
    // (one of them has each of its keys on some ancestor, not on one).
    std::set<int> matched;
    for (const TQzNode* n = tree->NextNode(); n; n = n->NextNode())
        if (const TCSSMatchNode* e = AsCSSMatchNode(n); e && !e->Tag().empty())
            for (int r = 0; r < sheet.Sections().Count(); ++r)
                if (TCSSSelector::TestElement(*e, *sheet.Sections()[r]->Selectors[0], {}))
                    matched.insert(r);
    std::set<int> all;
    for (int r = 0; r < sheet.Sections().Count(); ++r)
        all.insert(r);
    for (int r : { 9, 10, 12, 20 })
        all.erase(r);
    EXPECT_EQ(matched, all);
}

TEST(StyleSheetMatching, AncestorsThatChangeAreSeenAtTheNextMatch)
{
    // The filters of an ancestor chain are kept from one element to the
    // next: a class, id or tag given to an ancestor in between counts.
    const auto tree = MakeTree("html", "body[div#d[p#p[em#e]]]");
    TCSSStyleSheet sheet;
    sheet.Parse(u".on em {top:1px} #late em {top:2px} article em {top:3px}");
    auto& div = const_cast<TTestNode&>(static_cast<const TTestNode&>(ById(*tree, u"d")));
    const TCSSMatchNode& em = ById(*tree, u"e");
    const auto rules = [&]() {
        TCSSWeightList wl;
        sheet.GetElementSelectors(em, wl);
        std::string s;
        for (int i = 0; i < wl.Count(); ++i)
            s += TokenText(wl.Value(i)->Tokens) + " ";
        return s;
    };
    EXPECT_EQ(rules(), "");
    div.AddClassName("on");
    EXPECT_EQ(rules(), "1px ");
    div.SetAttr(u"id", u"late");
    EXPECT_EQ(rules(), "1px 2px ");
    div.SetTag(u"article");
    EXPECT_EQ(rules(), "3px 1px 2px "); // by weight
    EXPECT_EQ(CollectedAndWalked(*tree, sheet).first, CollectedAndWalked(*tree, sheet).second);
}

TEST(StyleSheetMaps, BucketsKeepTheirSelectorsInOrderAndFindEveryKey)
{
    // One key filed more often than a bucket holds in place, among enough
    // keys that the table grows several times; a rule taken out of the
    // middle leaves the others in order.
    plat::String text = u".k {top:1px} .k.x1 {top:1px} .k.x2 {top:1px} .k:hover {top:1px} .k.x3 {top:1px}";
    for (int i = 0; i < 40; ++i)
        text += u" .c" + plat::IntToStr(i) + u" {top:1px}";
    TCSSStyleSheet sheet;
    sheet.Parse(text);
    const TCSSStyleMap& classes = *sheet.Main.ClassMap;
    const auto texts = [](const TCSSBucket* b) {
        std::string s;
        for (int i = 0; i < b->Count(); ++i)
            s += plat::StringToUTF8(b->Get(i)->AsString()) + " ";
        return s;
    };
    ASSERT_TRUE(classes.FindBucket(u"k"));
    EXPECT_EQ(texts(classes.FindBucket(u"k")), ".k .k.x1 .k.x2 .k:Hover .k.x3 ");
    for (int i = 0; i < 40; ++i) {
        const plat::String key = u"c" + plat::IntToStr(i);
        const TCSSBucket* b = classes.FindBucket(key);
        ASSERT_TRUE(b) << plat::StringToUTF8(key);
        EXPECT_EQ(b->Key(), key);
        EXPECT_EQ(b->Count(), 1);
    }
    EXPECT_EQ(classes.FindBucket(u"c40"), nullptr);
    EXPECT_EQ(classes.FindBucket(u"K"), nullptr);
    EXPECT_EQ(classes.BucketCount(), 41);
    EXPECT_EQ(classes.Bucket(0)->Key(), u"k");

    sheet.ClearSection(u".k.x2");
    EXPECT_EQ(texts(classes.FindBucket(u"k")), ".k .k.x1 .k:Hover .k.x3 ");
}

TEST(StyleSheetMaps, KeysOfOneHashStaySeparate)
{
    TCSSStyleMap map(false);
    TCSSSelector x1, y, x2;
    map.Add(7, u"x", &x1, 0, false);
    map.Add(7, u"y", &y, 0, false);
    map.Add(7, u"x", &x2, 0, false);
    ASSERT_TRUE(map.FindBucket(7, u"x"));
    EXPECT_EQ(map.FindBucket(7, u"x")->Count(), 2);
    EXPECT_EQ(map.FindBucket(7, u"x")->Get(1), &x2);
    ASSERT_TRUE(map.FindBucket(7, u"y"));
    EXPECT_EQ(map.FindBucket(7, u"y")->First(), &y);
    EXPECT_EQ(map.FindBucket(7, u"z"), nullptr);
    EXPECT_EQ(map.FindBucket(8, u"x"), nullptr);
    map.ClearBuckets();
    EXPECT_EQ(map.FindBucket(7, u"x"), nullptr);
    EXPECT_EQ(map.BucketCount(), 0);
}

TEST(StyleSheet, UniversalRulesOfOneSheetMerge)
{
    TCSSStyleSheet sheet;
    sheet.Parse(u"* {top:1px} * {left:2px} * {top:3px !important} *.a {top:4px}");
    ASSERT_EQ(sheet.Sections().Count(), 2);
    EXPECT_EQ(TokenText(sheet.Sections()[0]->ValuebyName(u"top")), "3px");
    EXPECT_TRUE(sheet.Sections()[0]->ItembyName(u"top")->Important);
    EXPECT_EQ(TokenText(sheet.Sections()[0]->ValuebyName(u"left")), "2px");
    EXPECT_EQ(sheet.AsInlineString(), u"top:3px!important;left:2px;top:4px;");

    // Copied rules are never merged with this sheet's, in either direction.
    TCSSStyleSheet other, doc;
    other.Parse(u"* {right:1px}");
    doc.Parse(u"* {bottom:1px}");
    doc.Assign(other);
    doc.Parse(u"* {width:1px}");
    EXPECT_EQ(plat::StringToUTF8(other.AsInlineString()), "right:1px;");
    const auto tree = MakeTree("body", "p#a");
    TCSSWeightList wl;
    doc.GetElementSelectors(ById(*tree, u"a"), wl);
    EXPECT_EQ(wl.Count(), 3);
}

TEST(StyleSheet, UniversalRulesMergeOnlyIntoALoneBareUniversal)
{
    const auto tree = MakeTree("body", "div#r[p#a]");
    struct TCase {
        const char16_t* Text;
        int32_t SetWeight;
        const char16_t* Id;
        const char* Top;
    } cases[] = {
        { u"*.z {left:1px} * {top:1px}", 0, u"a", "1px" },
        { u"div * {left:1px} * {top:1px}", 0, u"r", "1px" },
        { u"*, #a {color:red} * {top:1px} p {top:5px}", -1, u"a", "5px" },
        { u"* {left:1px} * {top:1px}", 0, u"a", "1px" },
    };
    for (const TCase& c : cases) {
        TCSSStyleSheet sheet;
        sheet.Parse(c.Text, c.SetWeight);
        TCSSWeightList wl;
        sheet.GetElementSelectors(ById(*tree, c.Id), wl);
        EXPECT_EQ(Winner(wl, u"top"), c.Top) << plat::StringToUTF8(c.Text);
    }
}

TEST(StyleSheet, OwnStyleDeclarationsMergeIntoOneRule)
{
    TCSSStyleSheet own;
    own.ParseValues(u"color:red; margin-left: calc(1px + 2px)", int32_t(CSSOwnStyleWeight));
    own.Parse(u"*{color:blue}", int32_t(CSSOwnStyleWeight));
    own.ParseValues(u"margin-left: calc(2px + 2px)", int32_t(CSSOwnStyleWeight));
    own.ParseValues(u"  ", int32_t(CSSOwnStyleWeight));
    TCSSWeightList wl;
    own.GetAllSelectors(wl);
    EXPECT_EQ(Winner(wl, u"color"), "blue");
    ASSERT_EQ(wl.Count(), 2);
    for (int i = 0; i < wl.Count(); ++i) {
        if (wl.Value(i)->Name() == u"margin-left") {
            EXPECT_FLOAT_EQ(wl.Value(i)->Measure().AsPixels(), 4);
        }
    }
    EXPECT_EQ(wl.Weight(0), CSSEntryWeight(CSSOwnStyleWeight, false));
}

TEST(StyleSheet, MediaSetsFollowTheMediumAndWidth)
{
    const auto tree = MakeTree("body", "p#a");
    const TCSSMatchNode& p = ById(*tree, u"a");
    TCSSStyleSheet sheet;
    sheet.Parse(u"p {color:blue} @media (max-width: 600px) { p {color:red} } @media print { p {top:1px} }");
    EXPECT_TRUE(sheet.HasMediaQueries);
    EXPECT_TRUE(sheet.HasMediaSizeQueries);
    const auto colour = [&] {
        TCSSWeightList wl;
        sheet.GetElementSelectors(p, wl);
        return Winner(wl, u"color") + "/" + Winner(wl, u"top");
    };
    EXPECT_TRUE(sheet.TestMediaSets(cmScreen, 500, 0)); // print goes inactive
    EXPECT_FALSE(sheet.TestMediaSets(cmScreen, 500, 0));
    EXPECT_EQ(colour(), "red/");
    EXPECT_TRUE(sheet.TestMediaSets(cmScreen, 601, 0));
    EXPECT_FALSE(sheet.TestMediaSets(cmScreen, 601, 0));
    EXPECT_EQ(colour(), "blue/");
    EXPECT_TRUE(sheet.TestMediaSets(cmPrint, 300, 0));
    EXPECT_EQ(colour(), "red/1px");

    TCSSStyleSheet plain;
    plain.Parse(u"p {color:blue}");
    EXPECT_FALSE(plain.TestMediaSets(cmPrint, 1, 1));
    EXPECT_FALSE(plain.HasMediaQueries);
}

// Sheets that copy one parsed sheet share its rules and media sets, each
// testing the sets for its own medium and width: one sheet's test changes
// neither what another matches nor what another's next test reports.
TEST(StyleSheet, SheetsOfOneParsedTextJudgeItsMediaSetsAlone)
{
    const auto tree = MakeTree("body", "p#a");
    const TCSSMatchNode& p = ById(*tree, u"a");
    TCSSStyleSheet parsed;
    parsed.Parse(u"p {color:blue} @media (max-width: 600px) { p {color:red} } @media print { p {top:1px} }");
    TCSSStyleSheet narrow, wide, later;
    narrow.Assign(parsed);
    wide.Assign(parsed);
    const auto looks = [&](const TCSSStyleSheet& Sheet) {
        TCSSWeightList wl;
        Sheet.GetElementSelectors(p, wl);
        return Winner(wl, u"color") + "/" + Winner(wl, u"top");
    };
    EXPECT_TRUE(narrow.TestMediaSets(cmScreen, 500, 0));
    EXPECT_TRUE(wide.TestMediaSets(cmScreen, 800, 0));
    EXPECT_EQ(looks(narrow), "red/");
    EXPECT_EQ(looks(wide), "blue/");
    // The width the other sheet holds now is still a change for this one.
    EXPECT_TRUE(narrow.TestMediaSets(cmScreen, 800, 0));
    EXPECT_EQ(looks(narrow), "blue/");
    EXPECT_TRUE(wide.TestMediaSets(cmPrint, 500, 0));
    EXPECT_EQ(looks(wide), "red/1px");
    EXPECT_EQ(looks(narrow), "blue/");
    // A sheet that copies the rules after the others tested starts from
    // every set applying, as a sheet that parsed them does.
    later.Assign(parsed);
    EXPECT_EQ(looks(later), "red/1px");
    EXPECT_TRUE(later.TestMediaSets(cmScreen, 800, 0));
    EXPECT_EQ(looks(later), "blue/");
    // The parsed sheet itself was never tested.
    EXPECT_EQ(looks(parsed), "red/1px");
    EXPECT_EQ(parsed.MediaSets().size(), 2u);
    EXPECT_EQ(later.MediaSets(), parsed.MediaSets());
}

// A rule of a query joins no rule outside it (nor one of another query),
// even where both are a lone "*" of one weight.
TEST(StyleSheet, UniversalRulesOfDifferentMediaSetsStayApart)
{
    const auto tree = MakeTree("body", "p#a");
    const TCSSMatchNode& p = ById(*tree, u"a");
    TCSSStyleSheet sheet;
    sheet.Parse(u"* {color:blue} @media print { * {color:red} } @media (max-width: 600px) { * {top:1px} }"
                u" * {left:2px}");
    const auto looks = [&] {
        TCSSWeightList wl;
        sheet.GetElementSelectors(p, wl);
        return Winner(wl, u"color") + "/" + Winner(wl, u"top") + "/" + Winner(wl, u"left");
    };
    sheet.TestMediaSets(cmScreen, 800, 0);
    EXPECT_EQ(looks(), "blue//2px");
    sheet.TestMediaSets(cmPrint, 500, 0);
    EXPECT_EQ(looks(), "red/1px/2px");
}

// Past the slots a bucket record holds, a rule's set is found by the set
// itself, and still answers for the sheet's width.
TEST(StyleSheet, AMediaSetPastTheBucketSlotsStillFollowsTheWidth)
{
    const auto tree = MakeTree("body", "p#a");
    const TCSSMatchNode& p = ById(*tree, u"a");
    TCSSStyleSheet sheet;
    plat::String empty;
    for (int i = 0; i < 0x10000; ++i)
        empty += u"@media print{}";
    sheet.Parse(empty);
    sheet.Parse(u"@media (max-width: 600px) { p {color:red} } @media (min-width: 601px) { p {color:blue} }");
    ASSERT_GT(sheet.MediaSets().size(), 0x10000u);
    const auto colour = [&] {
        TCSSWeightList wl;
        sheet.GetElementSelectors(p, wl);
        return Winner(wl, u"color");
    };
    EXPECT_TRUE(sheet.TestMediaSets(cmScreen, 500, 0));
    EXPECT_EQ(colour(), "red");
    EXPECT_TRUE(sheet.TestMediaSets(cmScreen, 800, 0));
    EXPECT_EQ(colour(), "blue");
}

TEST(StyleSheet, ImportsFontsAndVariables)
{
    TCSSStyleSheet sheet;
    sheet.URL = u"http://example.org/css/";
    sheet.Parse(u"@import 'a.css'; @import url(b/c.css) print;"
                u" @font-face { font-family: X; src: url(x.ttf) } @font-face { font-family: Y }"
                u" p { --gap: 4px; color: red }");
    ASSERT_EQ(sheet.Imports().Count(), 2);
    EXPECT_EQ(sheet.Imports()[0], u"http://example.org/css/a.css");
    EXPECT_EQ(sheet.Imports()[1], u"http://example.org/css/b/c.css");
    TCSSStyleSheet bare;
    bare.Parse(u"@import \"a.css\";");
    ASSERT_EQ(bare.Imports().Count(), 1);
    EXPECT_EQ(bare.Imports()[0], u"a.css");

    ASSERT_TRUE(sheet.CustomFonts);
    EXPECT_EQ(sheet.CustomFonts->Count(), 1);
    TCSSCustomFont* font = nullptr;
    ASSERT_TRUE(sheet.CustomFonts->TryGetValue(u"x", font));
    // Relative to the sheet, as its imports are.
    EXPECT_EQ(font->Src, u"http://example.org/css/x.ttf");
    TCSSVariable* gap = nullptr;
    ASSERT_TRUE(sheet.Variables.TryGetValue(u"gap", gap));
    EXPECT_EQ(TokenText(gap->Tokens), "4px");

    TCSSStyleSheet copy;
    copy.Assign(sheet);
    EXPECT_TRUE(copy.Variables.TryGetValue(u"gap", gap));
    ASSERT_TRUE(copy.CustomFonts);
    EXPECT_TRUE(copy.CustomFonts->TryGetValue(u"x", font));
}

// A web font's source: the last "src", and in it the first address in a
// format the font reader takes, as an icon font's sheet lists them.
TEST(StyleSheet, FontFacesTakeTheFirstSourceInAReadableFormat)
{
    const struct {
        const char16_t* Src;
        const char16_t* Want;
    } cases[] = {
        { u"src: url(f.eot?v=4); src: url(f.eot?#iefix) format('embedded-opentype'), url(f.woff2?v=4) format('woff2'),"
          u" url(f.woff) format('woff'), url(f.svg#f) format('svg')",
            u"f.woff2?v=4" },
        { u"src: local(F), url(f.svg) format(svg), url(f.otf) format(\"opentype\")", u"f.otf" },
        { u"src: url(f.eot), url(f.ttf)", u"f.ttf" },
        { u"src: url(f.woff)", u"f.woff" },
        // Nothing readable: the first address is tried all the same.
        { u"src: url(f.eot), url(f.svg)", u"f.eot" },
    };
    for (const auto& c : cases) {
        TCSSStyleSheet sheet;
        sheet.Parse(u"@font-face { font-family: F; " + plat::String(c.Src) + u" }");
        TCSSCustomFont* font = nullptr;
        ASSERT_TRUE(sheet.CustomFonts && sheet.CustomFonts->TryGetValue(u"f", font)) << plat::StringToUTF8(c.Src);
        EXPECT_EQ(plat::StringToUTF8(font->Src), plat::StringToUTF8(c.Want)) << plat::StringToUTF8(c.Src);
    }
}

// A family's faces (regular, bold, italic ...) each come in a rule of their
// own; all of them reach the font loader, in the rules' order, also from a
// copy of the sheet.
TEST(StyleSheet, FontFacesOfOneFamilyAreAllKept)
{
    TCSSStyleSheet sheet;
    sheet.Parse(u"@font-face { font-family: 'Open Sans'; font-weight: 400; src: url(r.woff2) format('woff2') }"
                u"@font-face { font-family: 'Open Sans'; font-weight: 700; src: url(b.woff2) format('woff2') }"
                u"@font-face { font-family: 'open sans'; font-style: italic; src: url(i.woff2) format('woff2') }"
                u"@font-face { font-family: Other; src: url(o.ttf) }");
    TCSSStyleSheet copy;
    copy.Assign(sheet);
    for (TCSSStyleSheet* s : { &sheet, &copy }) {
        TCSSCustomFont* font = nullptr;
        ASSERT_TRUE(s->CustomFonts && s->CustomFonts->TryGetValue(u"open sans", font));
        EXPECT_EQ(plat::StringToUTF8(font->Src), "r.woff2");
        EXPECT_EQ(font->Traits, (TCSSFontFaceTraits { 400, 400, false }));
        ASSERT_EQ(font->OtherFaces.size(), 2u);
        EXPECT_EQ(plat::StringToUTF8(font->OtherFaces[0].Src), "b.woff2");
        EXPECT_EQ(font->OtherFaces[0].Traits, (TCSSFontFaceTraits { 700, 700, false }));
        EXPECT_EQ(plat::StringToUTF8(font->OtherFaces[1].Src), "i.woff2");
        EXPECT_EQ(font->OtherFaces[1].Traits, (TCSSFontFaceTraits { 400, 400, true }));
        ASSERT_TRUE(s->CustomFonts->TryGetValue(u"other", font));
        EXPECT_TRUE(font->OtherFaces.empty());
    }
}

// A face is matched by what its rule says it is; what the rule leaves out
// or writes so that it cannot be read is the CSS initial value (normal).
TEST(StyleSheet, FontFaceWeightAndStyleAreReadFromTheRule)
{
    const struct {
        const char16_t* Descriptors;
        TCSSFontFaceTraits Want;
    } cases[] = {
        { u"", { 400, 400, false } },
        { u"font-weight: 300;", { 300, 300, false } },
        { u"font-weight: bold; font-style: italic;", { 700, 700, true } },
        { u"font-weight: normal; font-style: oblique 10deg;", { 400, 400, true } },
        { u"font-style: normal;", { 400, 400, false } },
        // A variable font's range, in either order.
        { u"font-weight: 100 900;", { 100, 900, false } },
        { u"font-weight: 800 200;", { 200, 800, false } },
        { u"font-weight: 550.4;", { 550, 550, false } },
        { u"font-weight: bolder;", { 400, 400, false } },
        { u"font-weight: 0;", { 400, 400, false } },
        { u"font-weight: 1200;", { 400, 400, false } },
        { u"font-weight: 100 500 900;", { 400, 400, false } },
    };
    for (const auto& c : cases) {
        TCSSStyleSheet sheet;
        sheet.Parse(u"@font-face { font-family: F; " + plat::String(c.Descriptors) + u" src: url(f.woff2) }");
        TCSSCustomFont* font = nullptr;
        ASSERT_TRUE(sheet.CustomFonts && sheet.CustomFonts->TryGetValue(u"f", font));
        EXPECT_EQ(font->Traits, c.Want) << plat::StringToUTF8(c.Descriptors);
    }
}

TEST(StyleSheet, KeyFramesGiveStepsAndDeclarations)
{
    TCSSStyleSheet sheet;
    sheet.Parse(u"@keyframes spin { from {opacity:0} 50% {opacity:.5} to {opacity:1} 120% {opacity:2} } p {top:1px}");
    EXPECT_EQ(sheet.Sections().Count(), 1);
    TCSSAnimationSteps steps;
    sheet.GetAnimationSteps(u"spin", steps);
    EXPECT_EQ(steps, (TCSSAnimationSteps { 0, 50, 100 }));
    TCSSWeightList wl;
    sheet.GetAnimationSelectors(u"spin", 1, wl);
    sheet.GetAnimationSelectors(u"spin", 3, wl);
    sheet.GetAnimationSelectors(u"none", 0, wl);
    ASSERT_EQ(wl.Count(), 1);
    EXPECT_EQ(TokenText(wl.Value(0)->Tokens), ".5");
    EXPECT_EQ(wl.Weight(0), CSSKeyFrameWeight);

    // A copy refers to the same frames, which live with the first sheet.
    TCSSStyleSheet copy;
    copy.Assign(sheet);
    copy.GetAnimationSteps(u"spin", steps);
    EXPECT_EQ(steps.size(), 3u);
    // Frames the copy reads later under that name are its own: the first
    // sheet's list never holds rules freed with the copy.
    {
        TCSSStyleSheet later;
        later.Assign(sheet);
        later.Parse(u"@keyframes spin { 75% {opacity:.75} }");
        later.GetAnimationSteps(u"spin", steps);
        EXPECT_EQ(steps, (TCSSAnimationSteps { 0, 50, 75, 100 }));
    }
    sheet.GetAnimationSteps(u"spin", steps);
    EXPECT_EQ(steps, (TCSSAnimationSteps { 0, 50, 100 }));
}

TEST(StyleSheet, PseudoElementRulesGoToTheirMaps)
{
    const auto tree = MakeTree("body", "p#a.note p#b");
    TCSSStyleSheet sheet;
    sheet.Parse(u"p.note::before {content:'x'} p::after:hover {color:red} ::marker {color:red}");
    TCSSPseudo pseudo;
    sheet.GetElementPseudoClasses(ById(*tree, u"a"), pseudo);
    EXPECT_EQ(pseudo, (TCSSPseudo { pcBefore, pcAfter }));
    pseudo = {};
    sheet.GetElementPseudoClasses(ById(*tree, u"b"), pseudo);
    EXPECT_EQ(pseudo, TCSSPseudo { pcAfter });

    TCSSWeightList wl;
    sheet.GetElementSelectors(ById(*tree, u"a"), wl);
    EXPECT_EQ(wl.Count(), 0);
    sheet.GetElementSelectors(ById(*tree, u"a"), wl, *sheet.Before, { pcBefore });
    EXPECT_EQ(Winner(wl, u"content"), "x");
}

TEST(StyleSheet, EditingAndText)
{
    TCSSStyleSheet sheet;
    sheet.Parse(u"div > p {color:red; border-top:1px solid; border-right:1px solid; border-bottom:1px solid;"
                u" border-left:1px solid} @media print { a {color:blue} } b {color:green}");
    EXPECT_EQ(plat::StringToUTF8(sheet.AsString()),
        "div>p\r\n{  color:red;\r\n  border-top:1px solid;\r\n  border-right:1px solid;\r\n"
        "  border-bottom:1px solid;\r\n  border-left:1px solid;\r\n}\r\n"
        "@media print {\r\na\r\n{  color:blue;\r\n}\r\n}\r\nb\r\n{  color:green;\r\n}\r\n");
    sheet.Minify();
    EXPECT_EQ(TokenText(sheet.ValuebyName(u"border")), "1px solid");
    sheet.RemoveProperty(u"COLOR");
    EXPECT_TRUE(sheet.ValuebyName(u"color").empty());
    EXPECT_TRUE(sheet.Sections()[0]->CompiledValuebyName(u"color").empty());

    const auto tree = MakeTree("body", "div[p#a]");
    sheet.ClearSection(u"div>p");
    EXPECT_EQ(sheet.Sections().Count(), 2);
    TCSSWeightList wl;
    sheet.GetElementSelectors(ById(*tree, u"a"), wl);
    EXPECT_EQ(wl.Count(), 0);

    sheet.AddInlineValue(u"top", u"5px 6px");
    sheet.AddInlineValue(u"nonsense", u"1");
    EXPECT_EQ(TokenText(sheet.ValuebyName(u"top")), "5px");
    EXPECT_EQ(sheet.Sections()[0]->Values.size(), 1u);

    sheet.Clear();
    EXPECT_EQ(sheet.Sections().Count(), 0);
    EXPECT_EQ(sheet.AsString(), u"");
}

// A sheet's rules compile their longhands when first asked for, as the
// declarations were read: the rule's own edits and AddInlineValue, which
// do not compile, leave them as they were, and the first asking on several
// threads at once gives every thread the same longhands.
TEST(StyleSheet, RulesCompileWhenFirstAskedAsRead)
{
    const std::vector<plat::String> blocks = { u"margin: 1px 2px; color: red", u"border: 1px solid #ccc",
        u"width: calc(100% - 2px); font: italic 12px/1.5 Arial, serif", u"padding: 1em; text-decoration: underline red" };
    plat::String text;
    std::vector<std::string> expected;
    for (size_t i = 0; i < blocks.size(); ++i) {
        text += u".r" + plat::IntToStr(int64_t(i)) + u" { " + blocks[i] + u" }\n";
        expected.push_back(test::Describe(test::Rule(blocks[i])->CompiledValues()));
    }

    TCSSStyleSheet sheet;
    sheet.Parse(text);
    ASSERT_EQ(sheet.Sections().Count(), int(blocks.size()));
    sheet.AddInlineValue(u"top", u"5px");
    TCSSSection* second = sheet.Sections()[1];
    TCSSValue added = test::Declaration(u"height", u"4px");
    CompileDeclaration(added, second);
    second->AddValue(added);
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(test::Describe(sheet.Sections()[int(i)]->CompiledValues()), expected[i]) << i;
    EXPECT_EQ(TokenText(sheet.ValuebyName(u"top")), "5px");
    second->Compile();
    EXPECT_EQ(test::Describe(second->CompiledValues()), expected[1] + "; height:4px");

    TCSSStyleSheet shared;
    shared.Parse(text);
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&shared, &s] {
            for (int i = 0; i < shared.Sections().Count(); ++i)
                s.push_back(test::Describe(shared.Sections()[i]->CompiledValues()));
        });
    for (std::thread& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, expected);
}

TEST(StyleSheet, ClassesAndIdsOfTheRules)
{
    TCSSStyleSheet sheet;
    sheet.Parse(u".a .b #c, .a {top:1px} #d::before {top:1px} .e:hover {top:1px} .f::marker {top:1px}");
    plat::TStringList classes, ids;
    sheet.GetAllClasses(classes);
    sheet.GetAllIds(ids);
    const auto sorted = [](const plat::TStringList& L) {
        std::set<std::string> s;
        for (int k = 0; k < L.Count(); ++k)
            s.insert(plat::StringToUTF8(L[k]));
        EXPECT_EQ(s.size(), size_t(L.Count())) << "listed once each";
        return s;
    };
    EXPECT_EQ(sorted(classes), (std::set<std::string> { "a", "b", "e" }));
    EXPECT_EQ(sorted(ids), (std::set<std::string> { "c", "d" }));
}

// Sheets read on several threads at once, the first of them building the
// property registry, each with its own keyword cache and longhand lists,
// come out as one read alone (under ThreadSanitizer: with no race).
TEST(StyleSheet, SheetsReadOnSeveralThreadsAtOnce)
{
    const plat::String text = u"a.x { margin: 0 auto 3px; padding: 1.5em 2em; color: #336699 }\n"
                              u"p > b { font: italic bold 12px/1.4 Arial; border: 1px solid red }\n"
                              u"#i { display: inline-block; width: calc(100% - 4px); --c: blue }\n";
    // Each rule's longhands as name, compiled value and measure.
    const auto compiled = [](const TCSSStyleSheet& Sheet) {
        std::string s = plat::StringToUTF8(Sheet.AsString());
        for (int i = 0; i < Sheet.Sections().Count(); ++i)
            for (const TCSSValue& v : Sheet.Sections()[i]->CompiledValues())
                s += "\n" + plat::StringToUTF8(plat::String(v.Name())) + " " + std::to_string(v.Compiled()) + " "
                    + std::to_string(v.Measure().FValue) + " " + std::to_string(int(v.Measure().FMUnit));
        return s;
    };
    constexpr int kThreads = 4;
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                TCSSStyleSheet sheet;
                sheet.Parse(text);
                results[size_t(t)] = compiled(sheet);
            }
        });
    for (std::thread& t : threads)
        t.join();
    TCSSStyleSheet alone;
    alone.Parse(text);
    const std::string expected = compiled(alone);
    EXPECT_NE(expected.find("margin-top"), std::string::npos);
    for (const std::string& r : results)
        EXPECT_EQ(r, expected);
}
