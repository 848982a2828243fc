// The CSS of today's documentation pages on whole documents: logical
// properties in the cascade, comparison functions and font- and
// view-relative units.

#include "docs.h"

namespace qz::test {
namespace {

float Own(TQzDocument& Doc, const char* Id, TCSSProperty Prop)
{
    TElementStyle& s = *ById(Doc, Id).Style();
    switch (Prop) {
    case cspBorderLeftWidth: return s.BorderLeftWidthPx();
    case cspBorderBottomWidth: return s.BorderBottomWidthPx();
    default: return s.GetOwnLengthPx(Prop);
    }
}

struct TLogicalCase {
    const char16_t* Css;
    TCSSProperty Prop;
    float LTR, RTL;
};

TEST(LogicalProperties, MapToThePhysicalSideByDirection)
{
    const TLogicalCase cases[] = {
        { u"margin-inline-start: 7px", cspMarginLeft, 7, 0 },
        { u"margin-inline-start: 7px", cspMarginRight, 0, 7 },
        { u"margin-inline-end: 7px", cspMarginRight, 7, 0 },
        { u"margin-inline: 3px 9px", cspMarginLeft, 3, 9 },
        { u"margin-inline: 3px", cspMarginRight, 3, 3 },
        { u"margin-block: 4px 6px", cspMarginBottom, 6, 6 },
        { u"margin-block-start: 5px", cspMarginTop, 5, 5 },
        { u"padding-inline-start: 8px", cspPaddingRight, 0, 8 },
        { u"padding-block: 2px", cspPaddingTop, 2, 2 },
        { u"inset: 1px 2px 3px 4px", cspLeft, 4, 4 },
        { u"inset-inline-start: 11px", cspRight, 0, 11 },
        { u"inset-block-end: 12px", cspBottom, 12, 12 },
        { u"inline-size: 120px", cspWidth, 120, 120 },
        { u"block-size: 30px", cspHeight, 30, 30 },
        { u"max-inline-size: 50px", cspMaxWidth, 50, 50 },
        { u"min-block-size: 5px", cspMinHeight, 5, 5 },
        { u"border-inline-start: 3px solid red", cspBorderLeftWidth, 3, 0 },
        { u"border-inline-end-width: 4px; border-inline-end-style: solid", cspBorderLeftWidth, 0, 4 },
        { u"border-block: 2px solid; border-block-end-width: 5px", cspBorderBottomWidth, 5, 5 },
        { u"--m: 13px; margin-inline-start: var(--m)", cspMarginRight, 0, 13 },
    };
    for (const auto& c : cases)
        for (const bool rtl : { false, true }) {
            const plat::String css = plat::String(u"#a { ") + c.Css + u" }";
            auto doc = MakeDoc(rtl ? u"<div dir=rtl><div id=a>x</div></div>" : u"<div><div id=a>x</div></div>", css);
            EXPECT_FLOAT_EQ(Own(*doc, "a", c.Prop), rtl ? c.RTL : c.LTR) << U8(c.Css) << (rtl ? " rtl" : " ltr");
        }
}

TEST(LogicalProperties, CascadeInDeclarationOrderWithThePhysicalOnes)
{
    auto doc = MakeDoc(u"<p id=a>x</p><p id=b>x</p><p id=c style='margin-inline-start: 4px'>x</p>"
                       u"<p id=d dir=rtl>x</p>",
        u"#a { margin-left: 1px; margin-inline-start: 2px } #b { margin-inline-start: 2px; margin-left: 1px }"
        u"p#c { margin-left: 3px } #d { margin-inline: auto 6px; margin-left: 1px; direction: ltr }");
    EXPECT_FLOAT_EQ(Own(*doc, "a", cspMarginLeft), 2);
    EXPECT_FLOAT_EQ(Own(*doc, "b", cspMarginLeft), 1);
    EXPECT_FLOAT_EQ(Own(*doc, "c", cspMarginLeft), 4);
    // The rule's own direction decides, over the attribute's.
    EXPECT_FLOAT_EQ(Own(*doc, "d", cspMarginLeft), 1);
    EXPECT_FLOAT_EQ(Own(*doc, "d", cspMarginRight), 6);
}

TEST(LogicalProperties, AutoInlineMarginsCentreTheColumn)
{
    auto doc = MakeDoc(u"<div id=col>text</div>",
        u"body { margin: 0 } #col { max-inline-size: 400px; margin-inline-start: auto; margin-inline-end: auto }");
    RunLayout(*doc, 1000);
    const plat::TRectF r = DocRect(ById(*doc, "col"));
    EXPECT_FLOAT_EQ(r.Left, 300);
    EXPECT_FLOAT_EQ(r.Right - r.Left, 400);
}

TEST(PresentationalAttributes, RankBelowEveryAuthorRule)
{
    auto doc = MakeDoc(u"<body leftmargin=3><table id=t width=300 bgcolor=red><tr><td>x</td></tr></table>"
                       u"<img id=i width=40 style='width: 20px'><div id=u align=center>y</div></body>",
        u"table { width: 0 } * { text-align: left }");
    EXPECT_FLOAT_EQ(Own(*doc, "t", cspWidth), 0);
    // Over the built-in sheet's body margin, under the style attribute.
    EXPECT_FLOAT_EQ(doc->Body()->Style()->MarginLeftPx(), 3);
    EXPECT_FLOAT_EQ(Own(*doc, "i", cspWidth), 20);
    EXPECT_EQ(ById(*doc, "u").Style()->TextAlign(), thLeft);
}

TEST(ComparisonFunctions, InLengthsOfTheCascade)
{
    // The theme sheet of a generated API reference sets its body font so.
    auto doc = MakeDoc(u"<body><p id=p>x</p><div id=w>y</div></body>",
        u":root { --scale: 1 } body { margin: 0; font-size: calc(var(--scale) * clamp(16px, 1vw, 18px)) }"
        u" #w { width: min(100% - 20px, 300px); padding-left: max(2ch, 1ex) }");
    RunLayout(*doc, 1000);
    EXPECT_FLOAT_EQ(ById(*doc, "p").Style()->FontSize().AsPixels(), 16);
    EXPECT_FLOAT_EQ(DocRect(ById(*doc, "w")).Right - DocRect(ById(*doc, "w")).Left, 300 + 16);
    EXPECT_FLOAT_EQ(Own(*doc, "w", cspPaddingLeft), 16);
}

} // namespace
} // namespace qz::test
