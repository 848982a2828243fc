/*
 * Checks the editor's state apart from any one command: what an empty page holds, which settings
 * raise events, which block is marked for the caret, and what may be edited. Each test loads a
 * small page into its own fixture, changes one setting or moves the caret, and reads the result
 * back.
 */
#include "editortest.h"

namespace qz::test {

TEST(EditorLifeCycle, EmptyEditorHoldsOneEmptyParagraph)
{
    TEditorFixture f;
    f.Show(u"");
    TElement* body = f.Doc().Body();
    ASSERT_NE(body, nullptr);
    TElement* p = ElementCast(body->FirstChildTag());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Tag(), u"p");
    EXPECT_EQ(p->InnerHTML(), u"&nbsp;");
    EXPECT_EQ(f.Ed->Options().Bits(), 0x3305u);
    EXPECT_TRUE(f.Ed->WantReturns);
    EXPECT_EQ(f.Ed->TabSpaces, 4);
}

TEST(EditorLifeCycle, ModifiedFiresOnChangeOnlyWhenSet)
{
    TEditorFixture f;
    f.Show(u"<p>a</p>");
    int changes = 0;
    f.Ed->OnChange = [&](plat::TObject*) { ++changes; };
    f.Ed->SetModified(true);
    f.Ed->SetModified(true);
    f.Ed->SetModified(false);
    // Setting the flag to true counts both times, even though it was set already; clearing it
    // raises nothing.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(f.Ed->Modified());
}

TEST(EditorLifeCycle, ReadOnlyUnchangedDoesNothing)
{
    TEditorFixture f;
    f.Show(u"<p>a</p>");
    int moves = 0;
    // Used as a signal that the setter did its work: the same value again raises nothing, a new
    // one raises it once.
    f.Ed->OnCaretMoved = [&](plat::TObject*) { ++moves; };
    f.Ed->SetReadOnly(false);
    EXPECT_EQ(moves, 0);
    f.Ed->SetReadOnly(true);
    EXPECT_EQ(moves, 1);
    EXPECT_FALSE(f.Doc().EnableResize());
    EXPECT_FALSE(f.Ed->CanEdit());
}

TEST(EditorLifeCycle, HighlightedBlockOfTheCaret)
{
    TEditorFixture f;
    f.Show(u"<body>loose<ul><li>item</li></ul><p>para</p></body>");
    f.Ed->CarettoElement(f.Text(u"item"), 1, true, false);
    ASSERT_NE(f.Ed->DesignerElement, nullptr);
    // The list is marked, not the item the caret is in. Text directly in the body has no block, so
    // nothing is marked for it.
    EXPECT_EQ(f.Ed->DesignerElement->Tag(), u"ul");
    EXPECT_TRUE(f.Ed->DesignerElement->Flags.Contains(efDesignerSelected));
    // Kept so that the old block can be checked for losing its mark once the caret has moved on.
    TElement* ul = f.Ed->DesignerElement;
    f.Ed->CarettoElement(f.Text(u"para"), 1, true, false);
    EXPECT_EQ(f.Ed->DesignerElement->Tag(), u"p");
    EXPECT_FALSE(ul->Flags.Contains(efDesignerSelected));
    f.Ed->CarettoElement(f.Text(u"loose"), 1, true, false);
    EXPECT_EQ(f.Ed->DesignerElement, nullptr);
}

TEST(EditorLifeCycle, AbsoluteCaretPositionRoundTrip)
{
    TEditorFixture f;
    f.Show(u"<p>first line</p><p>second <b>bold</b> end</p>");
    // "first line" has 10 characters, so the later positions lie in the second paragraph, where
    // the count has to run on across three separate texts.
    for (int pos : { 0, 3, 10, 12, 18, 21 }) {
        f.Ed->SetAbsoluteCaretPosition(pos);
        EXPECT_EQ(f.Ed->AbsoluteCaretPosition(), pos) << pos;
    }
}

TEST(EditorLifeCycle, EditableElements)
{
    TEditorFixture f;
    // The texts carry no mark themselves; the span around them decides.
    f.Show(u"<p>a<span class='_deleted'>gone</span><span contenteditable='false'>fixed</span></p>");
    EXPECT_TRUE(f.Ed->CanEditElement(f.Text(u"a")));
    EXPECT_FALSE(f.Ed->CanEditElement(f.Text(u"gone")));
    EXPECT_FALSE(f.Ed->CanEditElement(f.Text(u"fixed")));
}

TEST(EditorLifeCycle, CurrentTextOfAnImageFails)
{
    TEditorFixture f;
    f.Show(u"<p><img width=20 height=20></p>");
    TElement* img = ElementCast(f.Doc().Body()->FirstChildTag()->FirstChildTag());
    f.Ed->CarettoElement(img, 1, true, false);
    EXPECT_FALSE(f.Ed->CurrentIsText());
    EXPECT_THROW(f.Ed->CurrentText(), plat::EInvalidCast);
}

} // namespace qz::test
