// The computed style's accessors: defaults without declarations, borders,
// radii, fonts and line heights, text alignment, vertical alignment, pages
// and outlines.

#include <functional>
#include <gtest/gtest.h>

#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/value/transform.h"
#include "styletree.h"

using namespace qz;
using test::MeasureText;

namespace {

// Checks what the accessors of a computed style answer for elements built by hand. The path is the
// same in each test: declaration text goes through a rules object, Compute puts the result into an
// element's Style, and an accessor is read and compared. Compiled hands over longhands, while
// Written leaves shorthands such as font or padding whole, so the accessor has to find its part in
// them. Parents must exist before their children, which take a pointer to them, and sizes, padding
// and borders are plain fields a test sets before it reads percentages. Hex and the row macros
// turn unlike results into text, so that one table can hold them.
std::string Hex(uint32_t c)
{
    // Eight hex digits and the terminating zero need 9 bytes, and snprintf is given the size as
    // well.
    char buf[16];
    // The padding to eight digits keeps a zero alpha visible: 0 becomes "00000000" and opaque blue
    // "FF0000FF", alpha first.
    snprintf(buf, sizeof buf, "%08X", c);
    return buf;
}

// One row of the defaults table. Read hides the accessor's return type behind a string, so enums,
// measures, colours and flags fit in one array; Name appears in the failure message.
struct TDefaultCase {
    const char* Name;
    std::function<std::string(TBaseElementStyle&)> Read;
    std::string Expected;
};

// Enum accessors are compared by ordinal, so a failure shows two numbers and the accessor's name,
// which #acc takes from the macro argument.
#define QZ_KEY(acc, value)                                                                                             \
    {                                                                                                                  \
#acc, [](TBaseElementStyle & s) { return std::to_string(int(s.acc())); }, std::to_string(int(value))           \
    }
// Comparing the text of a measure checks its unit too: "1em", "16px" and the unitless "1.2" are
// different answers, where a comparison in pixels could take them for equal.
#define QZ_MEASURE(acc, text)                                                                                          \
    {                                                                                                                  \
#acc, [](TBaseElementStyle & s) { return MeasureText(s.acc()); }, text                                         \
    }
// std::to_string prints floating values with six decimals and integers with none, so the expected
// text also fixes the kind of number: Opacity is "1.000000", ColumnCount is "1".
#define QZ_VALUE(acc, text)                                                                                            \
    {                                                                                                                  \
#acc, [](TBaseElementStyle & s) { return std::to_string(s.acc()); }, text                                      \
    }
// Both sides go through Hex, so a failure shows the colours in the form they are written in the
// table.
#define QZ_COLOR(acc, c)                                                                                               \
    {                                                                                                                  \
#acc, [](TBaseElementStyle & s) { return Hex(s.acc()); }, Hex(c)                                               \
    }
// The expected value b is the string "true" or "false", not a bool.
#define QZ_TEST_OF(acc, b)                                                                                             \
    {                                                                                                                  \
#acc, [](TBaseElementStyle & s) { return std::string(s.acc() ? "true" : "false"); }, b                         \
    }

// Reads the accessors of an element that no rule matched, which pins down the value each one falls
// back to.
TEST(StyleAccessors, DefaultsWithoutDeclarations)
{
    test::TTestElement root;
    // The root is never computed here. Its font size is set by hand, and the child's FontSize row
    // expects to find these 16 pixels.
    root.Style.IntFontSize = 16;
    test::TTestElement e(&root);
    test::TTestMatched none;
    test::Compute(e, none);
    const TDefaultCase cases[] = {
        QZ_KEY(Float, fNone),
        QZ_KEY(Appearance, caNone),
        QZ_KEY(JustifyContent, jcFlexStart),
        QZ_KEY(Resize, erNone),
        QZ_KEY(TableLayout, tlAuto),
        QZ_KEY(TextDecorationStyle, tsSolid),
        QZ_KEY(TextOverflow, toClip),
        QZ_KEY(Draggable, dgFalse),
        QZ_KEY(FlexDirection, fdRow),
        QZ_KEY(FlexWrap, fwNowrap),
        QZ_KEY(AlignItems, aiNormal),
        QZ_KEY(AlignSelf, aiInherit),
        QZ_KEY(BackgroundAttachment, baScroll),
        QZ_KEY(BackgroundOrigin, boPaddingBox),
        QZ_KEY(BackgroundRepeat, brRepeat),
        QZ_KEY(PageBreakBefore, pbAuto),
        QZ_KEY(PageBreakAfter, pbAuto),
        QZ_KEY(PageBreakInside, pbAuto),
        QZ_KEY(BreakAfter, cbaAuto),
        QZ_KEY(PointerEvents, peAuto),
        QZ_KEY(Cursor, ecAuto),
        QZ_KEY(Direction, cdLTR),
        QZ_KEY(WordBreak, wbNormal),
        QZ_KEY(WordWrap, wwNormal),
        QZ_KEY(WritingMode, wmHorizontalTB),
        QZ_KEY(Hyphens, chNone),
        QZ_KEY(BorderCollapse, bcSeparate),
        QZ_KEY(ListStyleType, lstDisk),
        QZ_KEY(ListStylePosition, lspOutside),
        QZ_KEY(TextTransform, cttNone),
        QZ_KEY(TextDecorationLine, tlNone),
        QZ_KEY(BoxSizing, bsContentbox),
        QZ_KEY(VerticalAlign, vaBaseLine),
        QZ_KEY(TextAlign, thLeft),
        QZ_KEY(OverflowX, eoVisible),
        QZ_KEY(OverflowY, eoVisible),
        QZ_KEY(OutlineStyle, lsNone),
        QZ_KEY(BorderTopStyle, lsNone),
        QZ_KEY(BorderRightStyle, lsNone),
        QZ_KEY(BorderBottomStyle, lsNone),
        QZ_KEY(BorderLeftStyle, lsNone),
        QZ_TEST_OF(ContentEditable, "true"),
        QZ_MEASURE(Width, "auto"),
        QZ_MEASURE(Height, "auto"),
        QZ_MEASURE(MinWidth, "auto"),
        QZ_MEASURE(MaxWidth, "auto"),
        QZ_MEASURE(MinHeight, "auto"),
        QZ_MEASURE(MaxHeight, "auto"),
        QZ_MEASURE(Left, "auto"),
        QZ_MEASURE(Top, "auto"),
        QZ_MEASURE(Right, "auto"),
        QZ_MEASURE(Bottom, "auto"),
        QZ_MEASURE(MarginLeft, "0px"),
        QZ_MEASURE(MarginTop, "0px"),
        QZ_MEASURE(MarginRight, "0px"),
        QZ_MEASURE(MarginBottom, "0px"),
        QZ_MEASURE(PaddingLeft, "0px"),
        QZ_MEASURE(PaddingTop, "0px"),
        QZ_MEASURE(PaddingRight, "0px"),
        QZ_MEASURE(PaddingBottom, "0px"),
        // No style: no border.
        QZ_MEASURE(BorderTopWidth, "0px"),
        QZ_MEASURE(BorderRightWidth, "0px"),
        QZ_MEASURE(BorderBottomWidth, "0px"),
        QZ_MEASURE(BorderLeftWidth, "0px"),
        // The parent's font size, in pixels.
        QZ_MEASURE(FontSize, "16px"),
        QZ_MEASURE(LineHeight, "1.2"),
        QZ_MEASURE(TextIndent, "auto"),
        QZ_MEASURE(LetterSpacing, "auto"),
        QZ_MEASURE(WordSpacing, "auto"),
        QZ_MEASURE(BorderSpacingX, "auto"),
        QZ_MEASURE(BorderSpacingY, "auto"),
        QZ_MEASURE(ColumnGap, "1em"),
        QZ_MEASURE(ColumnWidth, "auto"),
        QZ_MEASURE(FlexBasis, "auto"),
        QZ_MEASURE(TabInterval, "auto"),
        QZ_MEASURE(BackgroundPositionX, "auto"),
        QZ_MEASURE(BackgroundPositionY, "auto"),
        QZ_VALUE(MarginLeftPx, "0.000000"),
        QZ_VALUE(MarginTopPx, "0.000000"),
        QZ_VALUE(MarginRightPx, "0.000000"),
        QZ_VALUE(MarginBottomPx, "0.000000"),
        QZ_VALUE(PaddingLeftPx, "0.000000"),
        QZ_VALUE(PaddingTopPx, "0.000000"),
        QZ_VALUE(PaddingRightPx, "0.000000"),
        QZ_VALUE(PaddingBottomPx, "0.000000"),
        QZ_VALUE(BorderTopWidthPx, "0.000000"),
        QZ_VALUE(BorderRightWidthPx, "0.000000"),
        QZ_VALUE(BorderBottomWidthPx, "0.000000"),
        QZ_VALUE(BorderLeftWidthPx, "0.000000"),
        QZ_VALUE(OutlineWidthPx, "0.000000"),
        QZ_VALUE(MaxBorderRadius, "0"),
        QZ_COLOR(TextColor, 0xFF000000),
        QZ_COLOR(TextDecorationColor, 0xFF000000),
        QZ_COLOR(BackgroundColor, 0),
        QZ_COLOR(BorderTopColor, 0),
        QZ_COLOR(BorderRightColor, 0),
        QZ_COLOR(BorderBottomColor, 0),
        QZ_COLOR(BorderLeftColor, 0),
        QZ_COLOR(OutlineColor, 0),
        QZ_VALUE(Opacity, "1.000000"),
        QZ_VALUE(FlexGrow, "0.000000"),
        QZ_VALUE(FlexShrink, "1.000000"),
        QZ_VALUE(ColumnCount, "1"),
        QZ_VALUE(TransitionDelay, "0"),
        QZ_VALUE(Page, "0"),
        { "FontFamily", [](TBaseElementStyle& s) { return plat::StringToUTF8(s.FontFamily()); }, "Arial" },
        { "PageSize", [](TBaseElementStyle& s) { return plat::StringToUTF8(s.PageSize()); }, "" },
        { "RunningBlock", [](TBaseElementStyle& s) { return plat::StringToUTF8(s.RunningBlock()); }, "" },
        { "TextStyle", [](TBaseElementStyle& s) { return std::to_string(s.TextStyle().Bits()); }, "0" },
        { "FontStyle", [](TBaseElementStyle& s) { return std::to_string(s.FontStyle().Bits()); }, "0" },
        { "ColumnRule",
            [](TBaseElementStyle& s) {
                // One copy serves all three parts, so width, colour and style come from the same
                // answer.
                const TCSSColumnRule r = s.ColumnRule();
                return MeasureText(r.Width) + " " + Hex(r.Color) + " " + std::to_string(int(r.Style));
            },
            "auto 00000000 0" },
        { "BoxShadow", [](TBaseElementStyle& s) { return std::string(s.BoxShadow().IsEmpty() ? "empty" : "set"); },
            "empty" },
        { "TextShadow", [](TBaseElementStyle& s) { return std::string(s.TextShadow().IsEmpty() ? "empty" : "set"); },
            "empty" },
        { "GetTransform",
            [](TBaseElementStyle& s) {
                // GetTransform fills the object it is given, so a fresh one makes the item count
                // that of this call alone.
                TTransform t;
                s.GetTransform(t, true);
                return std::to_string(t.Items.size());
            },
            "0" },
        { "BoxReflect", [](TBaseElementStyle& s) { return std::string(s.BoxReflect() ? "entry" : "nil"); }, "nil" },
        { "Filter", [](TBaseElementStyle& s) { return std::string(s.Filter() ? "entry" : "nil"); }, "nil" },
        { "TabStops", [](TBaseElementStyle& s) { return std::string(s.TabStops() ? "entry" : "nil"); }, "nil" },
        QZ_TEST_OF(BorderPresent, "false"),
        QZ_TEST_OF(BorderOneStyle, "true"),
        QZ_TEST_OF(BackgroundPresent, "false"),
        QZ_TEST_OF(NoShadow, "true"),
        QZ_TEST_OF(NoTextShadow, "true"),
        QZ_TEST_OF(HasTransform, "false"),
        { "BorderOneRadius",
            [](TBaseElementStyle& s) { return std::string(s.BorderOneRadius(0, 0, 10) ? "true" : "false"); }, "true" },
    };
    // The reads must come before the two checks below: those show that asking for a default leaves
    // no entry behind, which they could not show if made first.
    for (const TDefaultCase& c : cases)
        EXPECT_EQ(c.Read(e.Style), c.Expected) << c.Name;
    // Nothing was loaded, so nothing was created on the way.
    EXPECT_TRUE(e.Style.FProps.empty());
    EXPECT_TRUE(e.Style.PropertySet.Empty());
}

#undef QZ_KEY
#undef QZ_MEASURE
#undef QZ_VALUE
#undef QZ_COLOR
#undef QZ_TEST_OF

// Expected widths stand in the CSS order of sides. "border-top: 4px dashed; border-left: thin
// solid" is therefore 4, 0, 0, 1.
struct TBorderCase {
    const char16_t* Declarations;
    float Top, Right, Bottom, Left; // pixels
};

// A side's used width depends on its style: none and hidden give 0 whatever the width says. In
// "solid hidden" with 7px, top and bottom are solid and keep 7, while right and left are hidden
// and answer 0. The keywords thin, medium and thick count 1, 3 and 5 pixels.
TEST(StyleAccessors, BorderWidthsFollowStylesAndKeywords)
{
    const TBorderCase cases[] = {
        // A style without a width: the medium 3 pixels.
        { u"border-style: solid", 3, 3, 3, 3 },
        { u"border-style: none; border-width: 10px", 0, 0, 0, 0 },
        { u"border-width: thick; border-style: solid", 5, 5, 5, 5 },
        { u"border: 2px solid red", 2, 2, 2, 2 },
        { u"border-top: 4px dashed; border-left: thin solid", 4, 0, 0, 1 },
        // A colour function's arguments are not taken for the width.
        { u"border-bottom: rgb(9, 9, 9) solid", 0, 0, 3, 0 },
        { u"border-style: solid hidden; border-width: 7px", 7, 0, 7, 0 },
    };
    for (const TBorderCase& c : cases) {
        // Rules and element are new for each row, so no declaration of an earlier row can answer
        // for a later one.
        test::TRules rules;
        test::TTestElement e;
        test::Compute(e, rules.Compiled(c.Declarations));
        const std::string label = plat::StringToUTF8(c.Declarations);
        EXPECT_FLOAT_EQ(e.Style.BorderTopWidthPx(), c.Top) << label;
        EXPECT_FLOAT_EQ(e.Style.BorderRightWidthPx(), c.Right) << label;
        EXPECT_FLOAT_EQ(e.Style.BorderBottomWidthPx(), c.Bottom) << label;
        EXPECT_FLOAT_EQ(e.Style.BorderLeftWidthPx(), c.Left) << label;
    }
}

// Covers where a side's colour and style come from: the declaration, the element's default border
// colour, or a border width the element has without any declaration.
TEST(StyleAccessors, BorderColoursStylesAndTableCells)
{
    test::TRules rules;
    test::TTestElement e;
    test::Compute(e, rules.Compiled(u"border-top: 1px solid #00ff00; border-left: 1px dotted"));
    // A six-digit colour is opaque, so the alpha byte is FF.
    EXPECT_EQ(e.Style.BorderTopColor(), 0xFF00FF00u);
    // No colour given: the element's default border colour.
    EXPECT_EQ(e.Style.BorderLeftColor(), 0xFF808080u);
    EXPECT_EQ(e.Style.BorderLeftStyle(), lsDotted);
    EXPECT_TRUE(e.Style.BorderPresent());
    // Two sides have borders of different styles and the other two have none, so the sides cannot
    // be treated as one.
    EXPECT_FALSE(e.Style.BorderOneStyle());

    // A cell with a border from its table's attribute and no declaration.
    test::TTestElement cell;
    // Set before Compute, as the width an attribute would leave on the element; the rule below
    // declares the display and nothing about borders.
    cell.Border[bsdTop] = 1;
    test::Compute(cell, rules.Compiled(u"display: table-cell"));
    // The width of 1 on a table cell is enough to make the top side solid. The right side has
    // neither width nor declaration and stays none.
    EXPECT_EQ(cell.Style.BorderTopStyle(), lsSolid);
    EXPECT_EQ(cell.Style.BorderRightStyle(), lsNone);
    EXPECT_EQ(cell.Style.BorderTopColor(), 0xFF808080u);

    // Four equal sides are one rectangle.
    test::TTestElement box;
    test::Compute(box, rules.Compiled(u"border: 2px solid blue"));
    EXPECT_TRUE(box.Style.BorderOneStyle());
    EXPECT_EQ(box.Style.BorderRightColor(), 0xFF0000FFu);

    // Width keywords in a side shorthand are no colours: the colour after
    // them answers.
    test::TTestElement keywords;
    // The two shorthands put width and style in opposite orders, so the colour has to be found by
    // what the token is and not by its position.
    test::Compute(keywords, rules.Compiled(u"border-top: medium dashed blue; border-bottom: solid thick #00ff00"));
    EXPECT_EQ(keywords.Style.BorderTopColor(), 0xFF0000FFu);
    EXPECT_EQ(keywords.Style.BorderBottomColor(), 0xFF00FF00u);
}

// Radii come back as a horizontal and a vertical measure through two reference arguments. Covers
// the "/" form, corners taken from the shorthand, and percentages.
TEST(StyleAccessors, RadiiAsWrittenAndAgainstTheBorderBox)
{
    test::TRules rules;
    test::TTestElement e;
    // As written, as key frames are loaded.
    test::Compute(e, rules.Written(u"border-radius: 10px / 20px"));
    TMeasure rx, ry;
    e.Style.BorderRadius(rx, ry);
    EXPECT_FLOAT_EQ(rx.AsPixels(), 10);
    EXPECT_FLOAT_EQ(ry.AsPixels(), 20);
    // No corner is declared on its own, so the corner accessor answers from the shorthand, with
    // both of its radii.
    e.Style.BorderBottomRightRadius(rx, ry);
    EXPECT_FLOAT_EQ(rx.AsPixels(), 10);
    EXPECT_FLOAT_EQ(ry.AsPixels(), 20);
    // The larger of the two directions counts: 20 out of 10 and 20.
    EXPECT_EQ(e.Style.MaxBorderRadius(), 20);
    // Both radii have to agree: 10 and 20 match the declaration, while 10 and 10 below fail on the
    // vertical one.
    EXPECT_TRUE(e.Style.BorderOneRadius(10, 20, 100));
    EXPECT_FALSE(e.Style.BorderOneRadius(10, 10, 100));

    test::TTestElement box;
    // Percentages of a radius refer to the border box, so padding and border are added to the
    // inner size. The width is 100 + 5 + 5 = 110 and the height 40 + 5 + 5 = 50.
    box.InnerWidth = 100;
    box.InnerHeight = 40;
    box.Padding[bsdLeft] = box.Padding[bsdRight] = 5;
    box.Border[bsdTop] = box.Border[bsdBottom] = 5;
    test::Compute(box, rules.Written(u"border-top-left-radius: 50%"));
    box.Style.BorderTopLeftRadius(rx, ry);
    // Half of 110. The inner width alone would give 50.
    EXPECT_FLOAT_EQ(rx.AsPixels(), 55);
    // The vertical radius takes its percentage of the height: half of 50.
    EXPECT_FLOAT_EQ(ry.AsPixels(), 25);
    // Converted: the result no longer refers to the box.
    EXPECT_EQ(rx.FMUnit, muPX);
    EXPECT_EQ(rx.Parent, nullptr);
    box.Style.BorderTopRightRadius(rx, ry);
    // rx still held 55 from the call before, so the 0 shows that an undeclared corner overwrites
    // its arguments and does not leave them alone.
    EXPECT_FLOAT_EQ(rx.AsPixels(), 0);
}

// Follows font size and line height through the font shorthand, inheritance, em and the minimum
// for inline elements. The steps reuse the same two elements, so their order matters.
TEST(StyleAccessors, FontSizeAndLineHeight)
{
    test::TRules rules;
    test::TTestElement root;
    // Gives the child a parent font size before the root itself is computed further down.
    root.Style.IntFontSize = 20;
    test::TTestElement e(&root);
    test::Compute(e, rules.Written(u"font: 12px/1.5 Arial"));
    EXPECT_EQ(MeasureText(e.Style.FontSize()), "12px");
    const TMeasure lh = e.Style.LineHeight();
    // A unitless line height stays a plain factor. It is not turned into 18 pixels here, since it
    // has to follow the font size of the element that uses it.
    EXPECT_EQ(lh.FMUnit, muNone);
    EXPECT_FLOAT_EQ(lh.FValue, 1.5f);

    // No line height in the font: the ancestors' applies, a number being
    // that many times the element's own font size.
    test::Compute(root, rules.Compiled(u"line-height: 2; font-size: 20px"));
    // Computing e again replaces its earlier declarations: the 1.5 from the first font is gone and
    // the root's 2 shows through.
    test::Compute(e, rules.Written(u"font: 12px Arial"));
    EXPECT_FLOAT_EQ(e.Style.LineHeight().FValue, 2);
    // The inherited factor is bound to the child's own style, so it means 2 x 12 = 24 pixels and
    // not twice the root's 20.
    EXPECT_EQ(e.Style.LineHeight().Style, &e.Style);

    // em refers to the parent's font size.
    test::Compute(e, rules.Compiled(u"font-size: 1.5em"));
    // 1.5 times the root's 20 pixels. The element's own previous 12 pixels play no part.
    EXPECT_FLOAT_EQ(e.Style.FontSize().AsPixels(), 30);
    EXPECT_FLOAT_EQ(e.Style.IntFontSize, 30);
    // "inherit" answers the parent's size.
    test::Compute(e, rules.Compiled(u"font-size: inherit"));
    EXPECT_FLOAT_EQ(e.Style.FontSize().AsPixels(), 20);
    // A small unitless line height of an inline element is raised to the
    // normal one outside HTML trees.
    test::Compute(e, rules.Compiled(u"line-height: 1"));
    EXPECT_FLOAT_EQ(e.Style.LineHeight().FValue, 1);
    // There is no new Compute after this change, so the accessor looks at the flag when it is
    // read: the same declaration answers 1 before and 1.2 after.
    e.HTML = false;
    EXPECT_FLOAT_EQ(e.Style.LineHeight().FValue, 1.2f);
}

// ExplicitLineHeight tells a line height somebody set from the normal one. Writing normal or
// initial counts as setting none, also inside the font shorthand.
TEST(StyleAccessors, ExplicitLineHeightLeavesOutNormalAndInitial)
{
    const struct {
        const char16_t* Css;
        bool Explicit;
    } cases[] = {
        { u"color: red", false }, // nothing declared: the 1.2 default
        { u"line-height: normal", false },
        { u"line-height: initial", false },
        { u"font: 12px/normal Arial", false },
        { u"line-height: 2", true },
        { u"line-height: 30px", true },
        { u"font: 12px/1.5 Arial", true },
    };
    test::TRules rules;
    for (const auto& c : cases) {
        test::TTestElement root;
        test::TTestElement e(&root);
        // Written keeps the font shorthand whole, so the rows with a "/" test that the line height
        // is found inside it.
        test::Compute(e, rules.Written(c.Css));
        TMeasure m;
        // Only the returned flag is compared; the measure in m is not looked at.
        EXPECT_EQ(e.Style.ExplicitLineHeight(m), c.Explicit) << plat::StringToUTF8(c.Css);
    }
}

// The answer is one family name without its quotes, even where the declaration is a list.
TEST(StyleAccessors, FontFamilyTakesTheFirstFamily)
{
    test::TRules rules;
    test::TTestElement root;
    test::TTestElement e(&root);
    test::Compute(root, rules.Compiled(u"font-family: 'Times New Roman', serif"));
    // The child declares something unrelated, so its family can come only from the root. The
    // explicit "inherit" below has to give the same answer.
    test::Compute(e, rules.Compiled(u"color: red"));
    EXPECT_EQ(e.Style.FontFamily(), u"Times New Roman");
    test::Compute(e, rules.Compiled(u"font-family: inherit"));
    EXPECT_EQ(e.Style.FontFamily(), u"Times New Roman");
}

// start and end are resolved to a side by the direction: start is left in left-to-right text and
// right in rtl, and end is the reverse. The direction stands after text-align in the rows that
// have it, so the answer may not depend on the order of declarations.
TEST(StyleAccessors, TextAlignByDirection)
{
    struct TCase {
        const char16_t* Declarations;
        THAlign Expected;
    };
    const TCase cases[] = {
        { u"text-align: start; direction: rtl", thRight },
        { u"text-align: end", thRight },
        { u"text-align: start", thLeft },
        { u"text-align: end; direction: rtl", thLeft },
        { u"text-align: center", thCenter },
    };
    for (const TCase& c : cases) {
        test::TRules rules;
        test::TTestElement e;
        test::Compute(e, rules.Compiled(c.Declarations));
        EXPECT_EQ(e.Style.TextAlign(), c.Expected) << plat::StringToUTF8(c.Declarations);
    }
}

// An element without its own vertical-align looks to its inline parent, which passes on super but
// not middle.
TEST(StyleAccessors, VerticalAlignFromInlineParents)
{
    test::TRules rules;
    test::TTestElement parent;
    test::TTestElement child(&parent);
    test::TTestMatched none;
    test::Compute(parent, rules.Compiled(u"vertical-align: super"));
    // The child is computed once here and stays as it is while the parent changes twice. Its
    // answers must therefore be looked up in the parent at the time of the call and not be stored.
    test::Compute(child, none);
    EXPECT_EQ(child.Style.VerticalAlign(), vaSuper);
    test::Compute(parent, rules.Compiled(u"vertical-align: middle"));
    // Here middle stays with the parent that declares it, and the child answers the baseline.
    EXPECT_EQ(child.Style.VerticalAlign(), vaBaseLine);
    // A block parent ends the walk.
    test::Compute(parent, rules.Compiled(u"vertical-align: sub; display: block"));
    EXPECT_EQ(child.Style.VerticalAlign(), vaBaseLine);
    // "inherit" takes the parent's own value.
    test::Compute(child, rules.Compiled(u"vertical-align: inherit"));
    // An explicit "inherit" is not stopped by the block parent, unlike the walk just above.
    EXPECT_EQ(child.Style.VerticalAlign(), vaSub);
}

// A length or percentage keeps the baseline alignment and adds a raise in pixels, positive upwards
// as in CSS. Covers single elements first and then the sum over nested inline boxes.
TEST(StyleAccessors, VerticalAlignRaiseByLength)
{
    // Reads: the raise depends on the line height (the layout then chooses
    // the font to know it).
    struct TCase {
        const char16_t* Declarations;
        TVAlign Align;
        // With a line height of 20, 50% raises by 10 and calc(50% + 1px) by 11.
        float Raise; // with a line height of 20
        // Also true for calc(2px + 3px), which holds no percentage and raises by 5 at any line
        // height: a calc() value is reported as dependent without looking into it.
        bool Reads;
    };
    const TCase cases[] = {
        { u"vertical-align: 10px", vaBaseLine, 10, false },
        { u"vertical-align: -5px", vaBaseLine, -5, false },
        { u"vertical-align: 50%", vaBaseLine, 10, true },
        // calc() takes its percentages of the line height too.
        { u"vertical-align: calc(50% + 1px)", vaBaseLine, 11, true },
        { u"vertical-align: calc(2px + 3px)", vaBaseLine, 5, true },
        { u"vertical-align: top", vaTop, 0, false },
        // An unknown keyword is dropped.
        { u"vertical-align: center", vaBaseLine, 0, false },
        { u"vertical-align: 10px; vertical-align: center", vaBaseLine, 10, false },
        { u"", vaBaseLine, 0, false },
    };
    for (const TCase& c : cases) {
        test::TRules rules;
        test::TTestElement e;
        test::Compute(e, rules.Compiled(c.Declarations));
        EXPECT_EQ(e.Style.VerticalAlign(), c.Align) << plat::StringToUTF8(c.Declarations);
        EXPECT_FLOAT_EQ(e.Style.VerticalAlignRaise(20), c.Raise) << plat::StringToUTF8(c.Declarations);
        EXPECT_EQ(e.Style.VerticalAlignReadsLineHeight(), c.Reads) << plat::StringToUTF8(c.Declarations);
        // Where the accessor says the line height is not read, passing 0 in place of 20 has to
        // give the same raise. This ties the flag to what the raise really does.
        if (!c.Reads) {
            EXPECT_FLOAT_EQ(e.Style.VerticalAlignRaise(0), c.Raise) << plat::StringToUTF8(c.Declarations);
        }
    }
    // The inline boxes around a box raise it with them; a block ends the walk.
    test::TRules rules;
    test::TTestElement parent;
    test::TTestElement child(&parent);
    test::Compute(child, rules.Compiled(u"vertical-align: 5px"));
    test::Compute(parent, rules.Compiled(u"vertical-align: 10px"));
    // The child's 5 and the parent's 10 add up.
    EXPECT_FLOAT_EQ(child.Style.VerticalAlignRaise(20), 15);
    EXPECT_FALSE(child.Style.VerticalAlignReadsLineHeight());
    test::Compute(parent, rules.Compiled(u"vertical-align: 25%"));
    // 25% of 20 is 5 for the parent, plus the child's own 5.
    EXPECT_FLOAT_EQ(child.Style.VerticalAlignRaise(20), 10);
    // The child declares a plain length, yet it depends on the line height because its inline
    // parent's percentage does.
    EXPECT_TRUE(child.Style.VerticalAlignReadsLineHeight());
    test::Compute(parent, rules.Compiled(u"vertical-align: 25%; display: block"));
    // The block parent drops out of the sum, and its percentage out of the flag below.
    EXPECT_FLOAT_EQ(child.Style.VerticalAlignRaise(20), 5);
    EXPECT_FALSE(child.Style.VerticalAlignReadsLineHeight());
}

// Collects accessors that turn tokens into numbers or text: page selectors, outline parts, counts,
// times and page names.
TEST(StyleAccessors, PagesOutlinesAndNumbers)
{
    struct TPageCase {
        const char16_t* Value;
        int Expected;
    };
    // A plain number is returned as it is, and a number followed by another word is negated, so "2
    // x" gives -2. An unknown word alone gives 0. The last row would negate to 2147483648, one
    // more than an int holds, and is expected to stop at INT32_MAX.
    const TPageCase pages[] = { { u"3", 3 }, { u"odd", -9992 }, { u"x", 0 }, { u"first", 1 }, { u"last", -9991 },
        { u"last-", -9994 }, { u"even", -9993 }, { u"2 x", -2 },
        // Negated without overflow.
        { u"-2147483648 x", INT32_MAX } };
    for (const TPageCase& c : pages) {
        test::TRules rules;
        test::TTestElement e;
        test::Compute(e, rules.Compiled(plat::String(u"page: ") + c.Value));
        EXPECT_EQ(e.Style.Page(), c.Expected) << plat::StringToUTF8(c.Value);
    }
    test::TRules rules;
    test::TTestElement e;
    test::Compute(e, rules.Written(u"outline: solid red"));
    // Unlike a border, an outline with a style but no width counts 0 pixels and not the medium 3.
    EXPECT_FLOAT_EQ(e.Style.OutlineWidthPx(), 0);
    EXPECT_EQ(e.Style.OutlineColor(), 0xFFFF0000u);
    EXPECT_EQ(e.Style.OutlineStyle(), lsSolid);
    test::Compute(e, rules.Written(u"outline: thin solid"));
    EXPECT_FLOAT_EQ(e.Style.OutlineWidthPx(), 1);
    // Numbers are converted to what each accessor returns: 2.5 columns become the integer 2, and
    // .25s becomes 250 milliseconds.
    test::Compute(e, rules.Compiled(u"column-count: 2.5; flex-grow: 2; opacity: .5; transition-delay: .25s"));
    EXPECT_EQ(e.Style.ColumnCount(), 2);
    EXPECT_FLOAT_EQ(e.Style.FlexGrow(), 2);
    EXPECT_FLOAT_EQ(e.Style.Opacity(), .5f);
    EXPECT_EQ(e.Style.TransitionDelay(), 250);
    test::Compute(e, rules.Compiled(u"position: running(header); size: A4 landscape"));
    // The name is the argument of running(), without the function around it.
    EXPECT_EQ(e.Style.RunningBlock(), u"header");
    EXPECT_EQ(e.Style.PageSize(), u"A4 landscape");
}

// Shows which size of the parent each percentage refers to. The root's width and height differ, so
// a mix-up would show in the results.
TEST(StyleAccessors, MarginsPaddingsAndPercentReferences)
{
    test::TRules rules;
    test::TTestElement root;
    root.InnerWidth = 400;
    root.InnerHeight = 300;
    test::TTestElement e(&root);
    test::Compute(e, rules.Compiled(u"margin: 10% 2px; padding-left: 1in; width: 50%; height: 10%"));
    // Vertical margins take their percentage of the parent's width: 10% of 400 is 40, where the
    // height of 300 would give 30.
    EXPECT_FLOAT_EQ(e.Style.MarginTop().AsPixels(), 40);
    EXPECT_FLOAT_EQ(e.Style.MarginTopPx(), 40);
    EXPECT_FLOAT_EQ(e.Style.MarginLeftPx(), 2);
    // One inch is 96 pixels.
    EXPECT_FLOAT_EQ(e.Style.PaddingLeftPx(), 96);
    EXPECT_FLOAT_EQ(e.Style.Width().AsPixels(), 200);
    // A height, unlike a vertical margin, refers to the parent's height: 10% of 300.
    EXPECT_FLOAT_EQ(e.Style.Height().AsPixels(), 30);
    // The margins are marked as relative because of their 10%. The padding in inches is absolute,
    // so its group stays out.
    EXPECT_TRUE(e.Style.RelativeProps.Contains(cgMargin));
    EXPECT_FALSE(e.Style.RelativeProps.Contains(cgPadding));

    // A padding shorthand as written gives the right, bottom and left
    // sides their values.
    test::Compute(e, rules.Written(u"padding: 1px 2px 3px 4px"));
    // Each accessor picks its own side out of the four values: right is the second, bottom the
    // third and left the fourth.
    EXPECT_EQ(MeasureText(e.Style.PaddingRight()), "2px");
    EXPECT_EQ(MeasureText(e.Style.PaddingBottom()), "3px");
    EXPECT_EQ(MeasureText(e.Style.PaddingLeft()), "4px");
}

// Reads the values made of several parts, and then the effect of opacity on shadows.
TEST(StyleAccessors, ShadowsTransformsAndColumnRules)
{
    test::TRules rules;
    test::TTestElement root;
    test::TTestElement e(&root);
    // The shadow's 10% is taken of the element's own width, so X comes out as 20 pixels.
    e.InnerWidth = 200;
    test::Compute(root, rules.Compiled(u"text-shadow: 1px 2px red"));
    test::Compute(e,
        rules.Compiled(u"box-shadow: 10% 4px 3px blue; transform: translateX(5px) rotate(45deg); "
                       u"column-rule: 2px dotted #00ff00"));
    TElementShadow box = e.Style.BoxShadow();
    EXPECT_FLOAT_EQ(box.X.AsPixels(), 20);
    EXPECT_EQ(box.Color, 0xFF0000FFu);
    EXPECT_FALSE(e.Style.NoShadow());
    // The text shadow comes from the ancestor that sets it.
    EXPECT_EQ(e.Style.TextShadow().Color, 0xFFFF0000u);
    EXPECT_FALSE(e.Style.NoTextShadow());
    TTransform t;
    e.Style.GetTransform(t, false);
    // An assertion that ends the test, since the next line indexes the items.
    ASSERT_EQ(t.Items.size(), 2u);
    EXPECT_EQ(t.Items[0].TransformType, ttTranslateX);
    // No origin is declared, so the horizontal one is marked as the centre.
    EXPECT_TRUE(t.OriginX.Flags.Contains(mfCenter));
    EXPECT_TRUE(e.Style.HasTransform());
    TCSSColumnRule rule = e.Style.ColumnRule();
    EXPECT_EQ(rule.Style, lsDotted);
    EXPECT_EQ(rule.Color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(rule.Width.AsPixels(), 2);
    // Opacity 0 hides every shadow.
    test::Compute(e, rules.Compiled(u"box-shadow: 1px 1px red; opacity: 0"));
    EXPECT_TRUE(e.Style.NoShadow());
    // The root's text shadow would still reach this element, but opacity 0 hides the inherited
    // shadow as well as its own.
    EXPECT_TRUE(e.Style.NoTextShadow());
}

// Builds the chain root, table, row, cell and inner, with a different height at each level that
// could be taken as reference, so each result tells which ancestor was used.
TEST(StyleAccessors, PercentReferencesOfContainersAndPages)
{
    test::TRules rules;
    test::TTestElement root;
    root.InnerWidth = 1000;
    root.InnerHeight = 800;
    root.Sizes = 0x200;
    test::TTestElement table(&root);
    table.InnerHeight = 400;
    test::TTestElement row(&table);
    row.InnerHeight = 20;
    test::TTestElement cell(&row);
    test::TTestElement inner(&cell);
    test::TTestMatched none;
    test::Compute(root, none);
    test::Compute(table, rules.Compiled(u"display: table"));
    test::Compute(row, rules.Compiled(u"display: table-row"));
    // A cell's height refers to its table, not to its row.
    test::Compute(cell, rules.Compiled(u"display: table-cell; height: 50%"));
    // Half of the table's 400. Half of the row's 20 would be 10.
    EXPECT_FLOAT_EQ(cell.Style.Height().AsPixels(), 200);
    // max-height refers to the nearest container with a resolvable height.
    test::Compute(inner, rules.Compiled(u"max-height: 10%"));
    // 10% of the root's 800. The walk passes the cell, whose height is itself a percentage, and
    // the row and table, which declare none; the table's 400 would have given 40.
    EXPECT_FLOAT_EQ(inner.Style.MaxHeight().AsPixels(), 80);
    // The root refers to the page, and has none here.
    test::Compute(root, rules.Compiled(u"width: 50%"));
    EXPECT_EQ(root.Style.Width().Parent, nullptr);
    EXPECT_EQ(root.Style.ScaleRect({ 1, 2, 3, 5 }), (plat::TRect { 1, 2, 3, 5 }));
    root.Ratio = 1.5f;
    // Times 1.5 the edges are 1.5, 3, 4.5 and 7.5, and halves go up. The 4.5 tells this from
    // rounding to the even number, which would give 4.
    EXPECT_EQ(root.Style.ScaleRect({ 1, 2, 3, 5 }), (plat::TRect { 2, 3, 5, 8 }));
    // A background's positions refer to the element's own box.
    EXPECT_EQ(cell.Style.Background().PositionX.Parent, &cell.InnerWidth);
    // Comparing addresses shows that a second call returns the same object and does not build
    // another.
    EXPECT_EQ(&cell.Style.Background(), &cell.Style.Background());
}

// The later overflow-y replaces one of the two axes the shorthand has set, and the other keeps
// hidden.
TEST(StyleAccessors, OverflowAndContentEditable)
{
    test::TRules rules;
    test::TTestElement root;
    test::TTestElement e(&root);
    test::Compute(root, rules.Compiled(u"contenteditable: false"));
    test::Compute(e, rules.Compiled(u"overflow: hidden; overflow-y: scroll"));
    EXPECT_EQ(e.Style.OverflowX(), eoHidden);
    EXPECT_EQ(e.Style.OverflowY(), eoScroll);
    // The child declares nothing here, and the default without declarations is true, so the false
    // can come only from the root.
    EXPECT_FALSE(e.Style.ContentEditable());
    EXPECT_TRUE(root.Style.Present(cspContentEditable));
}

} // namespace
