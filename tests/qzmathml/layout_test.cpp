// Box sizes and places on the box font, where every character is one em
// wide and one em high with its baseline at 0.8 em: the numbers come out
// exact. Base height 26 unless a case says otherwise, so U = 2.6.

#include <cmath>

#include "mathtestutil.h"

using namespace qz;
using namespace mathtest;

namespace {

// Allows for float rounding in sums such as 26 + 5.2f. Values the layout holds in whole pixels are
// mostly compared with EXPECT_EQ instead.
constexpr float kEps = 1e-3f;

// These helpers read OuterRect, which is placed in the parent's content box and includes the
// margins. A child deeper in the tree therefore compares directly only with its own siblings.
float Top(TMathElement* E) { return E->OuterRect.Top; }
float Left(TMathElement* E) { return E->OuterRect.Left; }
float Height(TMathElement* E) { return E->OuterRect.Bottom - E->OuterRect.Top; }
// The baseline of a child in its parent's content coordinates.
float Baseline(TMathElement* E) { return E->OuterRect.Top + E->Ascent; }

// On the box font a token's inner width is its character count times the font height, so "abc"
// gives 3 x 26 = 78. The ascent is rounded to whole pixels: 0.8 x 26 = 20.8 gives 21, and 0.8 x 18
// = 14.4 gives 14.
TEST(MathLayout, TokensMeasureTheirTextInTheirFont)
{
    // Width and Height are inner sizes, without the margins. In the rows below, mi starts out
    // italic; the normal and bold variants drop that, while monospace changes the family and keeps
    // it.
    struct Case {
        const char16_t* XML;
        float Width, Height, Ascent;
        bool Italic, Bold;
        const char16_t* Family;
    } cases[] = {
        { u"<mi>x</mi>", 26, 26, 21, true, false, u"Arial" },
        { u"<mi>abc</mi>", 78, 26, 21, true, false, u"Arial" },
        { u"<mi mathvariant='normal'>x</mi>", 26, 26, 21, false, false, u"Arial" },
        { u"<mn>12</mn>", 52, 26, 21, false, false, u"Arial" },
        { u"<mo>+</mo>", 26, 26, 21, false, false, u"Arial" },
        { u"<mtext mathvariant='bold-italic'>t</mtext>", 26, 26, 21, true, true, u"Arial" },
        { u"<mi mathvariant='bold'>b</mi>", 26, 26, 21, false, true, u"Arial" },
        { u"<mi mathvariant='monospace'>m</mi>", 26, 26, 21, true, false, u"Courier New" },
        { u"<mi mathsize='small'>s</mi>", 18, 18, 14, true, false, u"Arial" },
        { u"<mi mathsize='big'>s</mi>", 26, 26, 21, true, false, u"Arial" },
        { u"<mi style='font-size:20px; font-weight:bold'>s</mi>", 20, 20, 16, true, true, u"Arial" },
        { u"<mi style='font-family:Cambria Math'>s</mi>", 26, 26, 21, true, false, u"Cambria Math" },
        // A size in units that need an element gives no pixels and is
        // not taken.
        { u"<mi style='font-size:2em'>s</mi>", 26, 26, 21, true, false, u"Arial" },
        { u"<mspace/>", 0, 26, 21, false, false, u"Arial" },
    };
    for (const Case& c : cases) {
        auto d = Laid(std::u16string(u"<math>") + c.XML + u"</math>");
        TMathElement* t = d->ChildAt(0);
        SCOPED_TRACE(Utf8(c.XML));
        EXPECT_NEAR(t->InnerWidth, c.Width, kEps);
        EXPECT_NEAR(t->InnerHeight, c.Height, kEps);
        EXPECT_NEAR(t->Ascent, c.Ascent, kEps);
        EXPECT_NEAR(t->Center, c.Height / 2, kEps);
        // A token has one pixel of margin on each side, and even the zero-width mspace keeps both.
        // Many numbers further down rest on this: a single letter at 26 px takes 28.
        EXPECT_EQ(t->OuterWidth(), c.Width + 2);
        EXPECT_EQ(t->Font->Style().Contains(TQzFontStyle::qfsItalic), c.Italic);
        EXPECT_EQ(t->Font->Style().Contains(TQzFontStyle::qfsBold), c.Bold);
        EXPECT_EQ(t->Font->Family(), c.Family);
    }
}

TEST(MathLayout, AnEmptyFormulaAndAnEmptyRowAreSquaresInTheEditorAndNothingInAPage)
{
    for (const bool editing : { true, false }) {
        SCOPED_TRACE(editing ? "equation editor" : "page");
        // In the editor the square is one em of the base font, here 26. In a page it collapses to
        // nothing in both directions.
        const float side = editing ? 26 : 0;
        auto d = Laid(u"<math/>", 26, editing);
        EXPECT_EQ(d->InnerWidth, side);
        EXPECT_EQ(d->InnerHeight, side);
        EXPECT_EQ(d->OuterRect, plat::TRectF(0, 0, side, side));
        auto r = Laid(u"<math><mi>x</mi><mrow/><ph/></math>", 26, editing);
        EXPECT_EQ(r->ChildAt(1)->InnerWidth, side);
        // Unlike a token or a placeholder, an empty row has no side margins, so its outer and
        // inner widths agree.
        EXPECT_EQ(r->ChildAt(1)->OuterWidth(), side);
        EXPECT_EQ(r->ChildAt(2)->OuterWidth(), 28); // a placeholder keeps its margins
        // The row is the plain sum of the outer widths: 28 + 26 + 28 = 82 in the editor, 28 + 0 +
        // 28 = 56 in a page.
        EXPECT_NEAR(r->InnerWidth, 28 + side + 28, kEps);
    }
}

TEST(MathLayout, RowsAlignBaselinesAndAxes)
{
    // Two fractions: no baseline, so the row is middle-aligned.
    auto two = Laid(u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac><mfrac><mi>a</mi><mrow><mi>b</mi><mi>c</mi>"
                    u"</mrow></mfrac></math>");
    EXPECT_EQ(two->VAlign, vaMiddle);
    // An ascent of 0 goes with vaMiddle: such a box is placed by its Center and has no baseline to
    // offer.
    EXPECT_EQ(two->Ascent, 0);
    // Each fraction is 26 + 5.2 + 26 = 57.2 high with its axis at 28.6. The row adds the largest
    // part above the axis to the largest part below it, which is 57.2 again.
    EXPECT_NEAR(two->InnerHeight, 28.6f + (57.2f - 28.6f), kEps);
    // A token and a fraction: the token's baseline and the fraction's axis.
    auto mixed = Laid(u"<math><mi>x</mi><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
    TMathElement* x = mixed->ChildAt(0);
    TMathElement* f = mixed->ChildAt(1);
    EXPECT_EQ(mixed->VAlign, vaBaseLine);
    EXPECT_NEAR(mixed->Center, 28.6f, kEps);
    // The token's middle is at 13 and its baseline at 21, so the baseline lies 8 below the axis.
    // With the axis at 28.6 the row's ascent is 36.6, more than the token's own 21, and the token
    // moves down by 15.6.
    EXPECT_NEAR(mixed->Ascent, std::max(21.f, 28.6f + (21.f - 13)), kEps);
    EXPECT_NEAR(Baseline(x), mixed->Ascent, kEps);
    EXPECT_NEAR(Top(f) + f->Center, mixed->Center, kEps);
    EXPECT_NEAR(Left(f), x->OuterWidth(), kEps);
}

TEST(MathLayout, ScriptsShrinkOncePerScriptElement)
{
    auto d = Laid(u"<math><msup><mi>x</mi><mn>2</mn></msup></math>");
    TMathElement* sup = d->ChildAt(0);
    TMathElement* base = sup->ChildAt(0);
    TMathElement* script = sup->ChildAt(1);
    // The base of an msup is set in the reduced font too: 26 x 0.72 = 18.72, whose ascent and
    // descent round to 15 and 4.
    EXPECT_NEAR(base->InnerHeight, 19, kEps);
    // Round(18.72) x 0.72 = 13.68 px, whose ascent and descent round to 11 and 3.
    EXPECT_NEAR(script->InnerHeight, 14, kEps);
    EXPECT_TRUE(script->Separate);
    // Y grows downwards, so a raised script has the smaller baseline value.
    EXPECT_LT(Baseline(script), Baseline(base));
    // The script starts one pixel inside the base's right margin. Its outer box is two pixels
    // wider than its inner one, so it ends one pixel past the inner width checked next.
    EXPECT_NEAR(Left(script), base->OuterWidth() - 1, kEps);
    EXPECT_NEAR(sup->InnerWidth, base->OuterWidth() + script->InnerWidth, kEps);
    // Raising the script must not push it out of the element; the base moves down instead.
    EXPECT_GE(Top(script), 0);

    // The inner msup is the base of the outer one, so its own base x is reduced twice, once for
    // each element.
    auto nested = Laid(u"<math><msup><msup><mi>x</mi><mi>a</mi></msup><mi>b</mi></msup></math>");
    // 26 x 0.72 x 0.72 = 13.48 px, lines in whole pixels.
    EXPECT_NEAR(At(nested.get(), { 0, 0, 0 })->InnerHeight, 14, kEps);

    auto sub = Laid(u"<math><msub><mi>x</mi><mn>2</mn></msub></math>");
    TMathElement* sb = At(sub.get(), { 0, 1 });
    EXPECT_GT(Baseline(sb), Baseline(At(sub.get(), { 0, 0 })));
    EXPECT_TRUE(sb->Separate);
}

TEST(MathLayout, ScriptContextFontsKeepTheirFloorAndRounding)
{
    // Script is the expected font height in pixels, not a line height, so a fraction can survive
    // in it.
    struct Case {
        const char16_t* Tag;
        int Base;
        float Script;
    } cases[] = {
        { u"msup", 26, 18.72f },
        { u"msub", 26, 19 },
        { u"mover", 26, 19 },
        { u"munder", 26, 19 },
        { u"msup", 10, 8 },
        { u"msub", 10, 8 },
    };
    // For a base of 26, msup keeps the exact product 18.72 while the other tags round it to 19.
    // For a base of 10 the product 7.2 falls below the floor and becomes 8 for both tags tried.
    for (const Case& c : cases) {
        const std::u16string tag = c.Tag;
        auto d = Laid(u"<math><" + tag + u"><mi>x</mi><mrow/></" + tag + u"></math>", c.Base);
        // An empty row measures with the context font itself.
        EXPECT_NEAR(At(d.get(), { 0, 1 })->Font->Height(), c.Script, kEps) << Utf8(tag) << " " << c.Base;
    }
}

TEST(MathLayout, SubSupPutsBothScriptsAtOneX)
{
    auto d = Laid(u"<math><msubsup><mi>x</mi><mi>i</mi><mi>abc</mi></msubsup></math>");
    TMathElement* e = d->ChildAt(0);
    TMathElement *base = e->ChildAt(0), *sub = e->ChildAt(1), *sup = e->ChildAt(2);
    EXPECT_EQ(Left(sub), Left(sup));
    // The wider script decides the width, here the three-letter superscript. The narrower
    // subscript shares its left edge and adds nothing.
    EXPECT_NEAR(e->InnerWidth, base->OuterWidth() + sup->OuterWidth(), kEps);
    EXPECT_LT(Baseline(sup), Baseline(base));
    EXPECT_GT(Baseline(sub), Baseline(base));
    // Differs from msub and msup, whose single script has Separate set.
    EXPECT_FALSE(sub->Separate);
}

TEST(MathLayout, UnderOverCentresTheNarrowerPartsAndStacksThem)
{
    auto d = Laid(u"<math><munderover><mo>x</mo><mi>abcd</mi><mi>ab</mi></munderover></math>");
    TMathElement* e = d->ChildAt(0);
    TMathElement *base = e->ChildAt(0), *under = e->ChildAt(1), *over = e->ChildAt(2);
    // The four-letter under part is the widest of the three, so it sets the width, and the other
    // two are centred over it by their outer widths.
    EXPECT_NEAR(e->InnerWidth, under->OuterWidth(), kEps);
    EXPECT_NEAR(Left(base) + base->OuterWidth() / 2, e->InnerWidth / 2, kEps);
    EXPECT_NEAR(Left(over) + over->OuterWidth() / 2, e->InnerWidth / 2, kEps);
    EXPECT_NEAR(Top(over), 0, kEps);
    EXPECT_LE(Top(over) + Height(over), Top(base) + kEps);
    // The under part is pulled up by one font unit into the base's box, whereas a plain munder
    // puts its script directly at the base's bottom edge.
    EXPECT_NEAR(Top(under), Top(base) + base->InnerHeight - e->FontUnit(), kEps);
}

TEST(MathLayout, OverAndUnderAccentsCountAThirdOfTheirHeight)
{
    auto bar = Laid(u"<math><mover><mi>x</mi><mo>~</mo></mover></math>");
    TMathElement* e = bar->ChildAt(0);
    // The tilde operator counts as an accent without any attribute: its 19 px line is cut to about
    // 6.33, and the base starts right below that.
    EXPECT_NEAR(e->ChildAt(1)->InnerHeight, 19.0f / 3, kEps);
    EXPECT_NEAR(e->InnerHeight, 26 + 19.0f / 3, kEps);
    EXPECT_NEAR(Top(e->ChildAt(0)), 19.0f / 3, kEps);
    // An ordinary identifier keeps its full 19 px, making 45 in all. The same markup with
    // accent='true' comes to about 32.33.
    auto limit = Laid(u"<math><mover><mi>x</mi><mi>n</mi></mover></math>");
    EXPECT_NEAR(limit->ChildAt(0)->InnerHeight, 26 + 19, kEps);
    auto accent = Laid(u"<math><mover accent='true'><mi>x</mi><mi>n</mi></mover></math>");
    EXPECT_NEAR(accent->ChildAt(0)->InnerHeight, 26 + 19.0f / 3, kEps);
    auto under = Laid(u"<math><munder><mi>x</mi><mi>n</mi></munder></math>");
    TMathElement* u = under->ChildAt(0);
    EXPECT_NEAR(Top(u->ChildAt(1)), 26, kEps);
    // Nothing stands above the base, so the element keeps the base's own ascent of 21.
    EXPECT_NEAR(u->Ascent, 21, kEps);
}

TEST(MathLayout, MultiScriptsLayOutPrescriptsAndTheFirstPostscriptPair)
{
    auto d = Laid(u"<math><mmultiscripts><mi>F</mi><mi>a</mi><mi>b</mi><mi>c</mi><mi>d</mi><mprescripts/>"
                  u"<mi>e</mi><mi>gh</mi></mmultiscripts></math>");
    TMathElement* e = d->ChildAt(0);
    TMathElement* base = e->ChildAt(0);
    // Children count in markup order with the marker included: F is 0, a to d are 1 to 4,
    // mprescripts is 5, e is 6 and gh is 7.
    TMathElement* pre = e->ChildAt(7);
    EXPECT_NEAR(Left(base), pre->OuterWidth(), kEps); // the wider prescript decides
    EXPECT_NEAR(Left(e->ChildAt(1)), Left(base) + base->OuterWidth(), kEps);
    // A null Font shows that layout skipped the child, so code walking the children must allow for
    // it.
    EXPECT_EQ(e->ChildAt(3)->Font, nullptr); // a second pair is not laid out
    const plat::TRectF marker = e->ChildAt(5)->OuterRect; // empty, moved down with the rest
    EXPECT_EQ(marker.Left, 0);
    EXPECT_EQ(marker.Right, 0);
    EXPECT_EQ(marker.Bottom, marker.Top);
    // A marker with nothing after it gives no prescripts: the base stays at the left edge, and the
    // postscripts before the marker are still laid out.
    auto last = Laid(u"<math><mmultiscripts><mi>F</mi><mi>a</mi><mi>b</mi><mprescripts/></mmultiscripts></math>");
    EXPECT_EQ(Left(At(last.get(), { 0, 0 })), 0);
    EXPECT_NE(At(last.get(), { 0, 2 })->Font, nullptr);
}

TEST(MathLayout, FractionsStackOrSlant)
{
    auto d = Laid(u"<math><mfrac><mi>a</mi><mi>bc</mi></mfrac></math>");
    TMathElement* f = d->ChildAt(0);
    // The gap for the bar is 2U = 5.2, and the axis runs through its middle: 26 + 2.6 = 28.6.
    EXPECT_NEAR(f->InnerHeight, 26 + 26 + 5.2f, kEps);
    EXPECT_NEAR(f->Center, 28.6f, kEps);
    EXPECT_EQ(f->Ascent, 0);
    EXPECT_EQ(f->VAlign, vaMiddle);
    EXPECT_NEAR(f->InnerWidth, 54, kEps);
    // The wider denominator fills the width of 52 + 2 = 54, and the numerator's 28 is centred in
    // it, starting at 13.
    EXPECT_NEAR(Left(f->ChildAt(0)), (54 - 28) / 2.0f, kEps);
    EXPECT_NEAR(Top(f->ChildAt(1)), 26 + 5.2f, kEps);
    EXPECT_TRUE(f->ChildAt(0)->Separate);
    EXPECT_TRUE(f->ChildAt(1)->Separate);

    auto b = Laid(u"<math><mfrac bevelled='true'><mi>a</mi><mi>bc</mi></mfrac></math>");
    TMathElement* bf = b->ChildAt(0);
    // In the slanted form the parts stand side by side with 13 px (5U) between them, and the
    // denominator drops by the same 13. That gives 95 wide and 39 high.
    EXPECT_NEAR(bf->InnerWidth, 28 + 54 + 13, kEps);
    EXPECT_NEAR(bf->InnerHeight, 26 + 13, kEps);
    EXPECT_NEAR(Top(bf->ChildAt(1)), 13, kEps);
    EXPECT_NEAR(Left(bf->ChildAt(1)), 28 + 13, kEps);
}

TEST(MathLayout, RadicalsLeaveRoomForTheSignAndTheBar)
{
    auto d = Laid(u"<math><msqrt><mi>x</mi></msqrt></math>");
    TMathElement* s = d->ChildAt(0);
    // The sign takes 5U = 13 px on the left and the bar 2 px on top, so x, 28 by 26 with its
    // margins, makes 41 by 28.
    EXPECT_NEAR(Left(s->ChildAt(0)), 13, kEps);
    EXPECT_NEAR(Top(s->ChildAt(0)), 2, kEps);
    EXPECT_NEAR(s->InnerWidth, 28 + 13, kEps);
    EXPECT_NEAR(s->InnerHeight, 28, kEps);

    const float U = 2.6f;
    auto narrow = Laid(u"<math><mroot><mi>x</mi><mi>n</mi></mroot></math>");
    TMathElement* r = narrow->ChildAt(0);
    const float index = r->ChildAt(1)->OuterWidth();
    ASSERT_LE(index, 4 * U + 10); // Round(0.71 x 19.5pt) = 14 px + margins
    // An index up to 4U = 10.4 wide fits over the sign and leaves the base at 7U. Anything wider
    // pushes the base right by the excess: for one letter, 14 + 2 = 16 gives 5.6 extra and a base
    // at 23.8.
    if (index <= 4 * U)
        EXPECT_NEAR(Left(r->ChildAt(0)), 7 * U, kEps);
    else
        EXPECT_NEAR(Left(r->ChildAt(0)), 7 * U + index - 4 * U, kEps);
    EXPECT_NEAR(r->ChildAt(1)->Font->Height(), 14, kEps);
    auto wide = Laid(u"<math><mroot><mi>x</mi><mi>abc</mi></mroot></math>");
    TMathElement* w = wide->ChildAt(0);
    // Three letters take 3 x 14 + 2 = 44, an excess of 33.6. The base then starts at 18.2 + 33.6 =
    // 51.8.
    const float excess = w->ChildAt(1)->OuterWidth() - 4 * U;
    EXPECT_NEAR(Left(w->ChildAt(0)), 7 * U + excess, kEps);
    EXPECT_NEAR(w->InnerWidth, 28 + 6 * U + excess, kEps);
    EXPECT_TRUE(w->ChildAt(1)->Separate);
}

TEST(MathLayout, FencesLiveInTheMargins)
{
    auto d = Laid(u"<math><mfenced open='[' close=''><mi>x</mi></mfenced></math>");
    TMathElement* f = d->ChildAt(0);
    // Each fence reserves one em as a margin of the element, so the inner width stays that of the
    // content, 26 + 2.
    EXPECT_EQ(f->MarginLeft, 26);
    EXPECT_EQ(f->MarginRight, 26); // an empty close is ")"
    EXPECT_EQ(f->InnerWidth, 28);
}

TEST(MathLayout, TablesMakeColumnsOfTheirWidestCells)
{
    auto d = Laid(u"<math><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr>"
                  u"<mtr><mtd><mi>ccc</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable></math>");
    // The column data belongs to the table class, so the cast must succeed before anything below
    // reads it.
    auto* t = dynamic_cast<TMathTableElement*>(d->ChildAt(0));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->ColumnCount(), 2);
    EXPECT_EQ(t->ColWidths[0], 80);
    EXPECT_EQ(t->ColWidths[1], 28);
    // Columns have 2 px before each and after the last: 3 x 2 + 80 + 28 = 114. Rows carry only one
    // such gap apiece, so the height is 2 x (2 + 26) = 56.
    EXPECT_EQ(t->InnerWidth, 3 * 2 + 80 + 28);
    EXPECT_EQ(t->InnerHeight, 2 * 2 + 26 + 26);
    EXPECT_EQ(t->Center, t->InnerHeight / 2);
    EXPECT_EQ(t->VAlign, vaMiddle);
    EXPECT_EQ(t->ColumnX(1), 2 + 80 + 2);
    // An index past the last column gives the table's right edge rather than reading beyond
    // ColWidths.
    EXPECT_EQ(t->ColumnX(9), t->InnerWidth);
    TMathElement* small = At(t, { 0, 0 });
    // The cell takes its content's width of 28, not the column's 80, and is centred: 2 + 26 = 28
    // from the left.
    EXPECT_NEAR(Left(small), 2 + (80 - 28) / 2.0f, kEps);
    EXPECT_TRUE(small->Separate);
    EXPECT_EQ(Top(t->ChildAt(1)), 26 + 2);

    auto empty = Laid(u"<math><mtable/></math>");
    // With no columns the one closing gap of 2 px remains, and with no rows there is no height at
    // all.
    EXPECT_EQ(empty->ChildAt(0)->InnerWidth, 2);
    EXPECT_EQ(empty->ChildAt(0)->InnerHeight, 0);
    EXPECT_EQ(empty->ChildAt(0)->Center, 0);
}

TEST(MathLayout, CalcFollowsTheInitialFontSize)
{
    // The second argument replaces the default size of 26. It must reach both the root's own font
    // and the tokens below it, unscaled.
    auto d = Laid(u"<math><mi>x</mi></math>", 40);
    EXPECT_EQ(d->ChildAt(0)->InnerHeight, 40);
    EXPECT_EQ(d->Font->Height(), 40);
    EXPECT_EQ(d->Font->Family(), u"Arial");
}

} // namespace
