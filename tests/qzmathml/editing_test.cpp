// Editing at the caret, as sequences of operations with the MathML they
// leave and where the caret stands after each.

#include <string>
#include <vector>

#include "mathtestutil.h"

using namespace qz;
using namespace mathtest;

namespace {

std::u16string Xml(TMathDocument& D) { return D.XML(); }

// The expected caret by tag and text instead of by pointer, because an edit can create the token
// in which the caret ends.
struct TCaretAt {
    std::u16string Tag;
    std::u16string Text;
    int Pos;
};

void ExpectCaret(TMathDocument& D, const TCaretAt& C)
{
    // Returns from this helper before the null pointer would be used; the calling test continues
    // with its next check.
    ASSERT_TRUE(D.Current());
    EXPECT_EQ(D.Current()->Tag(), C.Tag);
    EXPECT_EQ(D.Current()->Text(), C.Text);
    EXPECT_EQ(D.Caret.CharPos, C.Pos);
}

TEST(MathEditing, TypingGoesIntoTokens)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    // Set after SetCurrent, so the position holds whatever SetCurrent does to the caret. The tests
    // below keep this order.
    d->Caret.CharPos = 1;
    // An empty row cannot hold text itself, so a new mi is made in it and the caret moves there,
    // to 2, after the one character.
    d->AddString(u"x");
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>x</mi></mrow></math>");
    ExpectCaret(*d, { u"mi", u"x", 2 });
    // The caret is in a token now, so no second mi appears. Two characters move it from 2 to 4.
    d->AddString(u"yz");
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>xyz</mi></mrow></math>");
    ExpectCaret(*d, { u"mi", u"xyz", 4 });
    d->Caret.CharPos = 1;
    // At position 1 the text goes before the first character, and the caret ends behind what was
    // typed, at 2, not at the end of the token.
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
    // The start of the document lies outside the msqrt, so the letter becomes a sibling before it
    // and not part of its content.
    EXPECT_EQ(Xml(*d), u"<math><mi>a</mi><msqrt><mi>x</mi></msqrt></math>");
    ExpectCaret(*d, { u"mi", u"a", 2 });

    auto s = Laid(u"<math><msup><mi>x</mi><mn>2</mn></msup></math>");
    s->SetCurrent(s->ChildAt(0));
    s->Caret.CharPos = 2; // not at its start: into the base
    s->AddString(u"y");
    // Position 2 of an msup does not make a token after it: typing goes down to the first child,
    // here the end of "x".
    EXPECT_EQ(Xml(*s), u"<math><msup><mi>xy</mi><mn>2</mn></msup></math>");
}

TEST(MathEditing, InsertingTemplatesPutsTheCaretIntoTheFirstPlaceholder)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    d->Caret.CharPos = 1;
    d->InsertMathAtCaret(u"<math><mfrac><mrow/><mrow/></mfrac></math>");
    // The fraction becomes the content of the empty row that held the caret; the row itself stays.
    EXPECT_EQ(Xml(*d), u"<math><mrow><mfrac><mrow/><mrow/></mfrac></mrow></math>");
    // Path 0, 0, 0 is the numerator: the outer row, the mfrac in it and the first of its two empty
    // rows.
    EXPECT_EQ(d->Current(), At(d.get(), { 0, 0, 0 }));
    EXPECT_EQ(d->Caret.CharPos, 1);
    // The inserted element itself was the node read, so it has no margins
    // until the formula is read again.
    EXPECT_EQ(At(d.get(), { 0, 0 })->MarginLeft, 0);
    d->AddString(u"1");
    // The caret stands after "1", the last place of the numerator, so one step is enough to reach
    // the denominator's row.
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
    // Three siblings would be wrapped in a row of their own, but the empty row at the caret takes
    // them, so there is no row inside a row.
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>a</mi><mo>+</mo><mrow/></mrow></math>");
    // The caret goes to the only placeholder of what was inserted, child 2, and not behind the
    // last sibling.
    EXPECT_EQ(d->Current(), At(d.get(), { 0, 2 }));

    auto t = Laid(u"<math><mi>abc</mi></math>");
    t->SetCurrent(t->ChildAt(0));
    t->Caret.CharPos = 2; // inside the token: the fraction goes before it
    t->InsertMathAtCaret(u"<math><msqrt><mi>r</mi></msqrt></math>");
    EXPECT_EQ(Xml(*t), u"<math><msqrt><mi>r</mi></msqrt><mi>abc</mi></math>");
    // The token is child 1 now, as the msqrt was inserted before it.
    t->SetCurrent(t->ChildAt(1));
    // "abc" has positions 1 to 4, and only 4 is past its end. At the smaller position tried above
    // the new element went in front, and the token was not split.
    t->Caret.CharPos = 4; // after its end: after it
    t->InsertMathAtCaret(u"<math><mn>1</mn></math>");
    EXPECT_EQ(Xml(*t), u"<math><msqrt><mi>r</mi></msqrt><mi>abc</mi><mn>1</mn></math>");
    ExpectCaret(*t, { u"mn", u"1", 2 }); // the end of the formula's last token
    // Text without markup is typed.
    t->InsertMathAtCaret(u"q");
    // The caret was left after the "1", so the letter joins the mn; typing does not change the
    // kind of a token.
    EXPECT_EQ(Xml(*t), u"<math><msqrt><mi>r</mi></msqrt><mi>abc</mi><mn>1q</mn></math>");
}

TEST(MathEditing, MarkupTheReaderRejectsChangesNothing)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    d->Caret.CharPos = 1;
    // The mi is closed as mo, so reading throws. The two checks after it show that this happens
    // before the formula or the caret is touched.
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
    // A token in a row may disappear once it is empty, and the caret goes to the end of the token
    // before it.
    EXPECT_EQ(Xml(*d), u"<math><mi>a</mi></math>");
    ExpectCaret(*d, { u"mi", u"a", 2 });

    auto s = Laid(u"<math><msup><mi>x</mi><mn>2</mn></msup></math>");
    s->SetCurrent(At(s.get(), { 0, 0 }));
    s->Caret.CharPos = 2;
    s->DeletePreviousChar();
    // The base of an msup cannot just be removed, since the exponent would become its first child.
    // An empty row takes its place and keeps the caret.
    EXPECT_EQ(Xml(*s), u"<math><msup><mrow/><mn>2</mn></msup></math>");
    EXPECT_EQ(s->Current(), At(s.get(), { 0, 0 }));
    EXPECT_EQ(s->Caret.CharPos, 1);

    auto f = Laid(u"<math><mi>ab</mi><mi>c</mi></math>");
    f->SetCurrent(f->ChildAt(0));
    // Position 2 is before "b", so this deletes the "b" and leaves the caret at 2, now past the
    // end of the shortened token.
    f->Caret.CharPos = 2;
    f->DeleteCurrentChar();
    EXPECT_EQ(Xml(*f), u"<math><mi>a</mi><mi>c</mi></math>");
    f->DeleteCurrentChar(); // beyond the end: the next token's first
    // The "c" was the only character of its token, so the token goes as well, by the same rule as
    // above.
    EXPECT_EQ(Xml(*f), u"<math><mi>a</mi></math>");
}

TEST(MathEditing, BackspaceAtTheStartOfATokenTakesTheCharacterBeforeIt)
{
    auto d = Laid(u"<math><mi>ab</mi><mi>cd</mi></math>");
    d->SetCurrent(d->ChildAt(1));
    d->Caret.CharPos = 1;
    // The start of "cd" is the same place as the end of "ab", so the "b" goes. The caret keeps its
    // own token and stays at position 1.
    d->DeletePreviousChar();
    EXPECT_EQ(Xml(*d), u"<math><mi>a</mi><mi>cd</mi></math>");
    ExpectCaret(*d, { u"mi", u"cd", 1 });
}

TEST(MathEditing, BackspaceAtTheEndOfARowDeletesItsLastElement)
{
    auto d = Laid(u"<math><mi>a</mi><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
    d->CaretEnd();
    // Checks the starting point: after a fraction the end is a place of the document itself, so
    // the deletion acts on its last child.
    ASSERT_EQ(d->Current(), d.get());
    d->DeletePreviousChar();
    // The fraction goes as a whole in one step; its denominator is not shortened character by
    // character.
    EXPECT_EQ(Xml(*d), u"<math><mi>a</mi></math>");
    ExpectCaret(*d, { u"mi", u"a", 2 });

    auto r = Laid(u"<math><mrow><mfrac><mi>x</mi><mi>y</mi></mfrac></mrow></math>");
    TMathElement* row = r->ChildAt(0);
    r->SetCurrent(row);
    r->Caret.CharPos = 2;
    r->DeletePreviousChar();
    EXPECT_EQ(Xml(*r), u"<math><mrow/></math>");
    // The same row object is still there after losing its only child. It is now a placeholder,
    // whose caret place is 1 and no longer 2.
    EXPECT_EQ(r->Current(), row);
    EXPECT_EQ(r->Caret.CharPos, 1);
}

TEST(MathEditing, DeletingTheCaretsElementMovesTheCaretOutOfIt)
{
    auto d = Laid(u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac><mi>b</mi></math>");
    // The caret is put two levels down, in the denominator, so that deleting the fraction would
    // take the caret's own element with it.
    d->SetCurrent(At(d.get(), { 0, 1 }));
    d->Caret.CharPos = 1;
    d->DeleteElement(d->ChildAt(0));
    EXPECT_EQ(Xml(*d), u"<math><mi>b</mi></math>");
    // The caret moves on to the next element when there is one, here the start of "b".
    ExpectCaret(*d, { u"mi", u"b", 1 });

    auto e = Laid(u"<math><mi>a</mi><msqrt><mi>x</mi></msqrt></math>");
    e->SetCurrent(At(e.get(), { 1, 0 }));
    e->Caret.CharPos = 2;
    e->DeleteElement(e->ChildAt(1)); // nothing after it: back
    EXPECT_EQ(Xml(*e), u"<math><mi>a</mi></math>");
    ExpectCaret(*e, { u"mi", u"a", 2 });

    auto only = Laid(u"<math><msqrt><mi>x</mi></msqrt></math>");
    // The mark is set by hand to an element inside the part to be deleted, to show that the
    // deletion clears it and leaves no pointer to a removed element.
    only->FocusedElement = At(only.get(), { 0, 0 });
    only->SetCurrent(At(only.get(), { 0, 0 }));
    only->Caret.CharPos = 1;
    only->DeleteElement(only->ChildAt(0));
    // Nothing is left beside the deleted element, so the formula itself becomes empty.
    EXPECT_EQ(Xml(*only), u"<math/>");
    EXPECT_EQ(only->FocusedElement, nullptr);
    Painted(*only);
}

TEST(MathEditing, ReplacingWithAPlaceholder)
{
    auto d = Laid(u"<math><mrow><mi>a</mi></mrow><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
    // A row counts as a placeholder's equal and is left alone even with content in it, so the
    // MathML must be unchanged.
    d->ReplaceWithPlaceholder(d->ChildAt(0));
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>a</mi></mrow><mfrac><mi>x</mi><mi>y</mi></mfrac></math>");
    d->SetCurrent(At(d.get(), { 1, 0 }));
    d->Caret.CharPos = 2;
    // The caret is in the element being replaced, so it must move to the new empty row, at
    // position 1, as 2 would be past the end of nothing.
    d->ReplaceWithPlaceholder(At(d.get(), { 1, 0 }));
    EXPECT_EQ(Xml(*d), u"<math><mrow><mi>a</mi></mrow><mfrac><mrow/><mi>y</mi></mfrac></math>");
    EXPECT_EQ(d->Current(), At(d.get(), { 1, 0 }));
    EXPECT_EQ(d->Caret.CharPos, 1);
    Painted(*d);
}

// One operation at a caret, the MathML it leaves and where the caret
// stands afterwards: a path of child indices from the root (empty: the
// root itself) and a position, or no caret.
enum class TOp { Type, Insert, DeleteAt, DeleteBefore, DeleteElement, Placeholder };

struct TEditCase {
    const char16_t* Start;
    // Child indices from the root: 0, 1 is the second child of the first element, and an empty
    // path is the document.
    std::vector<int> Caret;
    int Pos;
    TOp Op;
    // The text typed or inserted; for DeleteElement and Placeholder unused
    // (the element is Target).
    const char16_t* Arg;
    // Used by the last two operations only, and independent of the caret, so an element can be
    // deleted while the caret is elsewhere.
    std::vector<int> Target;
    const char16_t* Result;
    // The caret after; {-1} for none.
    std::vector<int> CaretAfter;
    // Not looked at when no caret is expected.
    int PosAfter;
};

// An empty path gives the root itself. Once a step finds no child, the remaining steps keep the
// null, so a path that does not exist gives null and not an error.
TMathElement* AtPath(TMathElement* Root, const std::vector<int>& Path)
{
    TMathElement* e = Root;
    for (int i : Path)
        e = e ? e->ChildAt(i) : nullptr;
    return e;
}

// Climbs from the element to the root and puts each index in front: the denominator of a first
// fraction is "/0/1 mi", the root "/ math". A null element is "none", so a missing caret can be
// compared as text too.
std::string PathName(TMathElement* Root, TMathElement* E)
{
    if (!E)
        return "none";
    std::string s;
    for (TQzNode* n = E; n && n != Root; n = n->Parent())
        s = "/" + std::to_string(n->NodeIndex()) + s;
    return (s.empty() ? "/" : s) + " " + Utf8(E->Tag());
}

TEST(MathEditing, EachOperationOnEachKindOfElement)
{
    // An index of -1 cannot be a path to an element, while an empty path already means the root,
    // so this marks the absence of a caret.
    const std::vector<int> none { -1 };
    // The fields are the formula, the caret's path and position, the operation, its text, its
    // target, the result and the caret after. Typing "34" into "12" at 2 gives "1342": both
    // characters go before the "2", and the caret moves from 2 to 4. Where deletion empties a
    // token, compare the rows of the table: in a row the token disappears, in a fraction or script
    // an empty mrow keeps its place. Some cases expect no change at all, such as markup inserted
    // into the base of a script.
    const TEditCase cases[] = {
        // Typing into a token: appended past its end, else inserted before
        // the caret's character; the caret moves by what was typed.
        { u"<math><mi>ab</mi></math>", { 0 }, 3, TOp::Type, u"c", {}, u"<math><mi>abc</mi></math>", { 0 }, 4 },
        { u"<math><mi>ab</mi></math>", { 0 }, 1, TOp::Type, u"c", {}, u"<math><mi>cab</mi></math>", { 0 }, 2 },
        { u"<math><mn>12</mn></math>", { 0 }, 2, TOp::Type, u"34", {}, u"<math><mn>1342</mn></math>", { 0 }, 4 },
        { u"<math><mtext>ab</mtext></math>", { 0 }, 3, TOp::Type, u" c", {}, u"<math><mtext>ab c</mtext></math>",
            { 0 }, 5 },
        // Into a row: a new mi first at its start, else last.
        { u"<math><mrow><mi>b</mi></mrow></math>", { 0 }, 1, TOp::Type, u"a", {},
            u"<math><mrow><mi>a</mi><mi>b</mi></mrow></math>", { 0, 0 }, 2 },
        { u"<math><mrow><mi>b</mi></mrow></math>", { 0 }, 2, TOp::Type, u"c", {},
            u"<math><mrow><mi>b</mi><mi>c</mi></mrow></math>", { 0, 1 }, 2 },
        { u"<math><mi>a</mi><mfrac><mi>x</mi><mi>y</mi></mfrac></math>", {}, 2, TOp::Type, u"b", {},
            u"<math><mi>a</mi><mfrac><mi>x</mi><mi>y</mi></mfrac><mi>b</mi></math>", { 2 }, 2 },
        { u"<math><menclose><mi>a</mi></menclose></math>", { 0 }, 1, TOp::Type, u"z", {},
            u"<math><menclose><mi>z</mi><mi>a</mi></menclose></math>", { 0, 0 }, 2 },
        { u"<math><mtable><mtr><mtd><mrow/></mtd></mtr></mtable></math>", { 0, 0, 0 }, 1, TOp::Type, u"q", {},
            u"<math><mtable><mtr><mtd><mi>q</mi><mrow/></mtd></mtr></mtable></math>", { 0, 0, 0, 0 }, 2 },
        // Multiscripts: a token beside them in their row.
        { u"<math><mmultiscripts><mi>F</mi><mi>a</mi></mmultiscripts></math>", { 0 }, 1, TOp::Type, u"q", {},
            u"<math><mi>q</mi><mmultiscripts><mi>F</mi><mi>a</mi></mmultiscripts></math>", { 0 }, 2 },
        { u"<math><mmultiscripts><mi>F</mi><mi>a</mi></mmultiscripts></math>", { 0 }, 2, TOp::Type, u"q", {},
            u"<math><mmultiscripts><mi>F</mi><mi>a</mi></mmultiscripts><mi>q</mi></math>", { 1 }, 2 },
        // Other elements: a token before them at their start in a row,
        // else typing goes down to their first child.
        { u"<math><msqrt><mi>x</mi></msqrt></math>", { 0 }, 1, TOp::Type, u"a", {},
            u"<math><mi>a</mi><msqrt><mi>x</mi></msqrt></math>", { 0 }, 2 },
        { u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac></math>", { 0 }, 2, TOp::Type, u"1", {},
            u"<math><mfrac><mi>x1</mi><mi>y</mi></mfrac></math>", { 0, 0 }, 3 },
        { u"<math><mtable><mtr><mtd><mi>a</mi></mtd></mtr></mtable></math>", { 0 }, 2, TOp::Type, u"b", {},
            u"<math><mtable><mtr><mtd><mi>a</mi><mi>b</mi></mtd></mtr></mtable></math>", { 0, 0, 0, 1 }, 2 },
        { u"<math><mi>x</mi><ph/></math>", { 1 }, 1, TOp::Type, u"y", {}, u"<math><mi>x</mi><mi>y</mi><ph/></math>",
            { 1 }, 2 },
        { u"<math><mi>x</mi><ph/></math>", { 1 }, 2, TOp::Type, u"y", {}, u"<math><mi>x</mi><ph/></math>", { 1 }, 2 },

        // Inserting markup: into an empty row (a wrapper row merges), at an
        // element's start or end, beside a token in its row, or nowhere.
        { u"<math/>", {}, 1, TOp::Insert, u"<math><msqrt><mrow/></msqrt></math>", {},
            u"<math><msqrt><mrow/></msqrt></math>", { 0, 0 }, 1 },
        { u"<math><mtable><mtr><mtd/></mtr></mtable></math>", { 0, 0, 0 }, 1, TOp::Insert,
            u"<math><mi>a</mi><mi>b</mi></math>", {},
            u"<math><mtable><mtr><mtd><mrow><mi>a</mi><mi>b</mi></mrow></mtd></mtr></mtable></math>", { 0, 0, 0 },
            2 },
        { u"<math><msqrt><mi>x</mi></msqrt></math>", { 0 }, 1, TOp::Insert, u"<math><mn>2</mn></math>", {},
            u"<math><msqrt><mn>2</mn><mi>x</mi></msqrt></math>", { 0, 1 }, 1 },
        { u"<math><mi>a</mi><mfrac><mi>x</mi><mi>y</mi></mfrac></math>", {}, 2, TOp::Insert,
            u"<math><mn>1</mn></math>", {}, u"<math><mi>a</mi><mfrac><mi>x</mi><mi>y</mi></mfrac><mn>1</mn></math>",
            { 2 }, 2 },
        { u"<math><mi>ab</mi></math>", { 0 }, 1, TOp::Insert, u"<math><mfrac><mrow/><mrow/></mfrac></math>", {},
            u"<math><mfrac><mrow/><mrow/></mfrac><mi>ab</mi></math>", { 0, 0 }, 1 },
        { u"<math><msup><mi>x</mi><mn>2</mn></msup></math>", { 0, 0 }, 2, TOp::Insert, u"<math><mn>3</mn></math>",
            {}, u"<math><msup><mi>x</mi><mn>2</mn></msup></math>", { 0, 0 }, 2 },

        // Deleting forward: a character of a token; a token left empty
        // goes from a row and becomes an empty row elsewhere; past its end
        // the next token's first character.
        { u"<math><mi>abc</mi></math>", { 0 }, 2, TOp::DeleteAt, nullptr, {}, u"<math><mi>ac</mi></math>", { 0 }, 2 },
        { u"<math><mi>a</mi><mi>b</mi></math>", { 0 }, 1, TOp::DeleteAt, nullptr, {}, u"<math><mi>b</mi></math>",
            { 0 }, 1 },
        { u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac></math>", { 0, 1 }, 1, TOp::DeleteAt, nullptr, {},
            u"<math><mfrac><mi>x</mi><mrow/></mfrac></math>", { 0, 1 }, 1 },
        { u"<math><mi>a</mi><mi>bc</mi></math>", { 0 }, 2, TOp::DeleteAt, nullptr, {},
            u"<math><mi>a</mi><mi>c</mi></math>", { 0 }, 2 },
        // A row at its start loses its first element; other elements in a
        // row go themselves at their start, else their next sibling goes.
        { u"<math><mrow><msqrt><mi>r</mi></msqrt><mi>b</mi></mrow></math>", { 0 }, 1, TOp::DeleteAt, nullptr, {},
            u"<math><mrow><mi>b</mi></mrow></math>", { 0, 0 }, 1 },
        { u"<math><mi>a</mi><msqrt><mi>r</mi></msqrt><mi>b</mi></math>", { 1 }, 1, TOp::DeleteAt, nullptr, {},
            u"<math><mi>a</mi><mi>b</mi></math>", { 1 }, 1 },
        { u"<math><mfrac><mi>p</mi><mi>q</mi></mfrac><msqrt><mi>r</mi></msqrt></math>", { 0 }, 2, TOp::DeleteAt,
            nullptr, {}, u"<math><mfrac><mi>p</mi><mi>q</mi></mfrac></math>", {}, 2 },
        { u"<math><msup><mi>x</mi><mn>2</mn></msup></math>", { 0, 1 }, 2, TOp::DeleteAt, nullptr, {},
            u"<math><msup><mi>x</mi><mn>2</mn></msup></math>", { 0, 1 }, 2 },

        // Deleting backward.
        { u"<math><mi>abc</mi></math>", { 0 }, 3, TOp::DeleteBefore, nullptr, {}, u"<math><mi>ac</mi></math>", { 0 },
            2 },
        { u"<math><mi>a</mi><mi>b</mi></math>", { 1 }, 2, TOp::DeleteBefore, nullptr, {}, u"<math><mi>a</mi></math>",
            { 0 }, 2 },
        { u"<math><msub><mi>x</mi><mi>i</mi></msub></math>", { 0, 1 }, 2, TOp::DeleteBefore, nullptr, {},
            u"<math><msub><mi>x</mi><mrow/></msub></math>", { 0, 1 }, 1 },
        { u"<math><mi>a</mi><msup><mi>x</mi><mn>2</mn></msup></math>", { 1 }, 1, TOp::DeleteBefore, nullptr, {},
            u"<math><msup><mi>x</mi><mn>2</mn></msup></math>", { 0 }, 1 },
        { u"<math><mrow><mi>a</mi><mroot><mi>x</mi><mn>3</mn></mroot></mrow></math>", { 0 }, 2, TOp::DeleteBefore,
            nullptr, {}, u"<math><mrow><mi>a</mi></mrow></math>", { 0, 0 }, 2 },
        { u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac></math>", { 0 }, 1, TOp::DeleteBefore, nullptr, {},
            u"<math><mfrac><mi>x</mi><mi>y</mi></mfrac></math>", { 0 }, 1 },

        // Deleting an element moves the caret out of it first.
        { u"<math><mi>a</mi><mfenced><mi>x</mi></mfenced><mi>b</mi></math>", { 1, 0 }, 2, TOp::DeleteElement,
            nullptr, { 1 }, u"<math><mi>a</mi><mi>b</mi></math>", { 1 }, 1 },
        { u"<math><mi>a</mi><mtable><mtr><mtd><mi>x</mi></mtd></mtr></mtable></math>", { 1, 0, 0, 0 }, 1,
            TOp::DeleteElement, nullptr, { 1 }, u"<math><mi>a</mi></math>", { 0 }, 2 },
        { u"<math><mi>a</mi><mi>b</mi></math>", { 1 }, 2, TOp::DeleteElement, nullptr, { 0 },
            u"<math><mi>b</mi></math>", { 0 }, 2 },
        // Replacing by an empty row, which the caret enters when it was
        // inside; a row is never replaced.
        { u"<math><msup><mi>x</mi><mn>2</mn></msup></math>", { 0, 1 }, 1, TOp::Placeholder, nullptr, { 0, 1 },
            u"<math><msup><mi>x</mi><mrow/></msup></math>", { 0, 1 }, 1 },
        { u"<math><mi>a</mi><munderover><mo>S</mo><mi>i</mi><mi>n</mi></munderover></math>", { 0 }, 2,
            TOp::Placeholder, nullptr, { 1 }, u"<math><mi>a</mi><mrow/></math>", { 0 }, 2 },
        { u"<math><mrow><mi>a</mi></mrow></math>", { 0, 0 }, 1, TOp::Placeholder, nullptr, { 0 },
            u"<math><mrow><mi>a</mi></mrow></math>", { 0, 0 }, 1 },
    };
    for (const TEditCase& c : cases) {
        // Each case reads its own formula, so a failure in one does not spread to the next.
        auto d = Laid(c.Start);
        TMathElement* at = AtPath(d.get(), c.Caret);
        // A wrong path in the table is reported here and ends the test before the null could be
        // set as the current element.
        ASSERT_TRUE(at) << Utf8(c.Start);
        d->SetCurrent(at);
        d->Caret.CharPos = c.Pos;
        // Put together before the operation, because the element at the caret may be gone
        // afterwards and its path would no longer mean the same.
        const std::string what = Utf8(c.Start) + " at " + PathName(d.get(), at) + " " + std::to_string(c.Pos) + ": "
            + std::to_string(int(c.Op)) + (c.Arg ? " " + Utf8(c.Arg) : std::string());
        switch (c.Op) {
        case TOp::Type: d->AddString(c.Arg); break;
        case TOp::Insert: d->InsertMathAtCaret(c.Arg); break;
        case TOp::DeleteAt: d->DeleteCurrentChar(); break;
        case TOp::DeleteBefore: d->DeletePreviousChar(); break;
        // The target's path is followed in the formula as it was before the operation.
        case TOp::DeleteElement: d->DeleteElement(AtPath(d.get(), c.Target)); break;
        case TOp::Placeholder: d->ReplaceWithPlaceholder(AtPath(d.get(), c.Target)); break;
        }
        // Compared as UTF-8, so that a failure prints readable markup and not lists of character
        // codes.
        EXPECT_EQ(Utf8(Xml(*d)), Utf8(c.Result)) << what;
        // This path is followed in the changed tree: after a deletion { 0 } can be an element that
        // stood at 1 before.
        TMathElement* want = c.CaretAfter == none ? nullptr : AtPath(d.get(), c.CaretAfter);
        // Comparing path and tag, not pointers, makes the message show both places when they
        // differ.
        EXPECT_EQ(PathName(d.get(), d->Current()), PathName(d.get(), want)) << what;
        if (want) {
            EXPECT_EQ(d->Caret.CharPos, c.PosAfter) << what;
        }
        // The layout follows the change, and the caret stands on a
        // position the new tree offers.
        Painted(*d);
        // Checked apart from the table, so that a case with a wrong expectation still shows
        // whether the caret is a usable one.
        if (TMathElement* e = d->Current()) {
            // Climbing from the caret's element must end at this document; an element that was cut
            // out of the tree would have another root.
            EXPECT_EQ(e->Root(), d.get()) << what;
            EXPECT_GE(d->Caret.CharPos, 1) << what;
            // A token allows one position more than it has characters, any other element just 1
            // and 2.
            EXPECT_LE(d->Caret.CharPos, e->IsText() ? e->CharCount() + 1 : 2) << what;
        }
    }
}

TEST(MathEditing, ALongSessionKeepsTheCaretOnTheTree)
{
    auto d = Laid(u"<math><mrow/></math>");
    d->SetCurrent(d->ChildAt(0));
    d->Caret.CharPos = 1;
    // Plain text is typed and markup inserted through the same call. Each step starts where the
    // one before left the caret: "x" fills the row, the msup goes in behind it, and "2" lands in
    // its empty base.
    const char16_t* steps[] = { u"x", u"<math><msup><mrow/><mrow/></msup></math>", u"2", u"+",
        u"<math><mfrac><mrow/><mrow/></mfrac></math>", u"1", u"<math><msqrt><mrow/></msqrt></math>", u"y" };
    for (const char16_t* s : steps) {
        d->InsertMathAtCaret(s);
        // The next step needs a caret, so the test ends here if one insertion loses it.
        ASSERT_TRUE(d->Current()) << Utf8(s);
        EXPECT_EQ(d->Current()->Root(), d.get());
    }
    // Forty rounds are a limit, not an expected count; the loop also ends as soon as there is no
    // caret.
    for (int i = 0; i < 40 && d->Current(); ++i) {
        d->DeletePreviousChar();
        // Asked again after the deletion, which may have taken away the last place for a caret.
        if (d->Current()) {
            EXPECT_EQ(d->Current()->Root(), d.get());
        }
        Painted(*d);
        // Stepping back between deletions makes them start from varied places, inside tokens, at
        // starts and in empty rows. When there is no place further back, the walk begins again
        // from the end.
        if (!d->CaretPrevious())
            d->CaretEnd();
    }
}

} // namespace
