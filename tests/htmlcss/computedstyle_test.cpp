// The computed style: loading matched declarations, the appliers and their
// cached values, inheritance, lookups, change detection, transitions and
// animations.

#include <gtest/gtest.h>

#include "htmlcss/property/cssregistry.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/transform.h"
#include "styletree.h"

using namespace qz;
using FS = TQzFontStyle;

namespace {

// Two compiled lists are joined into one, so each of the three ids appears twice and the blue and
// auto declarations weigh more than the first three. Six declarations must shrink to three
// entries, with the later one kept for each id.
TEST(LoadProps, WinnersFirstAndAutoLengthsAbsent)
{
    test::TRules rules;
    test::TTestElement e;
    // Ascending weight: the later declarations win.
    test::TTestMatched wl = rules.Compiled(u"width: 100px; margin-left: 5px; color: red");
    for (PCSSValue v : rules.Compiled(u"width: auto; margin-left: auto; color: blue").Items)
        wl.Items.push_back(v);
    test::Compute(e, wl);
    // One entry per id, the winner.
    EXPECT_EQ(e.Style.FProps.size(), 3u);
    // Colours are 32 bits with alpha in the top byte, then red, green and blue. Opaque blue is
    // therefore 0xFF0000FF, and the losing red would have been 0xFFFF0000.
    EXPECT_EQ(e.Style.FindOwnProp(cspColor)->Compiled(), 0xFF0000FFu);
    EXPECT_EQ(e.Style.TextColor(), 0xFF0000FFu);
    // The auto width wins and leaves width unset; an auto margin stays.
    EXPECT_FALSE(e.Style.Present(cspWidth));
    // Width() and MarginLeft() both read as auto here, although only the margin has an entry.
    // Present() is what tells a declared auto from an unset property.
    EXPECT_TRUE(e.Style.Width().GetAuto());
    EXPECT_TRUE(e.Style.Present(cspMarginLeft));
    EXPECT_TRUE(e.Style.MarginLeft().GetAuto());

    // An empty list: no entries, no applier, the cached values as Reset
    // and Inherit left them.
    test::TTestMatched none;
    // Block is set by hand because it differs from the inline default. If loading an empty list
    // ran an applier or reset the cached display, the last check would see it.
    e.Style.fDisplay = dsBlock;
    e.Style.LoadProps(none, false);
    EXPECT_TRUE(e.Style.FProps.empty());
    EXPECT_TRUE(e.Style.PropertySet.Empty());
    EXPECT_EQ(e.Style.fDisplay, dsBlock);
}

// With the second argument true, LoadProps keeps the entries already there and does not merge
// equal ids: two old and two new ones make four. A lookup takes the first match, so opacity reads
// .25 and not .5. The appliers run for the new entries too, which moves the cached display from
// block to inline-block.
TEST(LoadProps, AppendPutsKeyFramesInFront)
{
    test::TRules rules;
    test::TTestElement e;
    test::Compute(e, rules.Compiled(u"opacity: .5; display: block"));
    e.Style.LoadProps(rules.Written(u"opacity: .25; display: inline-block"), true);
    EXPECT_EQ(e.Style.FProps.size(), 4u);
    EXPECT_FLOAT_EQ(e.Style.Opacity(), .25f);
    EXPECT_EQ(e.Style.fDisplay, dsInlineBlock);
}

// Decoration lines add up as the appliers run: underline followed by line-through leaves both
// bits, while a later none wipes what came before. Run from heaviest to lightest, the second row
// would end with underline instead of 0, so the order is part of the result.
TEST(LoadProps, AppliersRunInAscendingWeight)
{
    struct TCase {
        const char16_t* Declarations; // ascending weight
        uint64_t TextStyle;
        // The value expected in Clear: 1 when none follows left, 3 for both.
        uint8_t Clear;
    };
    const uint64_t underline = TQzFontStyles { FS::qfsUnderline }.Bits();
    const uint64_t strike = TQzFontStyles { FS::qfsStrikeOut }.Bits();
    const TCase cases[] = {
        { u"text-decoration-line: underline; text-decoration-line: line-through", underline | strike, 0 },
        { u"text-decoration-line: underline; text-decoration-line: none", 0, 0 },
        { u"text-decoration: underline line-through", underline | strike, 0 },
        { u"clear: left; clear: none", 0, 1 },
        { u"clear: both", 0, 3 },
    };
    for (const TCase& c : cases) {
        // Rules and element are made anew for each row, so no cached style bit can leak from one
        // case into the next.
        test::TRules rules;
        test::TTestElement e;
        test::Compute(e, rules.Written(c.Declarations));
        EXPECT_EQ(e.Style.CalculatedTextStyle.Bits(), c.TextStyle) << plat::StringToUTF8(c.Declarations);
        EXPECT_EQ(e.Style.Clear, c.Clear) << plat::StringToUTF8(c.Declarations);
    }
}

TEST(Appliers, NumbersAndWeights)
{
    struct TCase {
        const char16_t* Declaration;
        int ZIndex;
        float Zoom;
        uint64_t TextStyle;
    };
    const uint64_t bold = TQzFontStyles { FS::qfsBold }.Bits();
    const uint64_t light = TQzFontStyles { FS::qfsLight }.Bits();
    const uint64_t ultraLight = TQzFontStyles { FS::qfsUltraLight }.Bits();
    const TCase cases[] = {
        { u"z-index: 1000000000", 100000000, 1, 0 },
        { u"z-index: 2.5", 2, 1, 0 },
        { u"z-index: -3", -3, 1, 0 },
        // Limited both ways: a huge negative value does not wrap round.
        { u"z-index: -1e12", -100000000, 1, 0 },
        { u"zoom: 150%", 0, 1.5f, 0 },
        { u"zoom: 2", 0, 2, 0 },
        { u"font-weight: 299", 0, 1, ultraLight },
        { u"font-weight: 300", 0, 1, light },
        { u"font-weight: 600", 0, 1, 0 },
        { u"font-weight: 601", 0, 1, bold },
        { u"font-weight: lighter", 0, 1, light },
        { u"font-weight: bold", 0, 1, bold },
        { u"font-style: italic", 0, 1, TQzFontStyles { FS::qfsItalic }.Bits() },
    };
    for (const TCase& c : cases) {
        test::TRules rules;
        test::TTestElement e;
        test::Compute(e, rules.Compiled(c.Declaration));
        const std::string label = plat::StringToUTF8(c.Declaration);
        EXPECT_EQ(e.Style.ZIndex, c.ZIndex) << label;
        EXPECT_FLOAT_EQ(e.Style.Zoom, c.Zoom) << label;
        EXPECT_EQ(e.Style.CalculatedTextStyle.Bits(), c.TextStyle) << label;
    }
}

// The parent gets values that differ from the initial ones, such as flex against inline or z-index
// 7 against 0, so a child that ignored the keyword would be noticed. The parent has to be computed
// first, because the child takes over its computed values.
TEST(Appliers, KeywordsAndInherit)
{
    test::TRules rules;
    test::TTestElement parent;
    test::TTestElement child(&parent);
    test::Compute(parent,
        rules.Compiled(u"display: flex; position: relative; white-space: pre; visibility: hidden; direction: rtl; "
                       u"word-break: break-all; z-index: 7; zoom: 2; font-weight: bold; text-decoration: underline; "
                       u"pointer-events: none; cursor: pointer; float: left"));
    EXPECT_EQ(parent.Style.fDisplay, dsFlex);
    EXPECT_EQ(parent.Style.fPosition, epRelative);
    EXPECT_EQ(parent.Style.WhiteSpace, wsPre);
    EXPECT_EQ(parent.Style.Visibility, cvHidden);
    EXPECT_EQ(parent.Style.CalculatedDirection, cdRTL);
    EXPECT_EQ(parent.Style.CalculatedWordBreak, wbBreakAll);

    // "inherit" takes the parent's value, never the low bits of its mark.
    test::Compute(child,
        rules.Compiled(u"display: inherit; position: inherit; white-space: inherit; visibility: inherit; "
                       u"direction: inherit; word-break: inherit; z-index: inherit; zoom: inherit; "
                       u"font-weight: inherit; text-decoration: inherit; pointer-events: inherit; "
                       u"cursor: inherit; float: inherit"));
    // Display, position, z-index and float do not inherit by themselves in CSS, so these values
    // can reach the child only through the keyword.
    EXPECT_EQ(child.Style.fDisplay, dsFlex);
    EXPECT_EQ(child.Style.fPosition, epRelative);
    EXPECT_EQ(child.Style.WhiteSpace, wsPre);
    EXPECT_EQ(child.Style.Visibility, cvHidden);
    EXPECT_EQ(child.Style.CalculatedDirection, cdRTL);
    EXPECT_EQ(child.Style.CalculatedWordBreak, wbBreakAll);
    EXPECT_EQ(child.Style.ZIndex, 7);
    EXPECT_FLOAT_EQ(child.Style.Zoom, 2);
    // Weight and decoration share one set of style bits. Inheriting one must not drop the other,
    // so both are looked for in the same set.
    EXPECT_TRUE(child.Style.CalculatedTextStyle.Contains(FS::qfsBold));
    EXPECT_TRUE(child.Style.CalculatedTextStyle.Contains(FS::qfsUnderline));
    EXPECT_EQ(child.Style.PointerEvents(), peNone);
    EXPECT_EQ(child.Style.Cursor(), ecPointer);
    EXPECT_EQ(child.Style.Float(), fLeft);
    // Direction is read twice, as the cached CalculatedDirection above and through the accessor
    // here, and the two must agree.
    EXPECT_EQ(child.Style.Direction(), cdRTL);

    // At the root "inherit" gives the defaults.
    test::TTestElement root;
    test::Compute(root, rules.Compiled(u"display: inherit; position: inherit; visibility: inherit; float: inherit"));
    EXPECT_EQ(root.Style.fDisplay, dsInline);
    EXPECT_EQ(root.Style.fPosition, epStatic);
    EXPECT_EQ(root.Style.Visibility, cvVisible);
    EXPECT_EQ(root.Style.Float(), fNone);
}

// "inherit" on a margin or padding takes the parent's length (through a
// chain of inherits), in the font of the style that set it; with nothing
// set above it is the initial 0.
TEST(Appliers, InheritedMarginsAndPaddings)
{
    test::TRules rules;
    test::TTestElement grand;
    test::TTestElement parent(&grand);
    test::TTestElement child(&parent);
    // The set-up separates the fonts: 4em at 10px is 40 pixels. If the parent resolved the
    // inherited 4em in its own 20px font, it would get 80.
    test::Compute(grand, rules.Compiled(u"font-size: 10px; padding-left: 4em; margin-top: 7px"));
    test::Compute(parent, rules.Compiled(u"font-size: 20px; padding-left: inherit; margin-top: inherit"));
    // No style above declares padding-right, so this inherit runs up the whole chain without
    // finding a length and has to end at 0.
    test::Compute(child, rules.Compiled(u"padding-left: inherit; margin-top: inherit; padding-right: inherit"));
    EXPECT_FLOAT_EQ(grand.Style.PaddingLeftPx(), 40);
    EXPECT_FLOAT_EQ(parent.Style.PaddingLeftPx(), 40);
    EXPECT_FLOAT_EQ(child.Style.PaddingLeftPx(), 40);
    EXPECT_FLOAT_EQ(child.Style.MarginTopPx(), 7);
    EXPECT_FLOAT_EQ(child.Style.PaddingRightPx(), 0);
    EXPECT_FLOAT_EQ(child.Style.MarginTop().AsPixels(), 7);
    // The inherited measure is still in em and has not been turned into pixels. Whoever reads it
    // must therefore use the font of the style that declared it.
    EXPECT_EQ(child.Style.PaddingLeft().FMUnit, muEM);
}

TEST(Appliers, BackgroundsCountersAndAnimations)
{
    test::TRules rules;
    test::TTestElement e;
    // The inner width is the reference for the horizontal background position: 50% of 200 gives
    // the 100 pixels expected below.
    e.InnerWidth = 200;
    test::Compute(e,
        rules.Written(u"background-image: url(a.png); background-position: 50% 10px; background-size: cover; "
                      u"counter-reset: item 3; counter-increment: item; animation-name: spin; "
                      u"animation-duration: 2s"));
    // This reference is read again after Reset at the end of the test, so Reset has to clear the
    // background object in place and not replace it.
    TElementBackground& b = e.Style.Background();
    EXPECT_EQ(b.Url, u"a.png");
    EXPECT_FLOAT_EQ(b.PositionX.AsPixels(), 100);
    EXPECT_FLOAT_EQ(b.PositionY.AsPixels(), 10);
    EXPECT_EQ(b.Size, bsCover);
    ASSERT_EQ(e.Counters.size(), 2u);
    EXPECT_EQ(e.Counters[0], std::make_pair(plat::String(u"item"), 3));
    // Resets and increments share one list in which an increment is marked by "++" after the
    // counter's name. Code that searches the list by name has to allow for that suffix.
    EXPECT_EQ(e.Counters[1].first, u"item++");
    ASSERT_TRUE(e.Style.Animation);
    EXPECT_EQ(e.Style.Animation->Name, u"spin");
    EXPECT_EQ(e.Style.Animation->Duration, 2000);
    EXPECT_EQ(e.Style.Animation->IterationCount, 1);
    EXPECT_TRUE(e.Style.Animation->Declared);
    // Reset keeps the animation object and only takes back its Declared mark. A non-null Animation
    // therefore does not prove that the current declarations name one; Declared has to be checked
    // too.
    e.Style.Reset();
    EXPECT_FALSE(e.Style.Animation->Declared);
    // Reset forgets the image.
    EXPECT_TRUE(b.Url.empty());
}

// Converting a floating-point number outside the range of int is undefined in C++, so such values
// must be limited before the conversion. Times are limited after scaling to milliseconds, and at
// both ends: the delay of -1e30s becomes INT32_MIN.
TEST(Appliers, HugeNumbersStayInTheIntegerRange)
{
    test::TRules rules;
    test::TTestElement e;
    test::Compute(e,
        rules.Written(u"counter-reset: item 1e30; animation-duration: 1e30s; transition-delay: -1e30s; "
                      u"column-count: 1e30"));
    ASSERT_EQ(e.Counters.size(), 1u);
    EXPECT_EQ(e.Counters[0].second, INT32_MAX);
    ASSERT_TRUE(e.Style.Animation);
    // The longhand stops only at the integer range, whereas the animation shorthand, tested
    // further down, limits a duration to 100000 ms.
    EXPECT_EQ(e.Style.Animation->Duration, INT32_MAX);
    EXPECT_EQ(e.Style.TransitionDelay(), INT32_MIN);
    EXPECT_EQ(e.Style.ColumnCount(), INT32_MAX);
}

TEST(Inherit, ZoomAndTables)
{
    test::TRules rules;
    test::TTestElement parent;
    test::TTestElement child(&parent);
    // The parent declares no zoom at this point, and Inherit must then leave the child's own 3
    // alone. Once the parent has zoom 2, the table below does take it over.
    child.Style.Zoom = 3;
    child.Style.Inherit(parent.Style);
    EXPECT_FLOAT_EQ(child.Style.Zoom, 3);

    test::Compute(parent, rules.Compiled(u"white-space: nowrap; direction: rtl; font-style: italic; zoom: 2"));
    // A table takes zoom and direction from its parent but starts afresh with white-space and font
    // style. The div below has the same parent and inherits both, which shows that the element's
    // tag makes the difference.
    test::TTestElement table(&parent, u"table");
    table.Style.Inherit(parent.Style);
    EXPECT_FLOAT_EQ(table.Style.Zoom, 2);
    EXPECT_EQ(table.Style.CalculatedDirection, cdRTL);
    EXPECT_EQ(table.Style.WhiteSpace, wsNormal);
    EXPECT_TRUE(table.Style.CalculatedTextStyle.Empty());
    test::TTestElement div(&parent);
    div.Style.Inherit(parent.Style);
    EXPECT_EQ(div.Style.WhiteSpace, wsNowrap);
    EXPECT_TRUE(div.Style.CalculatedTextStyle.Contains(FS::qfsItalic));
}

TEST(Lookup, ColoursNumbersAndInheritance)
{
    test::TRules rules;
    test::TTestElement parent;
    test::TTestElement child(&parent);
    test::TTestMatched none;
    test::Compute(parent, none);
    test::Compute(child, none);
    uint32_t c = 0;
    // No colour anywhere: the element's default text colour.
    EXPECT_TRUE(child.Style.GetColorProp(cspColor, c, true, false));
    EXPECT_EQ(c, 0xFF000000u);
    // Only the text colour has a fallback. With no background colour declared anywhere the lookup
    // reports false, even when it may search the ancestors.
    EXPECT_FALSE(child.Style.GetColorProp(cspBackgroundColor, c, true, false));

    test::Compute(parent, rules.Compiled(u"color: #102030; opacity: .5; background-color: red"));
    test::Compute(child, rules.Compiled(u"color: inherit; background-color: inherit"));
    // An "inherit" entry answers the parent's colour even without AInherit.
    EXPECT_TRUE(child.Style.GetColorProp(cspColor, c, false, false));
    EXPECT_EQ(c, 0xFF102030u);
    // The inherit entry alone must set the background group flag, although the child names no
    // colour itself.
    EXPECT_TRUE(child.Style.GeneralProps.Contains(cgBackground));
    EXPECT_EQ(child.Style.BackgroundColor(), 0xFFFF0000u);
    float v = 0;
    // The child has no opacity entry, so the result depends on the third argument: false looks at
    // the child alone, true climbs to the parent and finds .5.
    EXPECT_FALSE(child.Style.GetNumberProp(cspOpacity, v, false, false));
    EXPECT_TRUE(child.Style.GetNumberProp(cspOpacity, v, true, false));
    EXPECT_FLOAT_EQ(v, .5f);
    // The search returns the parent's own entry, the same pointer and not a copy, so a caller that
    // changes it through this pointer changes the parent's style.
    EXPECT_EQ(child.Style.FindProp(cspOpacity, true), parent.Style.FindOwnProp(cspOpacity));
    EXPECT_EQ(child.Style.FindProp(cspOpacity, false), nullptr);
}

// A colour value that is a word naming no colour is dropped: the colour
// before it stands (it was stored as 0, so text became transparent).
TEST(Lookup, AWordThatNamesNoColourLeavesTheColourBefore)
{
    test::TRules rules;
    test::TTestElement parent;
    test::TTestElement child(&parent);
    test::Compute(parent, rules.Compiled(u"color: #102030"));
    uint32_t c = 0;
    test::Compute(child, rules.Compiled(u"color: red; color: blak"));
    EXPECT_TRUE(child.Style.GetColorProp(cspColor, c, true, false));
    EXPECT_EQ(c, 0xFFFF0000u);
    // Here no valid colour comes before the bad word, so the child ends up without an entry and
    // the inherited #102030 shows through. The last list also checks that the border-color
    // shorthand creates no border-top-color from such a word.
    for (const char16_t* decls : { u"color: blak", u"color: currentColor", u"color: top; border-color: top" }) {
        SCOPED_TRACE(plat::StringToUTF8(decls));
        test::Compute(child, rules.Compiled(decls));
        EXPECT_TRUE(child.Style.GetColorProp(cspColor, c, true, false));
        EXPECT_EQ(c, 0xFF102030u);
        EXPECT_FALSE(child.Style.Present(cspBorderTopColor));
    }
    // Function names match in any letter case. The numbers 153, 204 and 255 are 99, CC and FF in
    // hexadecimal, and percentages are accepted as components too.
    test::Compute(child, rules.Compiled(u"color: RGB(153, 204, 255); border-color: rgB(0%, 0%, 0%)"));
    EXPECT_TRUE(child.Style.GetColorProp(cspColor, c, true, false));
    EXPECT_EQ(c, 0xFF99CCFFu);
    EXPECT_TRUE(child.Style.GetColorProp(cspBorderTopColor, c, false, false));
    EXPECT_EQ(c, 0xFF000000u);
}

// The declared zoom of 2 must not show in any row: 10px stays 10. Absolute units follow CSS at 96
// pixels to the inch, so 72pt gives 96 and 1pc, a sixth of an inch, gives 16. A percentage refers
// to the parent's inner width, 50% of 300 being 150.
TEST(Lookup, OwnLengthPixelsWithoutZoom)
{
    struct TCase {
        const char16_t* Value;
        float Pixels;
    };
    const TCase cases[] = {
        { u"10px", 10 },
        { u"1in", 96 },
        { u"25.4mm", 96 },
        { u"72pt", 96 },
        { u"2.54cm", 96 },
        { u"2em", 40 },
        { u"1ex", 10 },
        { u"1ch", 10 },
        { u"1pc", 16 },
        { u"50%", 150 },
        { u"0%", 0 },
    };
    for (const TCase& c : cases) {
        test::TRules rules;
        test::TTestElement root;
        root.InnerWidth = 300;
        test::TTestElement e(&root);
        test::Compute(e, rules.Compiled(plat::String(u"zoom: 2; margin-left: ") + c.Value));
        // Set after Compute, so that the font-relative rows rest on 20 whatever size Compute
        // arrived at: 2em is 40, while ex and ch count as half the font size, 10.
        e.Style.IntFontSize = 20;
        EXPECT_FLOAT_EQ(e.Style.GetOwnLengthPx(cspMarginLeft), c.Pixels) << plat::StringToUTF8(c.Value);
    }
}

TEST(Lookup, DeletePropsAndPseudoClasses)
{
    test::TRules rules;
    test::TTestElement parent;
    test::TTestElement e(&parent);
    test::Compute(e, rules.Compiled(u"color: red; opacity: .5; width: 10px"));
    TCSSproperties gone;
    gone.Include(cspColor).Include(cspWidth);
    e.Style.DeleteProps(gone);
    EXPECT_EQ(e.Style.FProps.size(), 1u);
    EXPECT_FALSE(e.Style.Present(cspColor));
    EXPECT_TRUE(e.Style.Present(cspOpacity));

    // The call returns true only if the pseudo-class state really changes, and then notifies the
    // element and its parent once each. Repeating it returns false and leaves the counter at 1,
    // which avoids needless restyling.
    EXPECT_TRUE(e.Style.ApplyPseudoClass(2, true));
    EXPECT_EQ(e.ChangedCalls, 1);
    EXPECT_EQ(parent.ChangedCalls, 1);
    EXPECT_FALSE(e.Style.ApplyPseudoClass(2, true));
    EXPECT_EQ(e.ChangedCalls, 1);
    EXPECT_TRUE(e.Style.ApplyPseudoClass(2, false));
    EXPECT_EQ(e.Style.CurrentPC, 0u);
}

// The return value and the two flags are separate answers. When paint properties merely disappear
// the result is false and yet repaint is set, so a caller must read the flags even after false.
// Layout properties such as width set both flags, while colour, opacity and content ask for a
// repaint only.
TEST(StyleChanged, ComparesTheWinnersWithTheSnapshot)
{
    struct TCase {
        const char16_t* Before;
        const char16_t* After;
        bool Result, Recalc, Repaint;
    };
    const TCase cases[] = {
        { u"color: red", u"color: red", false, false, false },
        { u"color: red", u"color: blue", true, false, true },
        { u"width: 10px", u"width: 11px", true, true, true },
        { u"width: 10px", u"width: 10px; opacity: .5", true, false, true },
        { u"opacity: .5", u"opacity: .5; display: block", true, true, true },
        // Only paint properties disappeared.
        { u"color: red; opacity: .5", u"", false, false, true },
        { u"color: red", u"display: block", true, true, true },
        // A text value that changes is noticed.
        { u"font-family: Arial", u"font-family: Verdana", true, true, true },
        { u"content: 'a'", u"content: 'b'", true, false, true },
        { u"font-family: Arial", u"font-family: Arial", false, false, false },
    };
    for (const TCase& c : cases) {
        test::TRules rules;
        test::TTestElement e;
        test::Compute(e, rules.Compiled(c.Before));
        // The snapshot must be taken between the two computations, because the second one replaces
        // the entries it is compared with.
        e.Style.SaveLastProps();
        test::Compute(e, rules.Compiled(c.After));
        // Both start as false, so the rows that expect false also prove that StyleChanged does not
        // raise a flag without reason.
        bool recalc = false, repaint = false;
        const std::string label = plat::StringToUTF8(c.Before) + " -> " + plat::StringToUTF8(c.After);
        EXPECT_EQ(e.Style.StyleChanged(recalc, repaint), c.Result) << label;
        EXPECT_EQ(recalc, c.Recalc) << label;
        EXPECT_EQ(repaint, c.Repaint) << label;
    }
}

TEST(StyleChanged, SnapshotValues)
{
    test::TRules rules;
    test::TTestElement e;
    test::Compute(e, rules.Compiled(u"color: #010203; opacity: .5"));
    e.Style.SaveLastProps();
    EXPECT_EQ(e.Style.GetLastColorProp(cspColor, false), 0xFF010203u);
    float v = 0;
    EXPECT_TRUE(e.Style.GetLastNumberProp(cspOpacity, v, false));
    EXPECT_FLOAT_EQ(v, .5f);
    // An unknown name changes nothing; a known one without entry neither.
    const auto before = e.Style.FLastProps.size();
    e.Style.SetLastPropValue(u"no-such-property", 5);
    // The property left is known to the registry but was not declared, so the snapshot has no
    // entry to change. Setting a value must not add one, hence the unchanged size.
    e.Style.SetLastPropValue(u"left", 5);
    EXPECT_EQ(e.Style.FLastProps.size(), before);
    // A number property keeps the number given.
    e.Style.SetLastPropValue(u"opacity", 1);
    EXPECT_TRUE(e.Style.GetLastNumberProp(cspOpacity, v, false));
    EXPECT_FLOAT_EQ(v, 1);
    EXPECT_TRUE(e.Style.SameAs(e.Style, false));
}

// Times are stored in milliseconds, so 1s becomes 1000. A delay that was not given is kept as -1,
// which differs from an explicit 0, and a missing timing word means ease.
TEST(Transitions, ReadFromTheShorthand)
{
    test::TRules rules;
    test::TTestElement e;
    test::Compute(e, rules.Compiled(u"transition: opacity 1s, color 2s ease-out 500ms"));
    const TCSSTransition* opacity = e.Style.FindTransition(u"opacity");
    const TCSSTransition* color = e.Style.FindTransition(u"color");
    ASSERT_TRUE(opacity && color);
    EXPECT_EQ(opacity->Duration, 1000);
    EXPECT_EQ(opacity->Timing, tmEase);
    EXPECT_EQ(opacity->Delay, -1);
    EXPECT_EQ(opacity->Prop, FindCSSProp(u"opacity"));
    EXPECT_EQ(color->Duration, 2000);
    EXPECT_EQ(color->Timing, tmEaseOut);
    EXPECT_EQ(color->Delay, 500);
    // The first transition of a name stays.
    test::Compute(e, rules.Compiled(u"transition: opacity 3s, 1s; transition-duration: 200ms"));
    EXPECT_EQ(e.Style.Transitions->Count(), 3);
    // The separate transition-duration wins over the 3s in the shorthand.
    EXPECT_EQ(e.Style.FindTransition(u"opacity")->Duration, 200);
    // A time without a property name is filed under "all". That name stands for no single
    // property, so Prop is null and has to be tested before use.
    ASSERT_TRUE(e.Style.FindTransition(u"all"));
    EXPECT_EQ(e.Style.FindTransition(u"all")->Prop, nullptr);
    // The shorthand background is spread over its longhands, each found under its own name with
    // its own registry entry. The 300 seconds would be 300000 ms and are limited to 100000.
    test::Compute(e, rules.Compiled(u"transition: background 300s"));
    EXPECT_EQ(e.Style.FindTransition(u"background-color")->Duration, 100000);
    EXPECT_EQ(e.Style.FindTransition(u"background-image")->Prop, FindCSSProp(u"background-image"));
}

// The first time is the duration and the second the delay, even with a timing word between them.
// Infinite is stored as -1 iterations. A duration stops at 100000 ms, but a delay only at the
// integer range: 3000000000 ms becomes INT32_MAX. A name without any duration creates no animation
// object.
TEST(Animations, ReadFromTheShorthand)
{
    struct TCase {
        const char16_t* Value;
        bool Declared;
        int Duration, Delay, Iterations;
        TCSSTiming Timing;
    };
    const TCase cases[] = {
        { u"spin 2s", true, 2000, 0, 1, tmEase },
        { u"spin 2s ease-in infinite", true, 2000, 0, -1, tmEaseIn },
        { u"spin 500ms linear 1s", true, 500, 1000, 1, tmLinear },
        { u"spin 200s", true, 100000, 0, 1, tmEase },
        { u"spin 200000000s linear 3000000000ms", true, 100000, INT32_MAX, 1, tmLinear },
        { u"spin", false, 0, 0, 0, tmEase },
    };
    for (const TCase& c : cases) {
        test::TRules rules;
        test::TTestElement e;
        test::Compute(e, rules.Compiled(plat::String(u"animation: ") + c.Value));
        const std::string label = plat::StringToUTF8(c.Value);
        // A fatal check is needed here, since the lines below dereference the animation and a
        // missing one would crash the whole test program.
        ASSERT_EQ(bool(e.Style.Animation), c.Declared) << label;
        if (!c.Declared)
            continue;
        const TCSSAnimation& a = *e.Style.Animation;
        EXPECT_EQ(a.Name, u"spin") << label;
        EXPECT_EQ(a.Duration, c.Duration) << label;
        EXPECT_EQ(a.Delay, c.Delay) << label;
        EXPECT_EQ(a.IterationCount, c.Iterations) << label;
        EXPECT_EQ(a.Timing, c.Timing) << label;
    }
}

TEST(Transitions, TransformComponents)
{
    test::TRules rules;
    test::TTestElement e;
    test::Compute(e, rules.Compiled(u"transform: rotate(10deg)"));
    auto t = std::make_unique<TCSSTransition>();
    // The transition is put together by hand, as if caught in mid-run, so the expected 12 does not
    // depend on a clock.
    t->Running = true;
    t->CurrentValue = 12;
    e.Style.AddTransition(u"transform.x", std::move(t));
    TTransform tr;
    e.Style.GetTransform(tr, true);
    // The value of the running transition joins the declared rotation as a translation: one
    // declared item and one animated item make two.
    ASSERT_EQ(tr.Items.size(), 2u);
    EXPECT_FLOAT_EQ(tr.TranslateX(false)->AsPixels(), 12);
    // Without transitions only the declaration counts.
    e.Style.GetTransform(tr, false);
    EXPECT_EQ(tr.Items.size(), 1u);
}

} // namespace
