// The styled node: classes, presentational attributes, the own style sheet,
// tree renames, flags, list markers, box edges and size flags, and a small
// document styled end to end.

#include <gtest/gtest.h>

#include <string>

#include "styleddoc.h"

using namespace qz;

using namespace qz::test;

// The class attribute's text, the list of class hashes and the efMultiClass flag describe the same
// thing and must move together, so each change here is checked on more than one of them.
TEST(StyledNodeClasses, AddRemoveAndHas)
{
    // A bare node on the stack, outside any document, is enough for class and attribute work; no
    // parse or cascade is needed.
    TTestStyled e;
    e.SetTag(u"div");
    e.AddClass(u"b");
    EXPECT_EQ(U8(e.StyleClass()), " b"); // no class before: begins with a blank
    // The size is asserted, not just expected, because the next line indexes the list and must not
    // run on an empty one.
    ASSERT_EQ(e.ClassHashes().size(), 1u);
    EXPECT_EQ(e.ClassHashes()[0], CSSClassRec(u"b"));

    // SetStyleClass replaces the whole attribute, so the earlier " b" is gone. Adding b then gives
    // "a b", and adding a again changes nothing because it is already in the list.
    e.SetStyleClass(u"a");
    e.AddClass(u"b");
    EXPECT_EQ(U8(e.StyleClass()), "a b");
    e.AddClass(u"a");
    EXPECT_EQ(U8(e.StyleClass()), "a b");
    EXPECT_TRUE(e.Flags.Contains(efMultiClass));

    // Removal ignores case: "B" takes out b together with the blank before it. With one class left
    // the multi-class flag has to fall as well.
    e.RemoveClass(u"B");
    EXPECT_EQ(U8(e.StyleClass()), "a");
    EXPECT_FALSE(e.Flags.Contains(efMultiClass));

    // Runs of blanks separate entries and leave no empty ones, so this text gives exactly two,
    // hashed from their lower-case forms and kept in the order written.
    e.SetStyleClass(u"  Note   WIDE ");
    ASSERT_EQ(e.ClassHashes().size(), 2u);
    EXPECT_EQ(e.ClassHashes()[0], CSSClassRec(u"note"));
    EXPECT_EQ(e.ClassHashes()[1], CSSClassRec(u"wide"));
    EXPECT_TRUE(e.HasClass(u"wide"));
    EXPECT_FALSE(e.HasClass(u"WIDE")); // the entries are lower case: callers pass lower case

    // Setting an empty text empties the hash list too. The removal that follows must not bring an
    // empty class attribute into being, which the last check rules out.
    e.SetStyleClass(u"");
    EXPECT_TRUE(e.ClassHashes().empty());
    e.RemoveClass(u"x"); // no class attribute: nothing
    EXPECT_FALSE(e.HasAttribute(u"class"));
}

TEST(StyledNodeClasses, SelectorsSeeClassesAndState)
{
    // Parsed classes are seen before any style is computed.
    Doc d(u"<div id=a class='One two'></div><div id=b></div>");
    // The selector is in lower case while the markup says 'One two'; the match works because class
    // entries are lowered when they are set.
    auto list = d.Root.GetJQueryList(u"div.one.two", false);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetNode(0), &d.E("a"));

    d.Compute();
    // The hover state is kept on the style object, which Compute creates for a node that has none,
    // so Compute has to come first. The selector then sees the new state without another cascade.
    d.E("b").BaseStyle()->ApplyPseudoClass(pcHover, true);
    EXPECT_TRUE(d.E("b").CurrentPC().Contains(pcHover));
    list = d.Root.GetJQueryList(u"div:hover", false);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetNode(0), &d.E("b"));
}

TEST(StyledNodeAttributes, PresentationalAttributesBecomeCSS)
{
    // Each row sets one attribute on a fresh element and gives the exact CSS text expected from
    // it. An empty text means the attribute yields no declaration, either because the tag does not
    // support it (size counts on font, not on div) or because the value is refused. Letter case is
    // kept for align but lowered for dir and valign.
    const struct {
        const char16_t* Tag;
        const char16_t* Name;
        const char16_t* Value;
        const char* Virtual;
    } cases[] = {
        { u"div", u"align", u"center", "text-align:xcenter;" },
        { u"div", u"align", u"Right", "text-align:Right;" },
        { u"table", u"align", u"center", "" },
        { u"div", u"bgcolor", u"", "" },
        { u"div", u"bgcolor", u"#fff", "background-color:#fff;" },
        { u"div", u"dir", u"RTL", "direction:rtl;" },
        { u"div", u"valign", u"Middle", "vertical-align:middle;" },
        { u"div", u"valign", u"nowhere", "" },
        { u"div", u"wrap", u"soft", "white-space:pre-wrap;" },
        { u"div", u"wrap", u"hard", "" },
        { u"font", u"size", u"5", "font-size:24px;" },
        { u"div", u"size", u"5", "" },
        { u"body", u"marginwidth", u"3", "margin-left:3px;margin-right:3px;" },
        { u"div", u"marginwidth", u"3", "" },
        { u"body", u"text", u"red", "color:red;" },
        { u"div", u"title", u"x", "" },
        { u"div", u"face", u"Times", "font-family:'Times';" },
        // Values cannot add declarations of their own.
        { u"div", u"bgcolor", u"red;display:none", "" },
        { u"div", u"width", u"1px}p{color:red", "" },
        { u"div", u"color", u"red !important", "" },
        { u"div", u"face", u"a';color:red;'", "font-family:'a\\';color:red;\\'';" },
        { u"div", u"background", u"x.png\");display:none;(\"",
            "background-image:url(\"x.png\\\");display:none;(\\\"\");" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.Tag) + " " + U8(c.Name) + "=" + U8(c.Value));
        TTestStyled e;
        e.SetTag(c.Tag);
        // The result is checked only for non-empty values; an empty one may return either way.
        // Rows whose value yields no CSS still have to return true, so true does not mean that a
        // declaration was made.
        EXPECT_TRUE(e.SetAttribute(c.Name, c.Value) || *c.Value == 0);
        EXPECT_EQ(U8(e.VirtualSelfStyle()), c.Virtual);
    }
}

TEST(StyledNodeAttributes, ARepeatedAttributeKeepsOneDeclaration)
{
    // The text grows to "width:50;height:5;". The second width removes the first declaration and
    // is appended at the end, which is why height now comes first. Numbers without a unit are
    // passed on as written.
    TTestStyled e;
    e.SetTag(u"td");
    e.SetAttribute(u"width", u"50");
    e.SetAttribute(u"height", u"5");
    e.SetAttribute(u"width", u"60");
    EXPECT_EQ(U8(e.VirtualSelfStyle()), "height:5;width:60;");
}

// Presentational attributes make a section of their own before the style
// attribute's: a property is cleared from whichever holds it.
TEST(StyledNodeOwnStyle, ClearCSSFindsThePropertyInAnyOfTheSections)
{
    // Width comes from a presentational attribute, float and margin from the style attribute, and
    // color from AddCSS.
    TTestStyled e;
    e.SetTag(u"img");
    e.SetAttribute(u"width", u"50");
    e.SetAttribute(u"style", u"float:left; margin:1px");
    e.AddCSS(u"color:red", true, 0);
    // This guards the premise: with a single section the test would pass without showing that
    // ClearCSS looks beyond the first one.
    ASSERT_GT(e.SelfStyleSheet()->Sections().Count(), 1);
    e.ClearCSS(u"float", true);
    EXPECT_TRUE(e.SelfStyleSheet()->ValuebyName(u"float").empty());
    // The property has to leave the attribute text as well as the sheet, or a sheet rebuilt from
    // that text would bring it back. Margin and the width from the other section must survive.
    EXPECT_EQ(U8(e.GetAttribute(u"style")).find("float"), std::string::npos) << U8(e.GetAttribute(u"style"));
    EXPECT_NE(U8(e.GetAttribute(u"style")).find("margin"), std::string::npos);
    EXPECT_FALSE(e.SelfStyleSheet()->ValuebyName(u"width").empty());
}

TEST(StyledNodeOwnStyle, AddCSSKeepsTheStyleAttribute)
{
    TTestStyled e;
    e.SetTag(u"div");
    e.SetAttribute(u"style", u"margin:0");
    e.AddCSS(u"color:red", true, 0);
    const std::string style = U8(e.SelfStyle());
    EXPECT_NE(style.find("margin"), std::string::npos) << style;
    EXPECT_NE(style.find("color"), std::string::npos) << style;
    // AddCSS has parsed the style attribute into the own sheet on the way. Doc's cascade reads
    // this flag and does not replay the attributes of an element that has it.
    EXPECT_TRUE(e.Flags.Contains(efSelfStyleProcessed));

    e.ClearCSS(u"color", true);
    EXPECT_EQ(U8(e.SelfStyle()).find("color"), std::string::npos);
    EXPECT_TRUE(e.SelfStyleSheet()->ValuebyName(u"color").empty());

    // A new style attribute replaces the sheet built from the old one.
    e.SetAttribute(u"style", u"color:green");
    // The old sheet is dropped at once and no new one is built until something needs it. AddCSS
    // below is what builds it, from the current attribute text, so color is found and the earlier
    // margin is not.
    EXPECT_EQ(e.SelfStyleSheet(), nullptr);
    e.AddCSS(u"width:1px", false, 0);
    EXPECT_TRUE(e.SelfStyleSheet()->ValuebyName(u"margin").empty());
    EXPECT_FALSE(e.SelfStyleSheet()->ValuebyName(u"color").empty());
    EXPECT_FALSE(e.SelfStyleSheet()->ValuebyName(u"width").empty());

    // Sheet and flag go together. If the flag stayed set with the sheet gone, Doc's cascade would
    // skip the element's attributes.
    e.ClearSelfStyle();
    EXPECT_EQ(e.SelfStyleSheet(), nullptr);
    EXPECT_FALSE(e.Flags.Contains(efSelfStyleProcessed));
}

TEST(StyledNodeOwnStyle, VirtualCSSReplacesEarlierDeclarations)
{
    // CSS() replaces by property: color:red is taken out and color:blue appended, while width
    // stays where it was. Blank or malformed text must leave the result untouched, not clear it.
    TTestStyled e;
    e.SetTag(u"div");
    e.CSS(u"color:red;width:5px");
    e.CSS(u"color:blue");
    EXPECT_EQ(U8(e.VirtualSelfStyle()), "width:5px;color:blue;");
    e.CSS(u"   ");
    e.CSS(u"}{"); // no rule: nothing added
    EXPECT_EQ(U8(e.VirtualSelfStyle()), "width:5px;color:blue;");
}

TEST(StyledNodeOwnStyle, ASharedSheetIsReplacedNotChanged)
{
    // The sheet lives on the stack and its counter is set by hand, so a node may lower the count
    // but must never delete the sheet.
    TCSSStyleSheet shared;
    shared.Parse(u"*{color:red}", int32_t(CSSOwnStyleWeight));
    // This one reference stands for the node below. SetSelfStyleSheet takes it over without adding
    // another, which is why the count is 0 once AddCSS has let go of the sheet.
    shared.RefCounter = 1;
    {
        // The inner block ends the nodes' lives while the shared sheet still exists, so the
        // counter can be read after their destructors have run.
        TTestStyled e;
        e.SetTag(u"div");
        e.SetAttr(u"style", u"color:red");
        e.SetSelfStyleSheet(&shared);
        e.AddCSS(u"width:5px", false, 0);
        // Writing to a sheet held by reference first gives the node one of its own. The new width
        // must not show up in the shared sheet, and color must still be found in the node's.
        EXPECT_NE(e.SelfStyleSheet(), &shared);
        EXPECT_EQ(shared.RefCounter, 0);
        EXPECT_TRUE(shared.ValuebyName(u"width").empty());
        EXPECT_FALSE(e.SelfStyleSheet()->ValuebyName(u"color").empty());

        TTestStyled f;
        shared.RefCounter = 1;
        f.SetSelfStyleSheet(&shared);
    } // f drops its reference and frees nothing
    EXPECT_EQ(shared.RefCounter, 0);
}

TEST(StyledNodeOwnStyle, TheStyleAttributeBeatsPresentationalAttributes)
{
    // Both elements set the same property twice, once by attribute and once by style, so only the
    // order of the two in the cascade decides the result.
    Doc d(u"<div id=a bgcolor=red style='background-color:blue'>x</div>"
          u"<table id=t width=100 style='width:50px'><tr><td>y</td></tr></table>");
    d.Compute();
    // Colors are read as alpha, red, green, blue, one byte each: 0xFF0000FF is opaque blue.
    EXPECT_EQ(d.E("a").BaseStyle()->BackgroundColor(), 0xFF0000FFu);
    EXPECT_EQ(d.E("t").BaseStyle()->Width().AsPixels(), 50);
}

TEST(StyledNodeTree, RenamesAfterParsing)
{
    // The renames are done by the parse alone, as Compute is never called. The nodes are looked up
    // by id because the tag names in the markup no longer apply: a body inside the body becomes
    // xbody, and c:blue becomes a span that carries the color as virtual CSS.
    Doc d(u"<html><body><div><body id=inner><c:blue id=c>x</c:blue></body></div></body></html>");
    EXPECT_EQ(U8(d.E("inner").Tag()), "xbody");
    TTestStyled& c = d.E("c");
    EXPECT_EQ(U8(c.Tag()), "span");
    EXPECT_EQ(U8(c.VirtualSelfStyle()), "color:blue;");
}

TEST(StyledNodeFlags, SetFlagWalksTheTree)
{
    Doc d(u"<div id=a><p id=b><span id=c></span></p></div>");
    // The before and after boxes hang in slots of their own and not among the children, so a walk
    // that follows children alone would miss them.
    d.E("b").BeforeSlot() = std::make_unique<TTestStyled>();
    d.E("b").AfterSlot() = std::make_unique<TTestStyled>();
    TStyledHTMLNode& before = *d.E("b").Before();
    TStyledHTMLNode& after = *d.E("b").After();

    // The third argument sends the flag up to the ancestors, the fourth down through the subtree.
    // Here it goes down only, so the root stays without it.
    d.E("a").SetFlag(efVisible, true, false, true, nullptr);
    // The casts give the braced list a single element type; with mixed pointer types it would not
    // compile.
    for (TStyledHTMLNode* e : { (TStyledHTMLNode*)&d.E("a"), (TStyledHTMLNode*)&d.E("c"), &before, &after })
        EXPECT_TRUE(e->Flags.Contains(efVisible));
    EXPECT_FALSE(d.Root.Flags.Contains(efVisible));

    d.E("c").SetFlag(efDrawn, true, true, false, nullptr);
    EXPECT_TRUE(d.Root.Flags.Contains(efDrawn));
    // The last argument names the node where the climb ends. Given the starting node itself, the
    // flag never reaches its parent b.
    d.E("c").SetFlag(efHasBorder, true, true, false, &d.E("c"));
    EXPECT_FALSE(d.E("b").Flags.Contains(efHasBorder));

    // A subtree already completely drawn is taken as done.
    d.E("b").Flags.Include(efCompletelyDrawn);
    // The walk down from a meets b, finds the flag already set and turns back, so c below it is
    // never reached.
    d.E("a").SetFlag(efCompletelyDrawn, true, false, true, nullptr);
    EXPECT_FALSE(d.E("c").Flags.Contains(efCompletelyDrawn));
}

TEST(StyledNodeMarkers, ListMarkerText)
{
    // Letters count without a zero digit: 26 is Z, 27 = 1*26+1 is aa, 53 = 2*26+1 is BA, 702 =
    // 26*26+26 is zz, and 703 needs a third letter. Roman and letter styles have no text for 0,
    // while the decimal and disk rows print the plain number, even a negative one.
    const struct {
        TListStyleType Type;
        int N;
        const char* Text;
    } cases[] = {
        { lstUpperRoman, 1994, "MCMXCIV" },
        { lstLowerRoman, 4, "iv" },
        { lstLowerRoman, 0, "" },
        { lstLowerAlpha, 2, "b" },
        { lstUpperLatin, 26, "Z" },
        { lstLowerAlpha, 27, "aa" },
        { lstLowerAlpha, 28, "ab" },
        { lstUpperAlpha, 53, "BA" },
        { lstLowerLatin, 702, "zz" },
        { lstLowerLatin, 703, "aaa" },
        { lstLowerAlpha, 0, "" },
        { lstDecimal, 0, "0" },
        { lstDisk, -3, "-3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(TStyledHTMLNode::ListMarkerText(c.Type, c.N)), c.Text) << int(c.Type) << " " << c.N;
}

TEST(StyledNodeMarkers, Counters)
{
    Doc d(u"<div id=a><p id=b></p><p id=c><span id=d></span></p></div>");
    // Setting the same name twice overwrites the value in place; a second entry would make the
    // size 2.
    d.E("b").SetCounter(u"n", 4);
    d.E("b").SetCounter(u"n", 5);
    EXPECT_EQ(d.E("b").Counters().size(), 1u);
    EXPECT_TRUE(d.E("b").Flags.Contains(efHasCounters));
    d.E("a").SetCounter(u"n", 10);
    // Both b and a hold a counter n. The search from d reaches b, the sibling before its parent,
    // ahead of the ancestor a, so 5 becomes 6 and a keeps 10.
    d.E("d").IncrementCounter(u"n"); // parent's preceding sibling first
    EXPECT_EQ(d.E("b").Counters()[0].Value, 6);
    EXPECT_EQ(d.E("a").Counters()[0].Value, 10);
    d.E("d").IncrementCounter(u"missing");

    // At the integer limit counters and list numbers stop, not wrap round.
    d.E("b").SetCounter(u"n", INT32_MAX);
    d.E("d").IncrementCounter(u"n");
    EXPECT_EQ(d.E("b").Counters()[0].Value, INT32_MAX);
    // The list starts at INT32_MAX, so the second item would need 2147483648. It repeats the last
    // number instead.
    Doc list(u"<ol id=o start=2147483647 style='list-style-type:decimal'><li>a</li><li id=second>b</li></ol>");
    list.Compute();
    EXPECT_EQ(U8(list.E("second").InnerText()), "\r\n2147483647. b");
}

TEST(StyledNodeBox, EdgesAndRectangles)
{
    // The padding shorthand runs top, right, bottom, left, so four different values show which
    // side ends up where.
    Doc d(u"<div id=v style='margin-top:5px;margin-left:7px;padding:1px 2px 3px 4px;border:2px solid'></div>"
          u"<div id=r style='direction:rtl;padding-left:4px;padding-right:9px'></div>");
    TTestStyled& v = d.E("v");
    d.Compute();
    // The top and bottom margins are left to layout (which set 5 here);
    // turned sides swap.
    v.MarginTop = 5;
    v.Flags.Include(efVertical);
    // In a vertical box the top margin 5 moves to the left and the left margin 7 to the top; in
    // the same way the left padding 4 becomes the top one and the top padding 1 the left one.
    v.CalcBoxEdges();
    EXPECT_EQ(v.MarginLeft, 5);
    EXPECT_EQ(v.MarginTop, 7);
    EXPECT_EQ(v.PaddingTop, 4);
    EXPECT_EQ(v.FPaddingLeft, 1);
    EXPECT_EQ(v.BorderTop, 2);

    v.Flags.Exclude(efVertical);
    v.CalcBoxEdges();
    // The turned pass left 7 in MarginTop, and CalcBoxEdges does not reset it for an upright box,
    // so the layout value has to be put back by hand.
    v.MarginTop = 5;
    // The rectangle is left, top, right, bottom, so the box is 100 wide and 200 high. The right
    // and bottom margins are zero and do not appear in the sums below.
    v.FOuterRect = { 10, 20, 110, 220 };
    v.CalcRects();
    EXPECT_FLOAT_EQ(v.InnerWidth, 100 - 7 - 4 - 2 - 2 - 2);
    EXPECT_FLOAT_EQ(v.InnerHeight, 200 - 5 - 1 - 3 - 2 - 2);
    const plat::TRectF in = v.InnerRect();
    EXPECT_FLOAT_EQ(in.Left, 10 + 7 + 2 + 4);
    EXPECT_FLOAT_EQ(in.Top, 20 + 5 + 2 + 1);
    EXPECT_EQ(v.PageX(), 23);
    // Each rectangle lies one edge further in: 10 + 7 margin gives 17, + 2 border gives 19, + 4
    // padding gives the 23 of the content.
    EXPECT_FLOAT_EQ(v.BorderRect().Left, 17);
    EXPECT_FLOAT_EQ(v.PaddingRect().Left, 19);

    TTestStyled& r = d.E("r");
    // The accessors swap left and right for right-to-left text, and RTLInc moves the position
    // backwards: 10 - 3 = 7.
    EXPECT_EQ(r.PaddingLeft(), 9);
    EXPECT_EQ(r.PaddingRight(), 4);
    int x = 10;
    r.RTLInc(x, 3);
    EXPECT_EQ(x, 7);
}

TEST(StyledNodeBox, SizeFlags)
{
    // The whole flag word is compared, so a change to any bit shows up. Rows are best read against
    // the first: a plain block has the two lowest bits in the fixed container and lacks them in
    // the loose one, float:left loses them in both, and a width in pixels restores them in both.
    const struct {
        const char16_t* Style;
        uint32_t InFixed; // inside a container of fixed width
        uint32_t InLoose; // inside a floated container without width
    } cases[] = {
        { u"", 0xC0F, 0xC0C },
        { u"float:left", 0xC0C, 0xC0C },
        { u"float:left;width:50%", 0xC0E, 0xC0C },
        { u"width:30px;float:left", 0xC0F, 0xC0F },
        { u"display:inline", 0xFF0F, 0xFF0F },
        { u"display:inline;margin-left:10%", 0xFF0B, 0xFF03 },
        { u"position:absolute;left:0;right:0", 0xC0E, 0xC0C },
        { u"float:left;min-width:10px;max-width:50%", 0xCBC, 0xC3C },
        { u"height:20px", 0xF0F, 0xF0C },
        { u"height:50%", 0xC0F, 0xC0C },
        { u"float:left;margin-left:10%", 0xC08, 0xC00 },
        { u"float:left;margin-left:10px;margin-right:10px", 0xC0C, 0xC0C },
        // An auto margin is not set: with no other horizontal side set the
        // horizontal box is fixed although a vertical margin is relative.
        { u"float:left;margin-top:10%;margin-left:auto", 0x00C, 0x00C },
        // Paddings given by the shorthand alone, on each axis.
        { u"display:inline;padding:5%", 0xF30B, 0xF303 },
        { u"float:left;padding:0 10%", 0x008, 0x000 },
        { u"float:left;padding:10% 0 0", 0x008, 0x000 },
        { u"padding:1px 2px 10%", 0x00B, 0x000 },
        { u"float:left;min-height:5px;max-height:5px;margin:0 2%", 0xFF08, 0xFF00 },
        { u"display:none", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.Style));
        // The same style is put into both containers of one document, so the two results differ
        // only through the parent.
        Doc d(u"<div id=fixed style='width:400px'><div id=a style='" + plat::String(c.Style)
            + u"'></div></div><div id=loose style='float:left'><div id=b style='" + plat::String(c.Style)
            + u"'></div></div>");
        d.Compute();
        d.SizeFlags();
        // These two checks confirm the containers themselves; without them a wrong result for a or
        // b could come from the parent.
        EXPECT_EQ(d.E("fixed").SizeFlags() & 0x3, 0x3u);
        EXPECT_EQ(d.E("loose").SizeFlags() & 0x3, 0x0u);
        EXPECT_EQ(d.E("a").SizeFlags(), c.InFixed);
        EXPECT_EQ(d.E("b").SizeFlags(), c.InLoose);
    }
}

TEST(StyledNodeBox, GrowtoContainerStopsAtAFixedWidth)
{
    Doc d(u"<div id=fixed style='width:400px'><div id=mid style='float:left'><div id=in style='float:left'>"
          u"</div></div></div>");
    d.Compute();
    d.SizeFlags();
    // The climb marks the starting node, the floated box around it and the fixed-width box too,
    // and ends there, leaving the root unmarked.
    d.E("in").GrowtoContainer();
    for (const char* id : { "in", "mid", "fixed" })
        EXPECT_TRUE(d.E(id).SizeFlags() & sfGrowToContainer) << id;
    EXPECT_FALSE(d.Root.SizeFlags() & sfGrowToContainer);
}

TEST(StyledNodeBox, SizesAndClassification)
{
    Doc d(u"<div id=fixed style='width:400px'><div id=a style='max-width:50%;min-width:10px'></div></div>"
          u"<div id=loose style='float:left'><div id=b style='max-width:50%'></div>"
          u"<span id=s style='position:relative'><b id=i>x</b></span></div>");
    d.Compute();
    d.SizeFlags();
    // No layout runs here, so the width that percentages refer to is set by hand: 50% of 400 gives
    // the 200 below.
    d.E("fixed").InnerWidth = 400;
    EXPECT_EQ(d.E("a").MaxWidth(), 200);
    EXPECT_EQ(d.E("a").MinWidth(), 10);
    // A percentage of an open width cannot be resolved, so the result is 2 to the power 30, the
    // same value that an unset maximum height gives. A float holds it exactly, so a plain
    // comparison works.
    EXPECT_EQ(d.E("b").MaxWidth(), 1073741824.0f);
    EXPECT_EQ(d.E("b").MaxHeight(), 1073741824.0f);

    EXPECT_TRUE(d.E("a").IsBlock());
    EXPECT_FALSE(d.E("s").IsBlock());
    EXPECT_TRUE(d.E("loose").IsBlockContainer());
    EXPECT_FALSE(d.E("a").IsBlockContainer());
    EXPECT_TRUE(d.E("loose").OutofFlow());
    EXPECT_TRUE(d.E("a").InFlow());
    EXPECT_EQ(d.E("i").Container(), &d.E("loose")); // inline ancestors are skipped
    // For absolute placement the inline span does count, because it is positioned.
    EXPECT_EQ(d.E("i").AbsoluteContainer(), &d.E("s"));
    EXPECT_EQ(d.E("i").NearestBlockParent(), &d.E("loose"));
    EXPECT_TRUE(d.E("b").RelativeWidth()); // the floated container's own width is open
    EXPECT_FALSE(d.E("fixed").RelativeWidth());
}

TEST(StyledNodeEndToEnd, ParseStyleAndRead)
{
    // x takes its values from four places: color and border from its style attribute, the left
    // margin from p.note, the padding from #x and the display from div p. Its class is written
    // 'Note' and still matches.
    Doc d(u"<div id=box><p id=x class='Note' style='border:2px solid; color:blue'>t</p>"
          u"<p id=y class=note bgcolor='red;display:none' align=center>u</p>"
          u"<ol id=list start=3 style='list-style-type:upper-roman'><li id=li1>a</li><li id=li2>b</li></ol></div>",
        u"p.note { color: red; margin-left: 8px } #x { padding: 4px } div p { display: block }");
    d.Compute();
    TTestStyled& x = d.E("x");
    TBaseElementStyle& sx = *x.BaseStyle();
    EXPECT_EQ(sx.TextColor(), 0xFF0000FFu); // the style attribute beats the sheet
    EXPECT_EQ(x.MarginLeft, 8);
    EXPECT_EQ(x.PaddingTop, 4);
    EXPECT_EQ(x.BorderTop, 2);
    EXPECT_EQ(sx.Display(), dsBlock);

    TTestStyled& y = d.E("y");
    TBaseElementStyle& sy = *y.BaseStyle();
    EXPECT_EQ(sy.TextColor(), 0xFFFF0000u);
    // The bgcolor value is refused as a whole, so neither the display nor the red background in it
    // takes effect.
    EXPECT_EQ(sy.Display(), dsBlock); // the injected declaration never arrives
    EXPECT_EQ(sy.TextAlign(), thXCenter);
    EXPECT_FALSE(sy.BackgroundPresent());

    // The list starts at 3, so the second item is 4, IV in upper-case Roman, and the marker is
    // part of the inner text.
    EXPECT_EQ(U8(d.E("li2").InnerText()), "\r\nIV. b");
    // No element in this markup has a lang attribute, so en is the fallback.
    EXPECT_EQ(U8(d.E("li1").Lang()), "en");
}

// A box that starts its own formatting context keeps its children's
// margins inside, as the root does.
TEST(StyledNodeBox, FormattingContextsKeepTheirChildrensMargins)
{
    // The first two boxes start a context in different ways, by overflow and by display; v is the
    // plain box that shows the difference.
    Doc d(u"<div id=o style='overflow:hidden'></div><div id=r style='display:flow-root'></div><div id=v></div>");
    d.Compute();
    EXPECT_FALSE(d.E("o").CanCollapseMargin(0));
    EXPECT_FALSE(d.E("r").CanCollapseMargin(2));
    EXPECT_TRUE(d.E("v").CanCollapseMargin(0));
}

TEST(StyledNodeBox, MarginTestsColumnsAndContainers)
{
    // Sides are given by number: 0 is the top and 3 the left, as the two HasMargin checks on a
    // show.
    Doc d(u"<div id=a style='column-width:100px;column-gap:10px;margin-top:5px;margin-left:auto'>"
          u"<p id=b style='position:fixed;background-color:red'><span id=c><i id=i>t</i></span></p>"
          u"<p id=e style='border-top:1px solid;margin-top:3px'></p><p id=f style='padding-top:2px;margin-top:1px'>"
          u"</p><div id=g style='column-count:3;float:left'></div><span id=t style='transform:rotate(1deg)'></span>"
          u"</div>",
        u"p { display: block }");
    d.Compute();
    TTestStyled& a = d.E("a");
    // Margin collapsing needs nothing between the margin and the content,
    // set margin or not, and no formatting context of its own; an auto
    // margin is no margin.
    EXPECT_TRUE(a.CanCollapseMargin(0));
    EXPECT_TRUE(a.CanCollapseMargin(2));
    EXPECT_FALSE(d.E("g").CanCollapseMargin(0));
    EXPECT_FALSE(d.E("e").CanCollapseMargin(0));
    EXPECT_FALSE(d.E("f").CanCollapseMargin(0));
    EXPECT_FALSE(d.E("g").CanCollapseMargin(1)); // floated
    EXPECT_TRUE(a.HasMargin(0));
    EXPECT_FALSE(a.HasMargin(3));
    EXPECT_FALSE(d.E("b").HasMargin(0)); // out of flow

    // Columns from the widths: (inner width + gap) / (gap + width).
    a.InnerWidth = 320;
    EXPECT_EQ(a.ColumnCount(), 3);
    a.InnerWidth = 50;
    EXPECT_EQ(a.ColumnCount(), 0);
    EXPECT_EQ(d.E("g").ColumnCount(), 3);
    EXPECT_EQ(d.E("e").ColumnCount(), 1);

    // The fixed box is two levels up, beyond the inline span, so the whole chain of ancestors is
    // searched.
    EXPECT_TRUE(d.E("i").InFixedContainer());
    EXPECT_FALSE(d.E("e").InFixedContainer());
    EXPECT_TRUE(d.E("t").IsAbsoluteContainer()); // a transform positions
    EXPECT_FALSE(d.E("c").IsAbsoluteContainer());
    // Inline elements show the background of their block.
    EXPECT_EQ(d.E("i").BackgroundColor(), 0xFFFF0000u);
    EXPECT_EQ(d.E("e").BackgroundColor(), 0u);

    plat::TStringList L;
    d.E("c").DebugPrint(u" ", L);
    // One line each for the span, the i inside it and the text. The text node has no tag, so its
    // name is empty, and the indent grows from one blank to five over the two levels.
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(U8(L[0]), "&nbsp;<b>span</b>#c<span color=\"green\"></span> [0, 0] (0, 0, 0, 0)<br>");
    EXPECT_EQ(U8(L[2]), "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<b></b><span color=\"green\">t</span> [0, 0] (0, 0, 0, 0)<br>");
}

namespace {

// Supplies line numbers directly, so SameLine can be tested without laying out any text.
class TLinedNode : public TTestStyled {
public:
    int First = 0, Last = 0;
    int StartLine() override { return First; }
    int EndLine() override { return Last; }
};

} // namespace

TEST(StyledNodeBox, SameLineNeedsOneContainerAndOverlappingLines)
{
    TTestStyled box, other;
    const struct {
        int AFirst, ALast, BFirst, BLast;
        bool SameContainer, Expected;
    } cases[] = {
        { 2, 3, 3, 5, true, true },
        { 1, 1, 2, 2, true, false },
        { 4, 6, 1, 4, true, true },
        { 2, 3, 3, 5, false, false },
    };
    for (const auto& c : cases) {
        TLinedNode a, b;
        a.First = c.AFirst, a.Last = c.ALast, b.First = c.BFirst, b.Last = c.BLast;
        // The container is set directly, since these nodes belong to no tree from which it could
        // be worked out.
        a.FContainer = &box;
        b.FContainer = c.SameContainer ? &box : &other;
        EXPECT_EQ(a.SameLine(b), c.Expected) << c.AFirst << ".." << c.ALast << " " << c.BFirst << ".." << c.BLast;
    }
}
