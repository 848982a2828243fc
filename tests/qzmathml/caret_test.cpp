// Caret positions: the stops each element kind offers, stepping through
// them both ways, positions numbered from the start, hit tests, caret
// rectangles and the focus mark that follows the caret.

#include <cmath>
#include <utility>
#include <vector>

#include "mathtestutil.h"

using namespace qz;
using namespace mathtest;

namespace {

// Tolerance for coordinates that are not whole numbers, such as 31.2.
constexpr float kEps = 1e-3f;

using TPos = std::pair<TMathElement*, int>;

// Element and character position identify a place here; the caret's other three fields take no
// part in the comparison.
TPos CaretOf(const TMathDocument& D) { return { D.Caret.Element, D.Caret.CharPos }; }

// Gives for example "mi(ab)2" or, without an element, "nil". The tests of caret numbers compare
// these strings, so the format matters beyond messages.
std::string Name(const TPos& P)
{
    if (!P.first)
        return "nil";
    return Utf8(P.first->Tag()) + "(" + Utf8(P.first->Text()) + ")" + std::to_string(P.second);
}

// The starting place comes first, so the list is never empty. The caret is left on the last stop,
// from where some callers step back.
std::vector<TPos> Forward(TMathDocument& D)
{
    std::vector<TPos> r;
    D.CaretStart();
    r.push_back(CaretOf(D));
    // The limit ends the loop if stepping should ever go round in a circle; the test then fails
    // instead of hanging.
    for (int i = 0; i < 1000 && D.CaretNext(); ++i)
        r.push_back(CaretOf(D));
    return r;
}

TEST(MathCaret, TwoTokensOfARowOfferTheirPositionsBothWays)
{
    auto d = Laid(u"<math><mi>ab</mi><mi>c</mi></math>");
    TMathElement* ab = d->ChildAt(0);
    TMathElement* c = d->ChildAt(1);
    // A token of n characters has n + 1 positions, so "ab" has 1 to 3. The start of the second
    // token, (c, 1), is missing because it is the same place as (ab, 3).
    const std::vector<TPos> forward { { ab, 1 }, { ab, 2 }, { ab, 3 }, { c, 2 } };
    EXPECT_EQ(Forward(*d), forward);
    // A step past the last stop returns false and leaves the caret where it was.
    EXPECT_FALSE(d->CaretNext());
    EXPECT_EQ(CaretOf(*d), TPos(c, 2));
    // Back over the stops met forward: the place between the tokens is
    // (ab, 3) both ways.
    const std::vector<TPos> backward { { ab, 3 }, { ab, 2 }, { ab, 1 } };
    for (const TPos& p : backward) {
        EXPECT_TRUE(d->CaretPrevious());
        EXPECT_EQ(CaretOf(*d), p);
    }
    EXPECT_FALSE(d->CaretPrevious());

    // The numbers count positions that are no stops too: "ab" takes 1 to 3, (c, 1) is 4 and so (c,
    // 2) is 5.
    EXPECT_EQ(c->AbsoluteCaretPos(2), 5);
    d->Caret = { c, 0, 0, 2, 0 };
    EXPECT_EQ(d->AbsoluteCaretPosition(), 5);
    d->SetAbsoluteCaretPosition(5);
    EXPECT_EQ(CaretOf(*d), TPos(c, 2));
    // No caret is number 0, which no real place has.
    d->Caret = {};
    EXPECT_EQ(d->AbsoluteCaretPosition(), 0);
    // A position the steps do not meet (a hit test can give one) steps
    // back by the tree.
    d->Caret = { c, 0, 0, 1, 0 };
    EXPECT_TRUE(d->CaretPrevious());
    EXPECT_EQ(CaretOf(*d), TPos(ab, 2));
}

TEST(MathCaret, ForwardThenBackLandsWhereItStartedOverEveryKind)
{
    // Besides ordinary formulas these include empty rows, scripts with nothing in them, a table
    // with rows of unequal length, an unknown element and a formula without content.
    const char16_t* cases[] = {
        u"<math><mi>ab</mi><mo>+</mo><mn>12</mn></math>",
        u"<math><msup><mi>x</mi><mn>2</mn></msup><mi>y</mi></math>",
        u"<math><mi>a</mi><msub><mi>x</mi><mi>i</mi></msub></math>",
        u"<math><msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup></math>",
        u"<math><munderover><mo>S</mo><mi>i</mi><mi>n</mi></munderover><mi>x</mi></math>",
        u"<math><mover><mi>x</mi><mo>-</mo></mover><munder><mi>y</mi><mo>~</mo></munder></math>",
        u"<math><mmultiscripts><mi>F</mi><mi>a</mi><mi>b</mi><mprescripts/><mi>c</mi><mi>d</mi></mmultiscripts>"
        u"</math>",
        u"<math><mi>a</mi><mfrac><mi>x</mi><mrow><mi>y</mi><mo>+</mo><mn>1</mn></mrow></mfrac><mi>b</mi></math>",
        u"<math><mfrac bevelled='true'><mrow/><mrow/></mfrac></math>",
        u"<math><msqrt><mi>x</mi><mo>+</mo><mrow/></msqrt><mroot><mi>y</mi><mn>3</mn></mroot></math>",
        u"<math><mfenced open='['><mi>a</mi><mi>b</mi></mfenced><menclose notation='box'><mi>c</mi></menclose>"
        u"</math>",
        u"<math><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mrow/></mtd></mtr><mtr><mtd><mn>1</mn></mtd></mtr>"
        u"</mtable></math>",
        u"<math><ph/><mi>x</mi><ph/></math>",
        u"<math><mrow><mrow><mi>a</mi></mrow><msup><mrow/><mrow/></msup></mrow></math>",
        u"<math><mtext>if</mtext><ms>s</ms><mspace/><mi>z</mi></math>",
        u"<math><mfenced><mfrac><msqrt><mrow/></msqrt><mroot><mrow/><mn>3</mn></mroot></mfrac></mfenced></math>",
        u"<math><unknown><mi>u</mi><mrow/></unknown><mi>v</mi></math>",
        u"<math/>",
    };
    for (const char16_t* xml : cases) {
        SCOPED_TRACE(Utf8(xml));
        auto d = Laid(xml);
        // Leaves the caret at the last stop, where the walk back further down begins.
        const std::vector<TPos> f = Forward(*d);
        for (const TPos& p : f) {
            ASSERT_TRUE(p.first);
            EXPECT_GE(p.second, 1);
            // A token allows 1 to its length plus 1, the last being after its final character.
            // Other elements have a start, 1, and an end, 2.
            if (p.first->IsText())
                EXPECT_LE(p.second, p.first->CharCount() + 1);
            else
                EXPECT_LE(p.second, 2);
            // Each stop must also have a place to draw the caret, so a layout that yields infinite
            // or undefined coordinates fails here.
            const plat::TRectF r = p.first->CharRect(p.second);
            EXPECT_TRUE(std::isfinite(r.Left) && std::isfinite(r.Bottom));
        }
        std::string trail = "forward:";
        for (const TPos& p : f)
            trail += " " + Name(p);
        trail += "; back:";
        // One step fewer than there are stops: from the last of 4, three steps reach the first.
        for (size_t i = 1; i < f.size(); ++i) {
            EXPECT_TRUE(d->CaretPrevious()) << trail;
            trail += " " + Name(CaretOf(*d));
        }
        EXPECT_EQ(CaretOf(*d), f.front()) << trail;
        // From every stop, j steps forward and j back land on it again.
        for (size_t i = 0; i < f.size(); ++i)
            for (size_t j = 1; i + j < f.size(); ++j) {
                // Set directly and not reached by stepping, so the walk has to work from the place
                // alone. The list of stops then tells where j steps must end.
                d->Caret = { f[i].first, 0, 0, f[i].second, 0 };
                for (size_t k = 0; k < j; ++k)
                    ASSERT_TRUE(d->CaretNext()) << Name(f[i]) << " +" << j;
                EXPECT_EQ(CaretOf(*d), f[i + j]) << Name(f[i]) << " +" << j;
                for (size_t k = 0; k < j; ++k)
                    ASSERT_TRUE(d->CaretPrevious()) << Name(f[i]) << " +" << j << " -" << k;
                EXPECT_EQ(CaretOf(*d), f[i]) << Name(f[i]) << " +" << j << " back";
            }
        // Positions are numbered in the order the caret meets them.
        int last = 0;
        // Starting from 0 requires the first number to be at least 1. Numbers must grow but may
        // skip, because the start of a token that follows another is counted without being a stop.
        for (const TPos& p : f) {
            const int n = p.first->AbsoluteCaretPos(p.second);
            EXPECT_GT(n, last);
            last = n;
        }
    }
}

// A caret number names one place: read from the caret and written back it
// lands there again, the first place of a formula that starts with a token
// included (counting steps from the document's own start fell one short).
TEST(MathCaret, CaretNumbersAndPlacesMapBothWays)
{
    struct TCase {
        const char16_t* XML;
        std::vector<std::pair<int, std::string>> Places; // number, place it names
    };
    // In the first formula "ab" has the numbers 1 to 3, "+" 4 and 5, "1" 6 and 7. Number 4 is the
    // start of "+", which is the place after "ab", so 3 and 4 both lead to (ab, 3).
    const TCase cases[] = {
        { u"<math><mi>ab</mi><mo>+</mo><mn>1</mn></math>",
            { { 1, "mi(ab)1" }, { 2, "mi(ab)2" }, { 3, "mi(ab)3" }, { 4, "mi(ab)3" }, { 5, "mo(+)2" },
                { 7, "mn(1)2" } } },
        { u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac><mi>z</mi></math>",
            { { 1, "math()1" }, { 2, "mfrac()1" } } },
        { u"<math><msup><mi>x</mi><mn>2</mn></msup><mi>y</mi></math>", { { 1, "math()1" }, { 2, "msup()1" } } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Utf8(c.XML));
        auto d = Laid(c.XML);
        // The numbers and names of all stops, added to the messages so that a failure shows the
        // whole numbering.
        std::string trail;
        for (const TPos& p : Forward(*d))
            trail += " " + std::to_string(p.first->AbsoluteCaretPos(p.second)) + ":" + Name(p);
        for (const auto& [n, place] : c.Places) {
            d->SetAbsoluteCaretPosition(n);
            EXPECT_EQ(Name(CaretOf(*d)), place) << n << " in" << trail;
        }
        // The list is made once, before the body moves the caret, so setting positions inside the
        // loop does not disturb it.
        for (const TPos& p : Forward(*d)) {
            const int n = p.first->AbsoluteCaretPos(p.second);
            d->SetAbsoluteCaretPosition(n);
            EXPECT_EQ(CaretOf(*d), p) << n << " in" << trail;
            EXPECT_EQ(d->AbsoluteCaretPosition(), n);
            // Setting a number must also make the element the current one, not just change the
            // caret.
            EXPECT_EQ(d->Current(), p.first);
        }
    }
}

TEST(MathCaret, ElementsOfferStartsAndEndsByKind)
{
    auto d = Laid(u"<math><msqrt><mrow/></msqrt></math>");
    TMathElement* sqrt = d->ChildAt(0);
    TMathElement* row = sqrt->ChildAt(0);
    // The msqrt gives a start but no end, so after the empty row the next stop is the end of the
    // document.
    EXPECT_EQ(Forward(*d), (std::vector<TPos> { { d.get(), 1 }, { sqrt, 1 }, { row, 1 }, { d.get(), 2 } }));

    auto f = Laid(u"<math><mfrac><mrow/><mrow/></mfrac></math>");
    // Returns true when it found a placeholder; of the two empty rows it takes the numerator.
    EXPECT_TRUE(f->CarettoFirstPlaceholder(f->ChildAt(0)));
    EXPECT_EQ(CaretOf(*f), TPos(At(f.get(), { 0, 0 }), 1));

    // Children 1 and 3 are the same kind of element. Only what stands before them differs, and
    // that decides whether they offer a start.
    auto m = Laid(u"<math><mi>a</mi><mmultiscripts><mi>F</mi><mi>b</mi><mi>c</mi></mmultiscripts>"
                  u"<msqrt><mi>r</mi></msqrt><mmultiscripts><mi>G</mi><mi>b</mi><mi>c</mi></mmultiscripts>"
                  u"<mfrac><mi>p</mi><mi>q</mi></mfrac><mfrac><mi>p</mi><mi>q</mi></mfrac></math>");
    EXPECT_FALSE(m->ChildAt(1)->HasStartPosition()); // after a token
    EXPECT_TRUE(m->ChildAt(3)->HasStartPosition()); // after an msqrt, which has no end
    EXPECT_TRUE(m->ChildAt(4)->HasStartPosition());
    EXPECT_TRUE(m->ChildAt(5)->HasStartPosition()); // a fraction has no end position either
    // The formula ends in a fraction, which has no end of its own, so the document supplies one.
    // It begins with a token, whose position 1 already serves as the start.
    EXPECT_TRUE(m->HasEndPosition());
    EXPECT_FALSE(m->HasStartPosition());
}

TEST(MathCaret, HitTestsFindTheNearestPosition)
{
    auto d = Laid(u"<math><mi>ab</mi><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
    TMathElement* target = nullptr;
    int pos = 0;
    // Left of the whole formula the hit gives the document's start, although stepping through a
    // formula that begins with a token starts in that token.
    d->HitTest(-5, 10, target, pos);
    EXPECT_EQ(TPos(target, pos), TPos(d.get(), 1));
    // Cleared before each test, so that a hit test that finds nothing shows as a null element and
    // not as the result before it.
    target = nullptr;
    d->HitTest(d->OuterRect.Right + 5, 10, target, pos);
    EXPECT_EQ(TPos(target, pos), TPos(d.get(), 2));

    TMathElement* ab = d->ChildAt(0);
    // Where the first character begins: the left margin belongs to the token's box but not to its
    // text.
    const float edge = ab->OuterRect.Left + ab->MarginLeft;
    const float y = ab->OuterRect.Top + 5;
    // Position 2 from (width of "a" - half the narrowest character) on.
    struct Case {
        float X;
        int Pos;
    } cases[] = { { 0, 1 }, { 12.9f, 1 }, { 13.1f, 2 }, { 38.9f, 2 }, { 39.1f, 3 } };
    // The characters are 26 wide, so the changes fall at 26 - 13 = 13 and 52 - 13 = 39. The cases
    // take 0.1 to either side of each.
    for (const Case& c : cases) {
        target = nullptr;
        d->HitTest(edge + c.X, y, target, pos);
        EXPECT_EQ(TPos(target, pos), TPos(ab, c.Pos)) << c.X;
    }
    // Inside the fraction, on the denominator.
    TMathElement* den = At(d.get(), { 1, 1 });
    plat::TRectF r = den->CharRect(1);
    target = nullptr;
    // One unit inside the left edge of "y" and halfway down it, well before the middle of the
    // character, so position 1 is the nearest.
    d->HitTest(r.Left + 1, (r.Top + r.Bottom) / 2, target, pos);
    EXPECT_EQ(TPos(target, pos), TPos(den, 1));
}

TEST(MathCaret, CharRectsAreInFormulaCoordinates)
{
    // The empty row's caret place is the equation editor's.
    auto d = Laid(u"<math><mi>ab</mi><mrow/><ph/></math>", 26, true);
    // After a margin of 1 "a" covers 1 to 27 and "b" 27 to 53. The position after the last
    // character has no width, as there is nothing under it.
    EXPECT_EQ(d->ChildAt(0)->CharRect(1), plat::TRectF(1, 0, 27, 26));
    EXPECT_EQ(d->ChildAt(0)->CharRect(2), plat::TRectF(27, 0, 53, 26));
    EXPECT_EQ(d->ChildAt(0)->CharRect(3), plat::TRectF(53, 0, 53, 26));
    // An empty row: a line through its middle; a placeholder likewise.
    EXPECT_EQ(d->ChildAt(1)->CharRect(1), plat::TRectF(54 + 13, 0, 54 + 13, 26));
    EXPECT_EQ(d->ChildAt(2)->CharRect(1), plat::TRectF(80 + 1 + 13, 0, 80 + 1 + 13, 26));
    auto r = Laid(u"<math><mrow><mi>a</mi></mrow></math>");
    // Both places of a row that has content are lines without width, at its left and right edges:
    // 1 + 26 + 1 makes 28.
    EXPECT_EQ(r->ChildAt(0)->CharRect(1), plat::TRectF(0, 0, 0, 26));
    EXPECT_EQ(r->ChildAt(0)->CharRect(2), plat::TRectF(28, 0, 28, 26));
    auto f = Laid(u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
    plat::TRectF den = At(f.get(), { 0, 1 })->CharRect(1);
    // The denominator begins below the 26 of the numerator plus a distance of 5.2. It is compared
    // with a tolerance, as 5.2 has no exact float.
    EXPECT_NEAR(den.Top, 26 + 5.2f, kEps);
    EXPECT_NEAR(den.Left, 1 + 1, kEps);
}

TEST(MathCaret, TheFocusMarkGoesToTheNearestElementThatHoldsIt)
{
    auto d = Laid(u"<math><mi>a</mi><msup><mi>x</mi><mi>n</mi></msup><mrow><mi>b</mi></mrow></math>");
    d->SetCurrent(d->ChildAt(0));
    EXPECT_EQ(d->Current(), d->ChildAt(0));
    EXPECT_EQ(d->FocusedElement, nullptr); // the document itself
    // The base of a script does not hold the mark itself, so it goes to the msup around it.
    d->SetCurrent(At(d.get(), { 1, 0 }));
    EXPECT_EQ(d->FocusedElement, d->ChildAt(1));
    d->SetCurrent(At(d.get(), { 1, 1 }));
    EXPECT_EQ(d->FocusedElement, At(d.get(), { 1, 1 })); // a script stands apart
    // Likewise a token in a row passes the mark on to the row, while a token directly in the
    // document leaves it unset.
    d->SetCurrent(At(d.get(), { 2, 0 }));
    EXPECT_EQ(d->FocusedElement, d->ChildAt(2));
    EXPECT_TRUE(d->ChildAt(2)->Focused());
    // Clearing the current element clears the mark with it, and stepping then returns false
    // because there is no place to start from.
    d->SetCurrent(nullptr);
    EXPECT_EQ(d->FocusedElement, nullptr);
    EXPECT_EQ(d->Current(), nullptr);
    EXPECT_FALSE(d->CaretNext());
    EXPECT_FALSE(d->CaretPrevious());
}

TEST(MathCaret, CaretToTheEndAndStartOfElements)
{
    auto d = Laid(u"<math><mi>ab</mi><mfrac><mi>x</mi><mi>yz</mi></mfrac></math>");
    d->CarettoEndOf(d->ChildAt(0));
    // Followed by a sibling, the token gets position 2, between "a" and "b". The last token of the
    // fraction below gets 3, after its last character.
    EXPECT_EQ(CaretOf(*d), TPos(d->ChildAt(0), 2));
    d->CarettoEndOf(d->ChildAt(1));
    EXPECT_EQ(CaretOf(*d), TPos(At(d.get(), { 1, 1 }), 3)); // the last token of its parent
    d->CarettoStartOf(d->ChildAt(1));
    EXPECT_EQ(CaretOf(*d), TPos(d->ChildAt(1), 1)); // a fraction after a token has a start
    d->CaretEnd();
    // The formula ends in a fraction, so its last place is the end of the document and not one in
    // the denominator.
    EXPECT_EQ(CaretOf(*d), TPos(d.get(), 2));
}

} // namespace
