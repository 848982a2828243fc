// The element model: the registry by tag, the classes a formula is read
// into, the constructor defaults, focus rules, and formulas the reader or
// the layout could choke on.

#include <typeinfo>

#include "mathtestutil.h"

using namespace qz;
using namespace mathtest;

namespace {

// Each tag is looked up three ways and must give one answer: straight from the registry, and
// through an element's GetElementClass with a plain XML node and with null as second argument, so
// that argument must not sway the choice. "MFRAC" beside "mfrac" pins that case is ignored. An
// unknown tag such as "blink" must still yield a class, the plain element, so that its children
// can be read.
TEST(MathRegistry, EveryTagGetsItsClassAndOthersAPlainElement)
{
    QzMathMLEnsureStarted();
    struct Case {
        const char16_t* Tag;
        TQzNodeClass Class;
    } cases[] = {
        { u"", MathClassOf<TMathElement>() },
        { u"mtext", MathClassOf<TMathTextElement>() },
        { u"mrow", MathClassOf<TMathMrowElement>() },
        { u"menclose", MathClassOf<TMathMEncloseElement>() },
        { u"mtd", MathClassOf<TMathMrowElement>() },
        { u"mi", MathClassOf<TMathTextElement>() },
        { u"mn", MathClassOf<TMathTextElement>() },
        { u"mo", MathClassOf<TMathTextElement>() },
        { u"mspace", MathClassOf<TMathTextElement>() },
        { u"ms", MathClassOf<TMathTextElement>() },
        { u"msup", MathClassOf<TMathSupElement>() },
        { u"msub", MathClassOf<TMathSubElement>() },
        { u"msubsup", MathClassOf<TMathSubSupElement>() },
        { u"munderover", MathClassOf<TMathSubSupElement>() },
        { u"mover", MathClassOf<TMathOverElement>() },
        { u"munder", MathClassOf<TMathUnderElement>() },
        { u"mmultiscripts", MathClassOf<TMathMultiScriptsElement>() },
        { u"mfrac", MathClassOf<TMathFracElement>() },
        { u"msqrt", MathClassOf<TMathSqrtElement>() },
        { u"mroot", MathClassOf<TMathRootElement>() },
        { u"mtable", MathClassOf<TMathTableElement>() },
        { u"mfenced", MathClassOf<TMathFencedElement>() },
        { u"ph", MathClassOf<TMathPlaceholderElement>() },
        { u"MFRAC", MathClassOf<TMathFracElement>() },
        { u"mtr", MathClassOf<TMathElement>() },
        { u"math", MathClassOf<TMathElement>() },
        { u"mprescripts", MathClassOf<TMathElement>() },
        { u"blink", MathClassOf<TMathElement>() },
    };
    TMathElement e;
    TQzXMLNode other;
    for (const Case& c : cases) {
        EXPECT_EQ(GetMathElementClass(c.Tag), c.Class) << Utf8(c.Tag);
        EXPECT_EQ(e.GetElementClass(c.Tag, &other), c.Class) << Utf8(c.Tag);
        EXPECT_EQ(e.GetElementClass(c.Tag, nullptr), c.Class) << Utf8(c.Tag);
    }
}

// The registry outlives a test, so what is registered here stays for the tests that run after it.
// "mblink" may keep its last class because no other formula here uses it. Registering as "MBLINK"
// and asking for "mblink" shows that names are folded on both ways in, and the second call must
// replace the entry, not lose to the first.
TEST(MathRegistry, RegisteringReplacesAnEntryAndStarSetsTheDefault)
{
    QzMathMLEnsureStarted();
    RegisterMathElement(u"MBLINK", MathClassOf<TMathFracElement>());
    EXPECT_EQ(GetMathElementClass(u"mblink"), MathClassOf<TMathFracElement>());
    RegisterMathElement(u"mblink", MathClassOf<TMathSqrtElement>());
    EXPECT_EQ(GetMathElementClass(u"mblink"), MathClassOf<TMathSqrtElement>());
    RegisterMathElement(u"*", MathClassOf<TMathMrowElement>());
    EXPECT_EQ(GetMathElementClass(u"unheard-of"), MathClassOf<TMathMrowElement>());
    // Puts the plain element back as default. Without this step, unknown tags such as "blink"
    // would be read as rows in later tests, and the table of the test above would fail if it ran
    // afterwards.
    RegisterMathElement(u"*", MathClassOf<TMathElement>());
    EXPECT_EQ(GetMathElementClass(u"unheard-of"), MathClassOf<TMathElement>());
}

TEST(MathModel, AFormulaIsReadIntoTheClassesOfItsTagsWithTheirDefaults)
{
    // MSUP is in capitals on purpose: the tag must still find its class, whereas the attribute
    // lookup below it must miss when the case differs. The typeid checks ask for the exact class,
    // so a derived class would not pass where the plain element is expected.
    auto d = Laid(u"<math display='block'><MSUP><mi>x</mi><mn>2</mn></MSUP><mtable><mtr><mtd><mi>a</mi></mtd></mtr>"
                  u"</mtable><mrow/></math>");
    EXPECT_EQ(d->Tag(), u"math");
    EXPECT_EQ(d->GetAttribute(u"display"), u"block");
    EXPECT_EQ(d->GetAttribute(u"DISPLAY"), u""); // attribute names keep their case
    ASSERT_EQ(d->Count(), 3);
    EXPECT_EQ(typeid(*d->ChildAt(0)), typeid(TMathSupElement));
    EXPECT_EQ(typeid(*At(d.get(), { 0, 0 })), typeid(TMathTextElement));
    EXPECT_EQ(typeid(*At(d.get(), { 1, 0 })), typeid(TMathElement)); // mtr
    EXPECT_EQ(typeid(*At(d.get(), { 1, 0, 0 })), typeid(TMathMrowElement)); // mtd
    // The document was the node being parsed: every number 0.
    EXPECT_EQ(d->MarginLeft, 0);
    EXPECT_EQ(d->MarginRight, 0);
    EXPECT_EQ(d->InitialFontSize, 26);
    // Below it, each class's own defaults.
    EXPECT_EQ(d->ChildAt(0)->MarginLeft, 1);
    EXPECT_EQ(At(d.get(), { 0, 0 })->MarginRight, 1);
    EXPECT_EQ(d->ChildAt(2)->MarginLeft, 0); // a row
    auto* table = dynamic_cast<TMathTableElement*>(d->ChildAt(1));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->CellSpacing, 2.0f);
    EXPECT_EQ(table->MarginLeft, 1);
    EXPECT_EQ(At(d.get(), { 0, 1 })->Text(), u"2");
    EXPECT_EQ(At(d.get(), { 0, 0 })->Document(), d.get());
    EXPECT_EQ(d->Parent(), nullptr);
}

// Whether an element can take the focus depends on its own kind and on its parent's. A token is
// focusable as a part of an msup, where base and script are separate places, but not inside a
// sequence, where the sequence itself takes the focus. The msqrt counts as a sequence here, so its
// radicand behaves like a token in a row.
TEST(MathModel, CanFocusFollowsThePartsOfTheParent)
{
    auto d = Laid(u"<math><msup><mi>x</mi><mn>2</mn></msup><mi>y</mi><mrow><mi>z</mi></mrow><msqrt><mi>r</mi></msqrt>"
                  u"</math>");
    EXPECT_TRUE(At(d.get(), { 0, 0 })->CanFocus()); // a child of an msup
    EXPECT_TRUE(At(d.get(), { 0, 1 })->CanFocus());
    EXPECT_FALSE(d->ChildAt(1)->CanFocus()); // a token in a row
    EXPECT_TRUE(d->ChildAt(2)->CanFocus()); // a row is a sequence
    EXPECT_TRUE(d->ChildAt(0)->CanFocus()); // msup has a start position
    EXPECT_FALSE(At(d.get(), { 3, 0 })->CanFocus()); // the radicand of msqrt: a sequence's child
}

TEST(MathModel, TokenTextShowsLineBreaksAsBlanksWithoutTrailingOnes)
{
    auto d = Laid(u"<math><mi>  a\r\nb  \n</mi><mtext>x<!-- note -->y</mtext></math>");
    // CR and LF become one blank each, so the pair leaves two: two leading blanks, "a", two blanks
    // and "b" make the 6 characters counted below. The two blanks and the newline after "b" are
    // dropped.
    EXPECT_EQ(d->ChildAt(0)->Text(), u"  a  b");
    EXPECT_EQ(d->ChildAt(0)->CharCount(), 6);
}

TEST(MathModel, BadInputIsLaidOutAsFarAsItGoes)
{
    const char16_t* cases[] = {
        u"<math><mfrac><mi>a</mi></mfrac></math>",
        u"<math><mfrac/></math>",
        u"<math><mroot><mi>a</mi></mroot></math>",
        u"<math><msup/><msub><mi>a</mi></msub><msubsup><mi>a</mi><mi>b</mi></msubsup></math>",
        u"<math><munderover><mi>a</mi></munderover><mover/><munder><mi>a</mi></munder></math>",
        u"<math><mmultiscripts><mi>a</mi><mprescripts/></mmultiscripts><mmultiscripts/></math>",
        u"<math><mtable><mtd><mi>a</mi></mtd><mi>b</mi></mtable><mtable/></math>",
        u"<math><blink><mi>a</mi>text<mi>b</mi></blink><mfenced/><menclose notation='box'/></math>",
        u"<math/>",
        u"",
    };
    // Each formula goes through layout, painting and caret movement, since missing children could
    // trip any of them. Reaching the end is most of the test; the height is the one value checked.
    // The limit of 50 steps keeps a caret that never reports its end from hanging the run.
    for (const char16_t* xml : cases) {
        auto d = Laid(xml);
        Painted(*d);
        d->CaretStart();
        for (int i = 0; i < 50 && d->CaretNext(); ++i)
            d->CharRect(1);
        EXPECT_GE(d->InnerHeight, 0) << Utf8(xml);
    }
}

TEST(MathModel, MarkupTheReaderRejectsRaisesTheReadersError)
{
    // Laid is not used, because the constructor alone must throw; starting the engine is therefore
    // done by hand.
    QzMathMLEnsureStarted();
    EXPECT_THROW(TMathDocument(u"<math><mi>x</mo></math>"), EQzXML);
}

TEST(MathModel, DeepNestingIsReadFreedAndPaintedWithoutRecursingToTheEnd)
{
    const int depth = 20000;
    std::u16string xml = u"<math>";
    // Even levels are msqrt and odd ones mrow, so the innermost wrapper, level 19999, is a row.
    // The closing loop counts down with the same parity test, which keeps the tags matched.
    for (int i = 0; i < depth; ++i)
        xml += i % 2 ? u"<mrow>" : u"<msqrt>";
    xml += u"<mi>x</mi>";
    for (int i = depth - 1; i >= 0; --i)
        xml += i % 2 ? u"</mrow>" : u"</msqrt>";
    xml += u"</math>";
    auto d = Laid(xml);
    EXPECT_GT(d->InnerWidth, 0);
    auto c = Painted(*d);
    EXPECT_FALSE(c->Of("path").empty());
    // The innermost token lies past the depth that is laid out.
    TQzNode* n = d.get();
    // Walks down in a loop, as a recursive helper could exhaust the stack at this depth. A null
    // Font then marks the token as one the layout never reached.
    while (n->Count() > 0)
        n = n->GetNode(0);
    EXPECT_EQ(static_cast<TMathElement*>(n)->Font, nullptr);
    EXPECT_FALSE(d->CarettoFirstPlaceholder(d.get()));
    // The root, every msqrt and every row holding one is a stop at its
    // start; then the token's second position.
    EXPECT_EQ(static_cast<TMathElement*>(n)->AbsoluteCaretPos(2), depth + 2);
}

} // namespace
