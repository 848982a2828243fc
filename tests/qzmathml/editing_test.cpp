// Editing at the caret, as sequences of operations with the MathML they
// leave and where the caret stands after each.

#include "mathtestutil.h"

using namespace qz;
using namespace mathtest;

namespace {

std::u16string Xml(TMathDocument& D) { return D.XML(); }

struct TCaretAt {
    std::u16string Tag;
    std::u16string Text;
    int Pos;
};

void ExpectCaret(TMathDocument& D, const TCaretAt& C)
{
    ASSERT_TRUE(D.Current());
    EXPECT_EQ(D.Current()->Tag(), C.Tag);
    EXPECT_EQ(D.Current()->Text(), C.Text);
    EXPECT_EQ(D.Caret.CharPos, C.Pos);
}

TEST(MathEditing, TypingGoesIntoTokens)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    d->Caret.CharPos = 1;
    d->AddString(u"x");
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>x</mi></mrow></math>");
    ExpectCaret(*d, { u"mi", u"x", 2 });
    d->AddString(u"yz");
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>xyz</mi></mrow></math>");
    ExpectCaret(*d, { u"mi", u"xyz", 4 });
    d->Caret.CharPos = 1;
    d->AddString(u"w");
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>wxyz</mi></mrow></math>");
    ExpectCaret(*d, { u"mi", u"wxyz", 2 });
    // The layout follows every change.
    EXPECT_EQ(At(d.get(), { 0, 0 })->InnerWidth, 4 * 26);
}

TEST(MathEditing, TypingBeforeAnElementOfARowMakesATokenThere)
{
    auto d = Laid(u"<math><msqrt><mi>x</mi></msqrt></math>");
    d->CaretStart(); // the document's start, before the msqrt
    d->AddString(u"a");
    EXPECT_EQ(Xml(*d), u"<math><mi>a</mi><msqrt><mi>x</mi></msqrt></math>");
    ExpectCaret(*d, { u"mi", u"a", 2 });

    auto s = Laid(u"<math><msup><mi>x</mi><mn>2</mn></msup></math>");
    s->SetCurrent(s->ChildAt(0));
    s->Caret.CharPos = 2; // not at its start: into the base
    s->AddString(u"y");
    EXPECT_EQ(Xml(*s), u"<math><msup><mi>xy</mi><mn>2</mn></msup></math>");
}

TEST(MathEditing, InsertingTemplatesPutsTheCaretIntoTheFirstPlaceholder)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    d->Caret.CharPos = 1;
    d->InsertMathAtCaret(u"<math><mfrac><mrow/><mrow/></mfrac></math>");
    EXPECT_EQ(Xml(*d), u"<math><mrow><mfrac><mrow/><mrow/></mfrac></mrow></math>");
    EXPECT_EQ(d->Current(), At(d.get(), { 0, 0, 0 }));
    EXPECT_EQ(d->Caret.CharPos, 1);
    // The inserted element itself was the node read, so it has no margins
    // until the formula is read again.
    EXPECT_EQ(At(d.get(), { 0, 0 })->MarginLeft, 0);
    d->AddString(u"1");
    d->CaretNext(); // into the denominator
    d->AddString(u"2");
    EXPECT_EQ(Xml(*d), u"<math><mrow><mfrac><mrow><mi>1</mi></mrow><mrow><mi>2</mi></mrow></mfrac></mrow></math>");
}

TEST(MathEditing, InsertingSiblingsWrapsThemInARowThatAnEmptyRowTakesOver)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    d->Caret.CharPos = 1;
    d->InsertMathAtCaret(u"<math><mi>a</mi><mo>+</mo><mrow/></math>");
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>a</mi><mo>+</mo><mrow/></mrow></math>");
    EXPECT_EQ(d->Current(), At(d.get(), { 0, 2 }));

    auto t = Laid(u"<math><mi>abc</mi></math>");
    t->SetCurrent(t->ChildAt(0));
    t->Caret.CharPos = 2; // inside the token: the fraction goes before it
    t->InsertMathAtCaret(u"<math><msqrt><mi>r</mi></msqrt></math>");
    EXPECT_EQ(Xml(*t), u"<math><msqrt><mi>r</mi></msqrt><mi>abc</mi></math>");
    t->SetCurrent(t->ChildAt(1));
    t->Caret.CharPos = 4; // after its end: after it
    t->InsertMathAtCaret(u"<math><mn>1</mn></math>");
    EXPECT_EQ(Xml(*t), u"<math><msqrt><mi>r</mi></msqrt><mi>abc</mi><mn>1</mn></math>");
    ExpectCaret(*t, { u"mn", u"1", 2 }); // the end of the formula's last token
    // Text without markup is typed.
    t->InsertMathAtCaret(u"q");
    EXPECT_EQ(Xml(*t), u"<math><msqrt><mi>r</mi></msqrt><mi>abc</mi><mn>1q</mn></math>");
}

TEST(MathEditing, MarkupTheReaderRejectsChangesNothing)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    d->Caret.CharPos = 1;
    EXPECT_THROW(d->InsertMathAtCaret(u"<math><mi>x</mo></math>"), EQzXML);
    EXPECT_EQ(Xml(*d), u"<math><mrow/></math>");
    EXPECT_EQ(d->Current(), d->ChildAt(0));
}

TEST(MathEditing, DeletingTheLastCharacterOfATokenRemovesOrReplacesIt)
{
    auto d = Laid(u"<math><mi>a</mi><mi>b</mi></math>");
    d->SetCurrent(d->ChildAt(1));
    d->Caret.CharPos = 2;
    d->DeletePreviousChar();
    EXPECT_EQ(Xml(*d), u"<math><mi>a</mi></math>");
    ExpectCaret(*d, { u"mi", u"a", 2 });

    auto s = Laid(u"<math><msup><mi>x</mi><mn>2</mn></msup></math>");
    s->SetCurrent(At(s.get(), { 0, 0 }));
    s->Caret.CharPos = 2;
    s->DeletePreviousChar();
    EXPECT_EQ(Xml(*s), u"<math><msup><mrow/><mn>2</mn></msup></math>");
    EXPECT_EQ(s->Current(), At(s.get(), { 0, 0 }));
    EXPECT_EQ(s->Caret.CharPos, 1);

    auto f = Laid(u"<math><mi>ab</mi><mi>c</mi></math>");
    f->SetCurrent(f->ChildAt(0));
    f->Caret.CharPos = 2;
    f->DeleteCurrentChar();
    EXPECT_EQ(Xml(*f), u"<math><mi>a</mi><mi>c</mi></math>");
    f->DeleteCurrentChar(); // beyond the end: the next token's first
    EXPECT_EQ(Xml(*f), u"<math><mi>a</mi></math>");
}

TEST(MathEditing, BackspaceAtTheStartOfATokenTakesTheCharacterBeforeIt)
{
    auto d = Laid(u"<math><mi>ab</mi><mi>cd</mi></math>");
    d->SetCurrent(d->ChildAt(1));
    d->Caret.CharPos = 1;
    d->DeletePreviousChar();
    EXPECT_EQ(Xml(*d), u"<math><mi>a</mi><mi>cd</mi></math>");
    ExpectCaret(*d, { u"mi", u"cd", 1 });
}

TEST(MathEditing, BackspaceAtTheEndOfARowDeletesItsLastElement)
{
    auto d = Laid(u"<math><mi>a</mi><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
    d->CaretEnd();
    ASSERT_EQ(d->Current(), d.get());
    d->DeletePreviousChar();
    EXPECT_EQ(Xml(*d), u"<math><mi>a</mi></math>");
    ExpectCaret(*d, { u"mi", u"a", 2 });

    auto r = Laid(u"<math><mrow><mfrac><mi>x</mi><mi>y</mi></mfrac></mrow></math>");
    TMathElement* row = r->ChildAt(0);
    r->SetCurrent(row);
    r->Caret.CharPos = 2;
    r->DeletePreviousChar();
    EXPECT_EQ(Xml(*r), u"<math><mrow/></math>");
    EXPECT_EQ(r->Current(), row);
    EXPECT_EQ(r->Caret.CharPos, 1);
}

TEST(MathEditing, DeletingTheCaretsElementMovesTheCaretOutOfIt)
{
    auto d = Laid(u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac><mi>b</mi></math>");
    d->SetCurrent(At(d.get(), { 0, 1 }));
    d->Caret.CharPos = 1;
    d->DeleteElement(d->ChildAt(0));
    EXPECT_EQ(Xml(*d), u"<math><mi>b</mi></math>");
    ExpectCaret(*d, { u"mi", u"b", 1 });

    auto e = Laid(u"<math><mi>a</mi><msqrt><mi>x</mi></msqrt></math>");
    e->SetCurrent(At(e.get(), { 1, 0 }));
    e->Caret.CharPos = 2;
    e->DeleteElement(e->ChildAt(1)); // nothing after it: back
    EXPECT_EQ(Xml(*e), u"<math><mi>a</mi></math>");
    ExpectCaret(*e, { u"mi", u"a", 2 });

    auto only = Laid(u"<math><msqrt><mi>x</mi></msqrt></math>");
    only->FocusedElement = At(only.get(), { 0, 0 });
    only->SetCurrent(At(only.get(), { 0, 0 }));
    only->Caret.CharPos = 1;
    only->DeleteElement(only->ChildAt(0));
    EXPECT_EQ(Xml(*only), u"<math/>");
    EXPECT_EQ(only->FocusedElement, nullptr);
    Painted(*only);
}

TEST(MathEditing, ReplacingWithAPlaceholder)
{
    auto d = Laid(u"<math><mrow><mi>a</mi></mrow><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
    d->ReplaceWithPlaceholder(d->ChildAt(0));
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>a</mi></mrow><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
    d->SetCurrent(At(d.get(), { 1, 0 }));
    d->Caret.CharPos = 2;
    d->ReplaceWithPlaceholder(At(d.get(), { 1, 0 }));
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>a</mi></mrow><mfrac><mrow/><mi>y</mi></mfrac></math>");
    EXPECT_EQ(d->Current(), At(d.get(), { 1, 0 }));
    EXPECT_EQ(d->Caret.CharPos, 1);
    Painted(*d);
}

TEST(MathEditing, ALongSessionKeepsTheCaretOnTheTree)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    d->Caret.CharPos = 1;
    const char16_t* steps[] = { u"x", u"<math><msup><mrow/><mrow/></msup></math>", u"2", u"+",
        u"<math><mfrac><mrow/><mrow/></mfrac></math>", u"1", u"<math><msqrt><mrow/></msqrt></math>", u"y" };
    for (const char16_t* s : steps) {
        d->InsertMathAtCaret(s);
        ASSERT_TRUE(d->Current()) << Utf8(s);
        EXPECT_EQ(d->Current()->Root(), d.get());
    }
    for (int i = 0; i < 40 && d->Current(); ++i) {
        d->DeletePreviousChar();
        if (d->Current()) {
            EXPECT_EQ(d->Current()->Root(), d.get());
        }
        Painted(*d);
        if (!d->CaretPrevious())
            d->CaretEnd();
    }
}

} // namespace
