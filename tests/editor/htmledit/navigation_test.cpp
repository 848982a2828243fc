/*
 * Checks the editor's caret moves one by one on small pages: by character, word, line, paragraph,
 * table cell, page and document. A test shows a page, places the caret with CarettoElement, makes
 * a move and reads back the current element, the caret's position and sometimes its pixels.
 * Positions count UTF-16 units from 1, so a text of n units has places 1 to n + 1. Moves out of a
 * table's last cell or last row also change the page.
 */
#include "editortest.h"

namespace qz::test {

// The emoji takes two units. In "a", emoji, "b" it fills 2 and 3, so a step right from 2 lands on
// 4 and a step left from 4 lands on 2; place 3 would be between its halves.
TEST(EditorNavigation, CharacterMovesNeverSplitAPair)
{
    struct TCase {
        const char16_t* Text;
        int From;
        bool Right;
        int To;
    } cases[] = {
        { u"a\U0001F600b", 2, true, 4 },
        { u"a\U0001F600b", 4, false, 2 },
        { u"\U0001F600b", 1, true, 3 },
        { u"\U0001F600b", 3, false, 1 },
        { u"ab\U0001F600\U0001F600", 3, true, 5 },
        { u"ab\U0001F600\U0001F600", 7, false, 5 },
        { u"abc", 1, true, 2 },
        { u"abc", 3, false, 2 },
    };
    for (const TCase& c : cases) {
        TEditorFixture f;
        f.Show(u"<p>" + plat::String(c.Text) + u"</p>");
        // For texts that begin with the emoji this key is just the first half of the pair.
        TTextElement* t = f.Text(plat::String(c.Text).substr(0, 1));
        ASSERT_NE(t, nullptr);
        f.Ed->CarettoElement(t, c.From, true, false);
        // Placing can itself move the caret off a pair, so the start is confirmed before the step
        // is judged.
        ASSERT_EQ(f.Ed->Caret.CurrentChar, c.From);
        if (c.Right)
            f.Ed->CaretNext();
        else
            f.Ed->CaretPrevious();
        EXPECT_EQ(f.Ed->Caret.CurrentChar, c.To) << plat::StringToUTF8(c.Text) << " from " << c.From;
    }
}

TEST(EditorNavigation, PlacingInsideALeadingPairMovesOn)
{
    TEditorFixture f;
    f.Show(u"<p>\U0001F600b</p>");
    TTextElement* t = f.Text(u"\U0001F600");
    f.Ed->CarettoElement(t, 1, true, false);
    // Typing after a leading emoji puts the caret at 2 first.
    f.Ed->CarettoElement(t, 2, true, false);
    // The pair fills places 1 and 2, so 3 is the first place after it.
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 3);
}

// In "one, two" the comma is 4, the blank 5 and "two" starts at 6. A move right from 1 or 3
// therefore skips both and lands on 6, and a move left from the end, 9, stops there as well.
TEST(EditorNavigation, WordMoves)
{
    struct TCase {
        int From;
        bool Right;
        int To;
    } cases[] = {
        { 1, true, 6 },
        { 9, false, 6 },
        { 6, false, 1 },
        { 3, true, 6 },
    };
    for (const TCase& c : cases) {
        TEditorFixture f;
        f.Show(u"<p>one, two</p>");
        f.Ed->CarettoElement(f.Text(u"one"), c.From, true, false);
        if (c.Right)
            f.Ed->CaretNextWord();
        else
            f.Ed->CaretPreviousWord();
        EXPECT_EQ(f.Ed->Caret.CurrentChar, c.To) << c.From << (c.Right ? " right" : " left");
    }
}

// The character meant is the one after the caret: place 1 gives the first letter, and a caret on a
// line break gives a line feed.
TEST(EditorNavigation, CharAtCursor)
{
    TEditorFixture f;
    f.Show(u"<p>ab<br>cd</p>");
    TTextElement* t = f.Text(u"ab");
    f.Ed->CarettoElement(t, 1, true, false);
    EXPECT_EQ(f.Ed->CharAtCursor(), u'a');
    f.Ed->CarettoElement(t, 2, true, false);
    EXPECT_EQ(f.Ed->CharAtCursor(), u'b');
    EXPECT_EQ(f.Ed->WordAtCursor(), u"ab");
    TElement* br = t->NextLineElement();
    ASSERT_TRUE(br && br->IsLineBreak());
    f.Ed->CarettoElement(br, 1, true, false);
    EXPECT_EQ(f.Ed->CharAtCursor(), char16_t(10));
}

TEST(EditorNavigation, LineEndOfAWrappedParagraphStaysOnItsLine)
{
    TEditorFixture f(160, 300);
    f.Show(u"<p style='width:120px'>alpha beta gamma delta epsilon zeta eta theta</p>");
    TTextElement* t = f.Text(u"alpha");
    // At least three lines are needed, so that there is a line after the first to slip onto.
    ASSERT_GT(t->LineBlocks.Count(), 2);
    f.Ed->CarettoElement(t, 1, true, false);
    const int firstY = f.Ed->Caret.Y;
    f.Ed->CaretLineEnd();
    // At a wrap the end of one line and the start of the next can be the same place in the text.
    // The flag tells the two apart, and the unchanged Y shows that the caret is drawn on the upper
    // line.
    EXPECT_TRUE(f.Ed->LineEndFlag);
    EXPECT_EQ(f.Ed->Caret.Y, firstY);
    EXPECT_GT(f.Ed->Caret.CurrentChar, 5);
    f.Ed->CaretLineStart();
    // Back to 1 and not to the start of the second line, so the flag counts for the next move as
    // well.
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 1);
    // Right from the line's end goes on to the next line's second place.
    f.Ed->CaretLineEnd();
    f.Ed->CaretNext();
    EXPECT_GT(f.Ed->Caret.Y, firstY);
}

TEST(EditorNavigation, RightAtTheLastCellMakesRoomAfterTheTable)
{
    TEditorFixture f;
    f.Show(u"<table><tr><td>a</td><td>last</td></tr></table>");
    const plat::String before = f.Html();
    TTextElement* t = f.Text(u"last");
    f.Ed->CarettoElement(t, t->LastChar() + 1, true, false);
    // False comes back even though the caret ends up somewhere new: the table is the last thing on
    // the page, and the place after it had to be made.
    EXPECT_FALSE(f.Ed->CaretNext());
    ASSERT_TRUE(f.Ed->CurrentIsText());
    EXPECT_EQ(f.CurrentContent(), u"\u00A0");
    // The blank must lie outside the table, not in an added cell.
    EXPECT_EQ(f.Ed->Current()->UpTo(u"table"), nullptr);
    // The text is a change of the tree with its own undo step.
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

TEST(EditorNavigation, DownFromTheLastRowMakesRoomAfterTheTable)
{
    TEditorFixture f;
    f.Show(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
    f.Ed->CarettoElement(f.Text(u"c"), 1, true, false);
    EXPECT_FALSE(f.Ed->CaretDown());
    EXPECT_EQ(f.CurrentContent(), u"\u00A0");
}

TEST(EditorNavigation, DownInATableGoesToTheSameColumn)
{
    TEditorFixture f;
    f.Show(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table><p>after</p>");
    f.Ed->CarettoElement(f.Text(u"b"), 1, true, false);
    EXPECT_TRUE(f.Ed->CaretDown());
    // The next cell in document order would be "c"; going down keeps to the column and reaches
    // "d".
    EXPECT_EQ(f.CurrentContent(), u"d");
    EXPECT_TRUE(f.Ed->CaretUp());
    EXPECT_EQ(f.CurrentContent(), u"b");
}

TEST(EditorNavigation, ReadOnlyWithoutCaretScrolls)
{
    TEditorFixture f(300, 100);
    plat::String page;
    // Forty paragraphs are far taller than the view of 100 pixels, so there is room to scroll.
    for (int i = 0; i < 40; ++i)
        page += u"<p>line " + plat::IntToStr(i) + u"</p>";
    f.Show(page);
    TElement* cur = f.Ed->Current();
    TQzEditorOptions o = f.Ed->Options();
    o.Exclude(eoCaretVisible);
    f.Ed->SetOptions(o);
    f.Ed->SetReadOnly(true);
    const int y = f.Ed->OffsetY;
    EXPECT_TRUE(f.Ed->CaretDown());
    // With the caret hidden and the page read-only, Down moves the view by 12 pixels and leaves
    // the current element alone.
    EXPECT_EQ(f.Ed->OffsetY, y + 12);
    EXPECT_TRUE(f.Ed->CaretUp());
    EXPECT_EQ(f.Ed->OffsetY, y);
    EXPECT_EQ(f.Ed->Current(), cur);
}

TEST(EditorNavigation, DownKeepsTheRememberedColumn)
{
    TEditorFixture f;
    f.Show(u"<p>a long first line</p><p>ab</p><p>a long third line</p>");
    TTextElement* first = f.Text(u"a long first");
    f.Ed->CarettoElement(first, 10, true, false);
    const int x = f.Ed->Caret.X;
    const int userX = f.Ed->Caret.UserX;
    EXPECT_TRUE(f.Ed->CaretDown());
    EXPECT_EQ(f.CurrentContent(), u"ab");
    EXPECT_LT(f.Ed->Caret.X, x);
    // UserX holds the column the vertical moves aim for. The short line "ab" forces X to the left
    // but must not overwrite it, or the third line would be entered near its start.
    EXPECT_EQ(f.Ed->Caret.UserX, userX);
    EXPECT_TRUE(f.Ed->CaretDown());
    EXPECT_EQ(f.CurrentContent(), u"a long third line");
    // The caret can only stand between characters, so the column is met to within a few pixels.
    EXPECT_NEAR(f.Ed->Caret.X, x, 4);
}

TEST(EditorNavigation, DocumentStartAndEnd)
{
    TEditorFixture f;
    f.Show(u"<h1>head</h1><div style='position:absolute'>abs</div><p>middle</p><p>end</p>");
    f.Ed->CaretEnd();
    EXPECT_EQ(f.CurrentContent(), u"end");
    // The place after the three letters of "end"; the absolutely placed block earlier in the page
    // is not taken for the end.
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 4);
    f.Ed->CaretStart();
    EXPECT_EQ(f.CurrentContent(), u"head");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 1);
}

TEST(EditorNavigation, ParagraphMoves)
{
    TEditorFixture f;
    f.Show(u"<p>first <b>bold</b> para</p><p>second para</p>");
    f.Ed->CarettoElement(f.Text(u"bold"), 2, true, false);
    f.Ed->CaretParaStart();
    // The paragraph's start and end lie in other text elements than the caret, which stood inside
    // the bold one.
    EXPECT_EQ(f.CurrentContent(), u"first ");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 1);
    f.Ed->CaretParaEnd();
    EXPECT_EQ(f.CurrentContent(), u" para");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 6);
}

TEST(EditorNavigation, ClickPlacesTheCaret)
{
    TEditorFixture f;
    f.Show(u"<p>clicked text</p><table><tr><td></td></tr></table>");
    TTextElement* t = f.Text(u"clicked");
    const plat::TRectF r = t->LineBlocks.First()->RealRect();
    // One pixel inside the left edge must give the first place. The height is the middle of the
    // line, shifted by the document's own offset.
    f.Ed->SetCarettoPoint(int(r.Left) + 1, int(r.Top + r.Height() / 2) + f.Doc().DocOffsetY());
    EXPECT_EQ(f.Ed->Current(), t);
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 1);
}

} // namespace qz::test

namespace qz::test {

TEST(EditorNavigation, PageDownAndUpMoveByTheView)
{
    TEditorFixture f(300, 120);
    plat::String page;
    for (int i = 0; i < 40; ++i)
        page += u"<p>line " + plat::IntToStr(i) + u"</p>";
    f.Show(page);
    f.Ed->CarettoElement(f.Text(u"line 0"), 1, true, false);
    f.Ed->CaretPageDown();
    EXPECT_GT(f.Ed->OffsetY, 0);
    const plat::String down = f.CurrentContent();
    EXPECT_NE(down, u"line 0");
    f.Ed->CaretPageUp();
    // One page up undoes one page down exactly, for the view as well as for the caret.
    EXPECT_EQ(f.Ed->OffsetY, 0);
    EXPECT_EQ(f.CurrentContent(), u"line 0");
}

} // namespace qz::test
