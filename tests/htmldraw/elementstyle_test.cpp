// The element style: font families and fonts, var(), background brushes,
// and the transitions it starts (stepped here by hand, as the animation
// thread would).

#include "docs.h"
#include "htmlani/animation.h"
#include "htmlcss/value/transform.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/fontcollection.h"

namespace qz::test {
namespace {

plat::String Decoded(plat::String Family)
{
    MeasureClass()->DecodeFontFamily(Family);
    return Family;
}

TEST(ElementStyleFonts, TheFirstInstalledFamilyOfTheList)
{
    auto doc = MakeDoc(u"<p id=a style='font-family: NoSuchFontXY, serif'>x</p>"
                       u"<p id=b style=\"font-family: 'No Such A', No Such B\">y</p>"
                       u"<p id=c>z</p><p id=d style='font-family: \"DejaVu Sans\", serif'>w</p>");
    EXPECT_EQ(ById(*doc, "a").Style()->FontFamily(), Decoded(u"serif"));
    EXPECT_TRUE(MeasureClass()->HasFont(ById(*doc, "a").Style()->FontFamily()));
    // None installed: the last one tried.
    EXPECT_EQ(U8(ById(*doc, "b").Style()->FontFamily()), "No Such B");
    EXPECT_EQ(U8(ById(*doc, "c").Style()->FontFamily()), "Times New Roman");
    EXPECT_EQ(U8(ById(*doc, "d").Style()->FontFamily()), "DejaVu Sans");
    // The same lists through the font shorthand; a word before the size
    // that is neither a style nor a weight (an icon sheet's third
    // "normal") is a family of its own, ahead of the list.
    auto shorthand = MakeDoc(u"<p id=a style='font: 12px NoSuchFontXY, serif'>x</p>"
                             u"<p id=d style='font: 12px \"DejaVu Sans\", serif'>w</p>"
                             u"<p id=e style='font: normal normal normal 14px/1 \"DejaVu Sans\"'>v</p>");
    EXPECT_EQ(ById(*shorthand, "a").Style()->FontFamily(), Decoded(u"serif"));
    EXPECT_EQ(U8(ById(*shorthand, "d").Style()->FontFamily()), "DejaVu Sans");
    EXPECT_EQ(U8(ById(*shorthand, "e").Style()->FontFamily()), "DejaVu Sans");
}

TEST(ElementStyleFonts, EachListAnswersForItsOwnWords)
{
    // Lists one word, one comma or one blank apart, asked in turns and
    // twice in a row: the answer kept from the list before is not taken
    // for a list that merely begins like it.
    auto doc = MakeDoc(u"<p id=a style='font-family: DejaVu Sans'>x</p>"
                       u"<p id=b style='font-family: DejaVu Sans Mono'>x</p>"
                       u"<p id=c style='font-family: DejaVu, Sans'>x</p>"
                       u"<p id=d style='font-family: DejaVuSans'>x</p>"
                       u"<p id=e style='font-family: DejaVu Sans, serif'>x</p>");
    const struct {
        const char* Id;
        const char* Family;
    } asks[] = { { "a", "DejaVu Sans" }, { "a", "DejaVu Sans" }, { "b", "DejaVu Sans Mono" }, { "a", "DejaVu Sans" },
        { "c", "Sans" }, { "d", "DejaVuSans" }, { "e", "DejaVu Sans" }, { "b", "DejaVu Sans Mono" },
        { "c", "Sans" } };
    for (const auto& ask : asks)
        EXPECT_EQ(U8(ById(*doc, ask.Id).Style()->FontFamily()), ask.Family) << ask.Id;
}

TEST(ElementStyleFonts, GetFontFromTheDocumentsCollection)
{
    auto doc = MakeDoc(u"<p id=p style='font: bold 20px \"DejaVu Sans\"'>x</p>");
    TElement& p = ById(*doc, "p");
    TQzFont* font = p.Style()->GetFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Height(), 20);
    EXPECT_EQ(U8(font->Family()), "DejaVu Sans");
    EXPECT_TRUE(font->Style().Contains(TQzFontStyle::qfsBold));
    // The collection keeps it: asked again, the same object.
    EXPECT_EQ(p.Style()->GetFont(), font);
    doc->ContentZoom = 0.5f;
    EXPECT_EQ(p.Style()->GetFont()->Height(), 10);
}

// Custom properties cascade and inherit like other properties, per
// element; var() works in every property.
TEST(ElementStyleVariables, CascadeAndInheritPerElement)
{
    auto doc = MakeDoc(u"<div id=box><p id=in>x</p></div><p id=out>y</p><p id=own style='--fg: #ff00ff'>z</p>"
                       u"<div style='color: #00ff00'><p id=bad>w</p></div><p id=cyc>v</p><p id=fam>u</p>",
        u":root { --fg: #ff0000; --gap: 10px 20px; --font: 'DejaVu Sans'; --big: 30px; --alias: var(--big) }"
        u"@media print { :root { --fg: #00ff00 } } .dark-mode { --fg: #0000ff } #box { --fg: #00ffff }"
        u"p { color: var(--fg); padding: var(--gap); width: var(--w, 50px); font-size: var(--alias) }"
        u"div p { color: #0000ff } #bad { color: var(--nope) }"
        u"#cyc { --a: var(--b); --b: var(--a); --loop: var(--loop); color: var(--a, #123456); width: var(--loop) }"
        u"#fam { font-family: var(--font) }");
    TElementStyle& out = *ById(*doc, "out").Style();
    // Neither the print rule nor the class that matches nothing overrides it.
    EXPECT_EQ(out.TextColor(), 0xFFFF0000u);
    EXPECT_EQ(ById(*doc, "in").Style()->TextColor(), 0xFF0000FFu); // "div p" beats "p"
    EXPECT_EQ(ById(*doc, "own").Style()->TextColor(), 0xFFFF00FFu);
    // A shorthand, a fallback, a nested reference.
    EXPECT_FLOAT_EQ(out.PaddingTopPx(), 10);
    EXPECT_FLOAT_EQ(out.PaddingLeftPx(), 20);
    EXPECT_FLOAT_EQ(out.Width().AsPixels(), 50);
    EXPECT_FLOAT_EQ(out.IntFontSize, 30);
    // A reference to nothing unsets the property: the lower rule goes too,
    // and the colour is inherited.
    EXPECT_EQ(ById(*doc, "bad").Style()->TextColor(), 0xFF00FF00u);
    // A cycle is invalid: the fallback, or nothing at all.
    TElementStyle& cyc = *ById(*doc, "cyc").Style();
    EXPECT_EQ(cyc.TextColor(), 0xFF123456u);
    EXPECT_TRUE(cyc.Width().GetAuto());
    EXPECT_EQ(U8(ById(*doc, "fam").Style()->FontFamily()), "DejaVu Sans");
}

TEST(ElementStyleVariables, InheritedFromTheParentNotFromTheSheet)
{
    auto doc = MakeDoc(u"<div id=a><p id=inner>x</p></div><p id=outer>y</p>",
        u"#a { --m: 7px } p { margin-top: var(--m, 1px) }");
    EXPECT_FLOAT_EQ(ById(*doc, "inner").Style()->MarginTopPx(), 7);
    EXPECT_FLOAT_EQ(ById(*doc, "outer").Style()->MarginTopPx(), 1);
}

// Elements whose custom properties agree share one compiled answer per
// declaration: each row differs from the one before in a value the answer
// depends on, through a fallback, a nested fallback or a property that is
// itself a reference, or agrees in them all while its properties differ.
TEST(ElementStyleVariables, SharedAnswersFollowTheValuesTheyReferTo)
{
    auto doc = MakeDoc(u"<div id=da style='--m: 7px; --y: 4px; --big: 30px'><p id=a1>x</p><p id=a2>x</p></div>"
                       u"<div id=db style='--m: 3px; --y: 9px; --w: 20px; --big: 12px'><p id=b>x</p></div>"
                       u"<div style='--m: 7px; --y: 4px; --big: 30px; --other: 1'><p id=a3>x</p></div>"
                       u"<div style='--y: 2px; --x: 6px; --big: 30px'><p id=c>x</p></div>"
                       u"<div style='--m: 3px; --y: 9px; --big: 16px'><p id=d>x</p></div>",
        u"p { margin-top: 5px } div { --alias: var(--big) }"
        u"p { margin-top: var(--m); padding-left: var(--x, var(--y)); width: var(--w, 50px);"
        u" font-size: var(--alias) }");
    struct TRow {
        const char* Id;
        float Margin, Padding, Width, FontSize;
    };
    const auto check = [&](const char* Step, std::initializer_list<TRow> Rows) {
        SCOPED_TRACE(Step);
        for (const TRow& r : Rows) {
            SCOPED_TRACE(r.Id);
            TElementStyle& s = *ById(*doc, r.Id).Style();
            EXPECT_FLOAT_EQ(s.MarginTopPx(), r.Margin);
            EXPECT_FLOAT_EQ(s.PaddingLeftPx(), r.Padding);
            EXPECT_FLOAT_EQ(s.Width().AsPixels(), r.Width);
            EXPECT_FLOAT_EQ(s.IntFontSize, r.FontSize);
        }
    };
    // c has no --m: the declaration is invalid and unsets the lower rule too.
    check("as parsed", { { "a1", 7, 4, 50, 30 }, { "a2", 7, 4, 50, 30 }, { "b", 3, 9, 20, 12 },
                           { "a3", 7, 4, 50, 30 }, { "c", 0, 6, 50, 30 }, { "d", 3, 9, 50, 16 } });

    ById(*doc, "db").SetAttribute(u"style", u"--m: 11px; --y: 1px; --big: 12px");
    doc->RecalcStyles();
    check("a property changed", { { "b", 11, 1, 50, 12 }, { "a1", 7, 4, 50, 30 }, { "d", 3, 9, 50, 16 } });
    ById(*doc, "da").SetAttribute(u"style", u"--m: 7px; --y: 4px; --big: 22px");
    doc->RecalcStyles();
    check("a nested reference changed", { { "a1", 7, 4, 50, 22 }, { "a2", 7, 4, 50, 22 }, { "a3", 7, 4, 50, 30 } });

    // A new document's declarations may sit where the old one's did.
    doc.reset();
    doc = MakeDoc(u"<div style='--m: 8px'><p id=e>x</p></div>", u"p { padding-left: var(--m) }");
    TElementStyle& e = *ById(*doc, "e").Style();
    EXPECT_FLOAT_EQ(e.PaddingLeftPx(), 8);
    EXPECT_FLOAT_EQ(e.MarginTopPx(), 16); // the default sheet's
}

// What an element inherits is found among its ancestors once and kept: a
// restyle of an ancestor, a declaration that appears between, and a move
// to another parent must each show in the next answer.
TEST(ElementStyleInherited, AnswersFollowRestylesAndMoves)
{
    auto doc = MakeDoc(u"<div id=outer style='line-height: 30px; text-indent: 5px; direction: rtl;"
                       u" font-family: \"DejaVu Sans\"'><div id=mid><div id=leaf>x</div></div></div>"
                       u"<div id=other style='line-height: 2; text-indent: 7px'></div>");
    TElement& leaf = ById(*doc, "leaf");
    struct TAnswers {
        std::string LineHeight;
        float Indent;
        TCSSDirection Direction;
        std::string Family;
    };
    const auto ask = [&]() {
        TElementStyle& s = *leaf.Style();
        TMeasure m;
        const bool explicitHeight = s.ExplicitLineHeight(m);
        return TAnswers { explicitHeight ? plat::StringToUTF8(m.AsString()) : std::string("none"),
            s.TextIndent().AsPixels(), s.Direction(), U8(s.FontFamily()) };
    };
    const auto expect = [&](const char* Step, std::string LineHeight, float Indent, TCSSDirection Direction,
                            std::string Family) {
        SCOPED_TRACE(Step);
        // Asked twice: the second answer is the kept one.
        for (int i = 0; i < 2; ++i) {
            const TAnswers a = ask();
            EXPECT_EQ(a.LineHeight, LineHeight);
            EXPECT_FLOAT_EQ(a.Indent, Indent);
            EXPECT_EQ(a.Direction, Direction);
            EXPECT_EQ(a.Family, Family);
        }
    };
    expect("as parsed", "30px", 5, cdRTL, "DejaVu Sans");

    ById(*doc, "outer").SetAttribute(u"style", u"line-height: 40px; text-indent: 9px");
    doc->RecalcStyles();
    expect("the ancestor restyled", "40px", 9, cdLTR, "Times New Roman");

    ById(*doc, "mid").SetAttribute(u"style", u"line-height: 12px; direction: rtl");
    doc->RecalcStyles();
    expect("a declaration between", "12px", 9, cdRTL, "Times New Roman");

    ById(*doc, "mid").SetAttribute(u"style", u"line-height: 12px; direction: rtl; font-family: DejaVu Sans Mono");
    doc->RecalcStyles();
    expect("a family between", "12px", 9, cdRTL, "DejaVu Sans Mono");
    ById(*doc, "mid").SetAttribute(u"style", u"line-height: 12px; direction: rtl; font-family: DejaVu Sans");
    doc->RecalcStyles();
    expect("another family between", "12px", 9, cdRTL, "DejaVu Sans");

    // A declaration taken out of the style attribute empties the computed
    // style until the next restyle; an answer kept from before must not
    // still name it.
    ById(*doc, "mid").ClearCSS(u"direction", false);
    EXPECT_EQ(leaf.Style()->Direction(), cdLTR);
    doc->RecalcStyles();
    expect("a declaration cleared", "12px", 9, cdLTR, "DejaVu Sans");

    // Without a style between, the way up ends below it; given one again,
    // the way goes on through it.
    ById(*doc, "outer").SetAttribute(u"style", u"direction: rtl");
    doc->RecalcStyles();
    EXPECT_EQ(leaf.Style()->Direction(), cdRTL);
    TElement& mid = ById(*doc, "mid");
    const std::shared_ptr<TBaseElementStyle> midStyle = mid.SharedStyle();
    mid.SetBaseStyle(nullptr);
    EXPECT_EQ(leaf.Style()->Direction(), cdLTR);
    EXPECT_EQ(leaf.Style()->Direction(), cdLTR);
    mid.SetBaseStyle(midStyle);
    EXPECT_EQ(leaf.Style()->Direction(), cdRTL);

    ById(*doc, "other").Add(&leaf);
    expect("moved, before a restyle", "2", 7, cdLTR, "Times New Roman");
}

// A style keeps its first few answers in place and the rest in a block of
// their own: asked for more inherited properties than fit in place, the
// answers from either kind of room stay each its own property's, and a
// restyle of an ancestor replaces all of them.
TEST(ElementStyleInherited, ManyAnswersOnOneStyle)
{
    auto doc = MakeDoc(u"<div id=outer><div id=mid><span id=leaf>x</span></div></div>");
    TElement& leaf = ById(*doc, "leaf");
    const auto expect = [&](const char* Step, float Indent, float Letters, float Words, TCSSTextTransform Transform,
                            TListStyleType List, uint32_t Colour) {
        SCOPED_TRACE(Step);
        for (int i = 0; i < 2; ++i) {
            TElementStyle& s = *leaf.Style();
            EXPECT_FLOAT_EQ(s.TextIndent().AsPixels(), Indent);
            EXPECT_FLOAT_EQ(s.LetterSpacing().AsPixels(), Letters);
            EXPECT_FLOAT_EQ(s.WordSpacing().AsPixels(), Words);
            EXPECT_EQ(s.TextTransform(), Transform);
            EXPECT_EQ(s.ListStyleType(), List);
            EXPECT_EQ(s.TextColor(), Colour);
        }
    };
    ById(*doc, "outer").SetAttribute(u"style", u"text-indent: 5px; letter-spacing: 2px; color: rgb(1, 2, 3)");
    ById(*doc, "mid").SetAttribute(u"style", u"word-spacing: 3px; text-transform: uppercase; list-style-type: square");
    doc->RecalcStyles();
    expect("two ancestors", 5, 2, 3, cttUpperCase, lstSquare, 0xFF010203);
    ById(*doc, "outer").SetAttribute(u"style", u"text-indent: 9px; word-spacing: 6px; color: rgb(4, 5, 6)");
    doc->RecalcStyles();
    expect("the outer one restyled", 9, 0, 3, cttUpperCase, lstSquare, 0xFF040506);
    ById(*doc, "mid").SetAttribute(u"style", u"letter-spacing: 1px; list-style-type: decimal");
    doc->RecalcStyles();
    expect("the inner one restyled", 9, 1, 6, cttNone, lstDecimal, 0xFF040506);
}

TEST(ElementStyleBrushes, OpacityScalesTheAlphaOnly)
{
    auto doc = MakeDoc(u"<p id=p>x</p>");
    TElementStyle& s = *ById(*doc, "p").Style();
    EXPECT_EQ(s.CreateBGColorBrush(0xFF102030, 0.5f)->Color(), 0x80102030u); // Round(127.5)
    EXPECT_EQ(s.CreateBGColorBrush(0x40102030, 1)->Color(), 0x40102030u);
    EXPECT_EQ(s.CreateBGColorBrush(0xFF102030, 0)->Color(), 0x00102030u);
}

// Transitions: the style pass starts them, Animate steps them.
class Transitions : public ::testing::Test {
protected:
    void Make(plat::StringView Css, plat::StringView Html = u"<div id=e class=a>x</div>")
    {
        Doc = MakeDoc(Html, Css);
        E = &ById(*Doc, "e");
    }
    void Restyle(plat::StringView Class)
    {
        E->SetStyleClass(plat::String(Class));
        Doc->RecalcStyles();
    }
    std::unique_ptr<TQzDocument> Doc;
    TElement* E = nullptr;
};

TEST_F(Transitions, AColourFromTransparentStartsFromTransparentWhite)
{
    Make(u"#e { transition: color 100ms linear } .a { color: transparent } .b { color: #ff0000 }");
    Restyle(u"b");
    ASSERT_EQ(Doc->AnimationCount(), 1);
    const TCSSTransition* t = E->Style()->FindTransition(u"color");
    ASSERT_TRUE(t && t->Running);
    // The first 10 ms: a tenth of the way from 00FFFFFF to FFFF0000 on
    // premultiplied channels, where transparent white is no colour at all.
    EXPECT_EQ(E->Style()->TextColor(), 0x1AFF0000u);
    Doc->Animate(100);
    EXPECT_EQ(E->Style()->TextColor(), 0xFFFF0000u);
    Doc->Animate(10);
    EXPECT_EQ(Doc->AnimationCount(), 0);
    EXPECT_FALSE(t->Running);
    // The end is announced as a queued element event.
    const TQzElementEvents events = Doc->PendingElementEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].E, E);
    EXPECT_EQ(U8(events[0].Event), "transitionend");
}

TEST_F(Transitions, DelayAndTheRetargetedValue)
{
    Make(u"#e { transition: opacity 1s linear 200ms } .a { opacity: 1 } .b { opacity: 0 }");
    Restyle(u"b");
    Doc->Animate(200);
    EXPECT_FLOAT_EQ(E->Style()->Opacity(), 1);
    Doc->Animate(500);
    EXPECT_FLOAT_EQ(E->Style()->Opacity(), .5f);
    // Back while running: from the current value, the old object gone.
    Restyle(u"a");
    EXPECT_EQ(Doc->AnimationCount(), 1);
    EXPECT_FLOAT_EQ(E->Style()->Opacity(), .5f);
    Doc->Animate(200);
    Doc->Animate(500);
    EXPECT_FLOAT_EQ(E->Style()->Opacity(), .75f);
    // transition-delay, when declared, is the delay.
    Make(u"#e { transition: opacity 1s linear; transition-delay: 300ms } .a { opacity: 1 } .b { opacity: 0 }");
    Restyle(u"b");
    Doc->Animate(250);
    EXPECT_FLOAT_EQ(E->Style()->Opacity(), 1);
    Doc->Animate(550);
    EXPECT_FLOAT_EQ(E->Style()->Opacity(), .5f);
}

TEST_F(Transitions, AllAnimatesChangedAndRemovedProperties)
{
    Make(u"#e { transition: all 100ms linear } .a { width: 100px; height: 50px } .b { width: 300px }");
    Restyle(u"b");
    TElementStyle& s = *E->Style();
    ASSERT_TRUE(s.FindTransition(u"width") && s.FindTransition(u"height"));
    EXPECT_TRUE(s.FindTransition(u"width")->Running);
    // height is no longer declared: it animates back to its default.
    EXPECT_TRUE(s.FindTransition(u"height")->Running);
    Doc->Animate(50);
    EXPECT_FLOAT_EQ(s.Width().AsPixels(), 200);
    EXPECT_FLOAT_EQ(s.Height().AsPixels(), 25);
    EXPECT_TRUE(Doc->NeedRecalc());
}

TEST_F(Transitions, NoneInPagedModeOrWithAnimationsOff)
{
    Make(u"#e { transition: color 1s } .a { color: #000080 } .b { color: #ff0000 }");
    Doc->SetEnableAnimations(false);
    Restyle(u"b");
    EXPECT_EQ(Doc->AnimationCount(), 0);
    EXPECT_EQ(E->Style()->TextColor(), 0xFFFF0000u);
    Doc->SetEnableAnimations(true);
    Doc->Paged = true;
    Restyle(u"a");
    EXPECT_EQ(Doc->AnimationCount(), 0);
}

TEST_F(Transitions, TransformComponents)
{
    Make(u"#e { transition: transform 100ms linear } .a { transform: translate(10px, 0) }"
         u" .b { transform: translate(30px, 0) scale(2) }");
    Restyle(u"b");
    TElementStyle& s = *E->Style();
    ASSERT_TRUE(s.FindTransition(u"transform.x") && s.FindTransition(u"transform.sx"));
    EXPECT_EQ(s.FindTransition(u"transform.y"), nullptr);
    Doc->Animate(50);
    TTransform t;
    s.GetTransform(t, true);
    EXPECT_FLOAT_EQ(t.TranslateX(false)->AsPixels(), 20);
}

// A listed shorthand's longhands each play their own transition: one
// shared entry would let each start stop the one before.
TEST_F(Transitions, EachLonghandOfAListedShorthandPlays)
{
    Make(u"#e { transition: border-color 100ms linear; border: 2px solid #000000 } #e.b { border-color: #ff0000 }");
    Restyle(u"b");
    EXPECT_EQ(Doc->AnimationCount(), 4);
    for (const char16_t* side :
        { u"border-top-color", u"border-right-color", u"border-bottom-color", u"border-left-color" }) {
        const TCSSTransition* t = E->Style()->FindTransition(side);
        EXPECT_TRUE(t && t->Running) << U8(side);
    }
}

// A longhand set through a shorthand transitions between its computed
// values: the one of the winning declaration, before the change and after,
// whichever of the longhand's own and a shorthand's entries it comes from.
// A shorthand whose members are shorthands stands for the longhands below.
TEST_F(Transitions, ALonghandSetThroughAShorthandGoesFromItsComputedValue)
{
    const struct {
        const char16_t* Name;
        const char16_t* Listed;
        const char16_t* Css;
        int Playing;
        uint32_t TopColor; // half-way
        float TopWidth;
    } cases[] = {
        { u"the old colour from border", u"border-color", u"#e.b { border-color: #ff0000 }", 4, 0xFF800000, 2 },
        { u"the old width from border", u"border-width", u"#e.b { border-top-width: 6px }", 1, 0xFF000000, 4 },
        { u"a losing border-color changes nothing", u"border-color", u".b { border-color: #ff0000 }", 0, 0xFF000000,
            2 },
        { u"border through its members", u"border", u"#e.b { border: 4px solid #ff0000 }", 8, 0xFF800000, 3 },
        { u"border-color written as a longhand before", u"border-color",
            u"#e.a { border-top-color: #00ff00 } #e.b { border-color: #ff0000 }", 4, 0xFF807F00, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.Name));
        Make(plat::String(u"#e { transition: ") + c.Listed + u" 1s linear; border: 2px solid #000000 } " + c.Css);
        Restyle(u"b");
        EXPECT_EQ(Doc->AnimationCount(), c.Playing);
        Doc->Animate(500);
        TElementStyle& s = *E->Style();
        EXPECT_EQ(s.BorderTopColor(), c.TopColor);
        EXPECT_FLOAT_EQ(s.BorderTopWidth().AsPixels(), c.TopWidth);
    }
}

// A pseudo-element transitions as its element does, and was not rendered
// while the element above was not.
TEST_F(Transitions, PseudoElementsFollowTheirElement)
{
    const char16_t* css = u"#p.h { display: none } #e::before { content: 'x'; transition: opacity 100ms linear }"
                          u" #e.b::before { opacity: 0 }";
    Make(css, u"<div id=p><div id=e class=a>x</div></div>");
    Restyle(u"b");
    EXPECT_EQ(Doc->AnimationCount(), 1);
    Make(css, u"<div id=p class=h><div id=e class=a>x</div></div>");
    ById(*Doc, "p").SetStyleClass(u"");
    Restyle(u"b");
    EXPECT_EQ(Doc->AnimationCount(), 0);
}

// Only the style after the change starts transitions: a list that earlier
// styles declared starts none and stops what it still plays, and an element
// that is not rendered animates nothing. The widths flip the queries; 400 to
// 800 starts what the case plays before 1600.
TEST_F(Transitions, TheStyleAfterTheChangeDecides)
{
    const struct {
        const char16_t* Name;
        const char16_t* Css;
        int Playing; // after 1600
        bool Listed; // width's transition kept at 1600
    } cases[] = {
        { u"declared at the narrow widths only",
            u"#e { width: 100px } @media (max-width: 1023px) { #e { transition: width 1s; width: 200px } }", 0, false },
        { u"a running one when the declaration goes",
            u"#e { width: 100px } @media (max-width: 1023px) { #e { transition: width 1s } }"
            u" @media (min-width: 600px) { #e { width: 200px } }",
            0, false },
        { u"display none at the new width",
            u"#e { transition: width 1s; width: 100px } @media (min-width: 1024px) { #e { display: none; width: 200px } }",
            0, false },
        { u"still declared",
            u"#e { transition: width 1s; width: 100px } @media (min-width: 1024px) { #e { width: 200px } }", 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.Name));
        Make(c.Css);
        for (const int w : { 400, 800, 1600 })
            Doc->CalcSize(w, 600);
        EXPECT_EQ(Doc->AnimationCount(), c.Playing);
        EXPECT_EQ(E->Style()->FindTransition(u"width") != nullptr, c.Listed);
        // Nothing playing: a tick and the same size again lay nothing out.
        if (c.Playing == 0) {
            const uint64_t generation = Doc->LayoutGeneration;
            Doc->Animate(10);
            Doc->CalcSize(1600, 600);
            EXPECT_EQ(Doc->LayoutGeneration, generation);
        }
    }
}

TEST(KeyFrameAnimations, AnElementAnimationStepsTheKeyFrames)
{
    auto doc = MakeDoc(u"<div id=e>x</div>",
        u"@keyframes pulse { from { color: #000000 } to { color: #ffffff } }"
        u"#e { animation: pulse 100ms linear infinite }");
    TElement& e = ById(*doc, "e");
    ASSERT_EQ(doc->AnimationCount(), 1);
    EXPECT_EQ(e.Style()->TextColor(), 0xFF000000u);
    // Each tick that reaches another key frame marks the element; the next
    // style pass loads that frame.
    int restyles = 0;
    for (int i = 0; i < 20 && e.Style()->TextColor() != 0xFFFFFFFFu; ++i) {
        doc->Animate(10);
        if (doc->Changed()) {
            EXPECT_FALSE(e.StyleCalculated());
            doc->CalcStyle(*doc->Styles);
            ++restyles;
        }
    }
    EXPECT_EQ(e.Style()->TextColor(), 0xFFFFFFFFu);
    EXPECT_GT(restyles, 0);
    // Once the animation is no longer declared the element animation goes
    // with it.
    e.SetAttribute(u"id", u"other");
    doc->RecalcStyles();
    EXPECT_EQ(e.Style()->Animation, nullptr);
    EXPECT_EQ(doc->AnimationCount(), 0);
}

} // namespace
} // namespace qz::test
