/*
 * Checks that undo and redo give back the page's HTML exactly, and covers saving, the selection
 * and the caret beside it. A typical history test shows a page, keeps its HTML, records a step,
 * changes the tree, lays the page out again and compares the HTML after undo or redo. The order
 * matters: DocChanged or PushState takes the state as it stands at the call, so it has to come
 * before the change. An undo makes a redo possible until the next recorded change. Each test
 * builds its own editor, so no history carries over from one to the next.
 */
#include <cstdio>
#include <fstream>

#include "editortest.h"

namespace qz::test {

namespace {

// What a typed character does to the tree: the step first, then the text.
void TypeInto(TEditorFixture& F, TTextElement* T, const plat::String& Add)
{
    // Caret positions count from one and name the gap before a character, so one past the last
    // character is the end of the text.
    F.Ed->CarettoElement(T, T->LastChar() + 1, true, false);
    F.Ed->DocChanged(T->Parent(), eopTyping);
    T->SetAndPrepareContent(T->Content() + Add);
    F.Ed->Refresh(false);
}

// The texts differ from one another because the tests find their elements by a piece of text. The
// bold part splits the first paragraph into three texts, "one ", "two" and " three".
const char16_t* Page = u"<h1>Title</h1><p>one <b>two</b> three</p><table><tr><td>c1</td><td>c2</td></tr></table>"
                       u"<ul><li>x</li><li>y</li></ul><p>last</p>";

} // namespace

// The cases share one fixture and run in turn, so each has to return the page to the same HTML
// before the next one starts. A case that left something behind would make the later ones fail
// too.
TEST(EditorHistory, UndoRestoresTheSerialisationByteForByte)
{
    TEditorFixture f;
    f.Show(Page);
    const plat::String before = f.Html();
    struct TCase {
        const char* Name;
        std::function<void(TEditorFixture&)> Edit;
    } cases[] = {
        { "paragraph rewritten", [](TEditorFixture& F) {
             TElement* p = F.Text(u"one")->Parent();
             F.Ed->DocChanged(p, eopOther);
             p->SetInnerHTML(u"<i>new</i> content");
             F.Ed->Refresh(false);
         } },
        { "cell changed, table saved", [](TEditorFixture& F) {
             // From the text c1 the first parent is the cell and the second the row. The step is
             // recorded for the row while the edit lands in the other cell, so the undo works only
             // if the saved part reaches beyond c1.
             TElement* tr = ElementCast(F.Text(u"c1")->Parent()->Parent());
             F.Ed->DocChanged(tr, eopOther);
             F.Text(u"c2")->SetContent(u"changed");
             F.Ed->Refresh(false);
         } },
        { "list item added", [](TEditorFixture& F) {
             TElement* ul = F.Text(u"x")->Parent()->Parent();
             F.Ed->DocChanged(ul, eopOther);
             ul->AddHTML(u"<li>z</li>");
             F.Ed->Refresh(false);
         } },
        { "whole document", [](TEditorFixture& F) {
             F.Ed->DocChanged(nullptr, eopOther);
             F.Ed->History->PushState(nullptr, eopOther);
             F.Doc().Body()->SetInnerHTML(u"<p>gone</p>");
             F.Ed->Refresh(false);
         } },
    };
    for (auto& c : cases) {
        c.Edit(f);
        // Without this check an edit that did nothing would let the comparison after the undo
        // pass.
        EXPECT_NE(f.Html(), before) << c.Name;
        // Undoing until nothing is left keeps the test free of how many steps a case records; the
        // last case calls both DocChanged and PushState.
        while (f.Ed->CanUndo())
            f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << c.Name;
    }
}

TEST(EditorHistory, UndoThenRedoReturnsToTheChange)
{
    TEditorFixture f;
    f.Show(Page);
    const plat::String before = f.Html();
    TElement* p = f.Text(u"one")->Parent();
    f.Ed->DocChanged(p, eopOther);
    p->SetInnerHTML(u"changed");
    f.Ed->Refresh(false);
    const plat::String after = f.Html();
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
    ASSERT_TRUE(f.Ed->CanRedo());
    f.Ed->Redo();
    EXPECT_EQ(f.Html(), after);
    f.Ed->Undo();
    // The second undo shows that the redo put its step back on the undo stack. It also leaves a
    // step on the redo stack, which the change below needs in order to have something to empty.
    EXPECT_EQ(f.Html(), before);
    // A new change after an undo empties the redo stack.
    f.Ed->DocChanged(f.Text(u"last")->Parent(), eopOther);
    EXPECT_FALSE(f.Ed->CanRedo());
}

// Five characters typed into one text make one step, and a character in another text starts a
// second. Two undos therefore take back all six characters.
TEST(EditorHistory, TypingCoalescesIntoOneStepPerText)
{
    TEditorFixture f;
    f.Show(Page);
    const plat::String before = f.Html();
    for (const char16_t* c : { u"a", u"b", u"c", u"d", u"e" })
        TypeInto(f, f.Text(u"Title"), c);
    EXPECT_EQ(f.Ed->History->Count(), 1);
    TypeInto(f, f.Text(u"last"), u"!");
    EXPECT_EQ(f.Ed->History->Count(), 2);
    f.Ed->Undo();
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

// Both steps have the same text and the same operation, which would merge if they were typing. The
// text goes from "last" to "las" to "la", and each deletion keeps a step of its own.
TEST(EditorHistory, BackspaceStepsAreNeverCoalesced)
{
    TEditorFixture f;
    f.Show(Page);
    TTextElement* t = f.Text(u"last");
    for (int i = 0; i < 2; ++i) {
        f.Ed->CarettoElement(t, t->LastChar() + 1, true, false);
        f.Ed->DocChanged(t->Parent(), eopBackspace);
        t->SetAndPrepareContent(t->Content().substr(0, t->Content().size() - 1));
        f.Ed->Refresh(false);
    }
    EXPECT_EQ(f.Ed->History->Count(), 2);
}

TEST(EditorHistory, TheTypingTextIsHeldByAHandle)
{
    TEditorFixture f;
    f.Show(Page);
    TypeInto(f, f.Text(u"last"), u"x");
    // The reference is to the state itself, not to the stack's slot, so it stays good when the
    // next DocChanged adds a state to the stack.
    TQzEditorState& s = *f.Ed->History->Stack.back();
    EXPECT_EQ(s.TextElement.Get(), f.Text(u"last"));
    // The text goes with its paragraph: the handle forgets it, so a new
    // text made at the same address can never continue that step.
    TElement* p = f.Text(u"last")->Parent();
    f.Ed->DocChanged(p, eopOther);
    p->SetInnerHTML(u"other");
    f.Ed->Refresh(false);
    EXPECT_EQ(s.TextElement.Get(), nullptr);
}

TEST(EditorHistory, StackKeepsThirtyStates)
{
    TEditorFixture f;
    f.Show(Page);
    TElement* p = f.Text(u"last")->Parent();
    // Nothing changes between the calls, yet each eopOther counts as a step of its own; were they
    // merged, the count would not reach 30. The 31st call is the one that tests the limit.
    for (int i = 0; i < 31; ++i)
        f.Ed->DocChanged(p, eopOther);
    EXPECT_EQ(f.Ed->History->Count(), 30);
}

TEST(EditorHistory, WhichElementAStateSaves)
{
    TEditorFixture f;
    f.Show(Page);
    // A row is passed in, but the state must hold the whole table, as the check on its code shows.
    TElement* tr = ElementCast(f.Text(u"c1")->Parent()->Parent());
    f.Ed->History->PushState(tr, eopOther);
    EXPECT_TRUE(f.Ed->History->Stack.back()->ElementCode.starts_with(u"<table"));
    // The html element stands for the body; the body of this document is
    // the document itself, which is saved whole. A body keeps its content:
    // its outer HTML read back in its place would nest a second body.
    TElement* body = f.Doc().Body();
    f.Ed->History->PushState(body->Parent() ? body->Parent() : body, eopOther);
    // A TagIndex of -1 marks a state of the whole document. Which branch runs depends on whether
    // the body is the document object itself.
    if (body == &f.Doc())
        EXPECT_EQ(f.Ed->History->Stack.back()->TagIndex, -1);
    else
        EXPECT_TRUE(f.Ed->History->Stack.back()->ElementCode.starts_with(u"<h1>"));
    // An element outside the document: the whole document is saved.
    std::unique_ptr<TElement> loose(f.Doc().CreateElement(u"p"));
    // The element was created by the document but not put into its tree, so there is no place in
    // the page to restore it to.
    f.Ed->History->PushState(loose.get(), eopOther);
    EXPECT_EQ(f.Ed->History->Stack.back()->TagIndex, -1);
    // A state of one paragraph does not hold the body.
    f.Ed->History->PushState(f.Text(u"last")->Parent(), eopOther);
    EXPECT_EQ(f.Ed->History->Stack.back()->ElementCode, u"<p>last</p>");
}

TEST(EditorHistory, EmptyStacksAndReadOnly)
{
    TEditorFixture f;
    f.Show(Page);
    // With nothing to undo, Undo returns quietly, while PopState and DeleteLastState throw on the
    // same empty stack.
    f.Ed->Undo();
    EXPECT_THROW(f.Ed->History->PopState(true), EHtmlEditorException);
    EXPECT_THROW(f.Ed->History->DeleteLastState(), EHtmlEditorException);
    f.Ed->DisableHistory = true;
    // With the history disabled the same call on the empty stack must not throw, and the
    // DocChanged after it must record nothing.
    f.Ed->History->DeleteLastState();
    f.Ed->DocChanged(f.Text(u"last")->Parent(), eopOther);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Ed->DisableHistory = false;
    TElement* p = f.Text(u"last")->Parent();
    f.Ed->DocChanged(p, eopOther);
    p->SetInnerHTML(u"x");
    f.Ed->Refresh(false);
    f.Ed->Undo();
    // The undo just above left a step to redo, so it is the read-only state that makes CanRedo
    // false.
    f.Ed->SetReadOnly(true);
    EXPECT_FALSE(f.Ed->CanRedo());
    f.Ed->SetReadOnly(false);
    f.Ed->DocChanged(f.Text(u"last")->Parent(), eopOther);
    // Unlike redo, undo still reports a step while the editor is read-only.
    f.Ed->SetReadOnly(true);
    EXPECT_TRUE(f.Ed->CanUndo());
}

TEST(EditorHistory, LivePreviewRestoresWithoutTheRedoStack)
{
    TEditorFixture f;
    f.Show(Page);
    const plat::String before = f.Html();
    TElement* p = f.Text(u"one")->Parent();
    // The state is a local object that stays off both stacks. It takes the paragraph when it is
    // constructed, so it has to be made before the trial content goes in.
    TQzEditorState preview(*f.Ed, p);
    f.Ed->DisableHistory = true;
    p->SetInnerHTML(u"<b>tried</b>");
    f.Ed->Refresh(false);
    f.Ed->History->RestoreState(preview, false);
    f.Ed->DisableHistory = false;
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->RedoHistory->Count(), 0);
    EXPECT_EQ(f.Ed->History->Count(), 0);
}

TEST(EditorHistory, UndoBringsTheCaretBack)
{
    TEditorFixture f;
    f.Show(Page);
    TTextElement* t = f.Text(u" three");
    // Position 3 in " three" lies after the space and the t.
    f.Ed->CarettoElement(t, 3, true, false);
    TElement* p = t->Parent();
    f.Ed->DocChanged(p, eopOther);
    p->SetInnerHTML(u"x");
    f.Ed->Refresh(false);
    f.Ed->Undo();
    // SetInnerHTML replaced the paragraph's texts, so t is no longer used here: the caret's text
    // is compared by content.
    EXPECT_EQ(f.CurrentContent(), u" three");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 3);
}

TEST(EditorSaving, SaveWritesAndClearsModified)
{
    TEditorFixture f;
    f.Show(u"<p>saved text</p>");
    int saves = 0;
    f.Ed->AfterSave = [&](plat::TObject*) { ++saves; };
    // Set by hand so that the save has a flag to clear.
    f.Ed->SetModified(true);
    const std::string name = testing::TempDir() + "edcore_save.html";
    ASSERT_TRUE(f.Ed->SavetoFile(plat::UTF8ToString(name)));
    EXPECT_FALSE(f.Ed->Modified());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(f.Ed->CurrentFile(), plat::UTF8ToString(name));
    std::ifstream in(name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("saved text"), std::string::npos);
    std::remove(name.c_str());
}

// No page was shown, so the save must return false and fill the message. The modified flag stays
// set, AfterSave does not run and no file name is taken over.
TEST(EditorSaving, SaveWithoutDocumentFailsAndChangesNothing)
{
    plat::THeadlessHost host;
    THtmlEditor ed(&host);
    int saves = 0;
    ed.AfterSave = [&](plat::TObject*) { ++saves; };
    ed.SetModified(true);
    plat::String message;
    EXPECT_FALSE(ed.SavetoFile(u"never.html", &message));
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(ed.Modified());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(ed.CurrentFile().empty());
}

TEST(EditorSelection, SelectAllResetAndWord)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta gamma</p>");
    f.Ed->SelectAll();
    EXPECT_TRUE(f.Ed->Selected());
    f.Ed->ResetSelection();
    EXPECT_FALSE(f.Ed->Selected());
    // In "alpha beta gamma" the b is the seventh character, so position 8 lies between b and e,
    // inside the word to be selected.
    f.Ed->CarettoElement(f.Text(u"alpha"), 8, true, false);
    f.Ed->SelectWordAtCursor();
    EXPECT_EQ(f.Ed->Selection()->Text(), u"beta");
}

} // namespace qz::test

namespace qz::test {

TEST(EditorHistory, AVeryLargePageStillRestylesWhatUndoChanges)
{
    plat::String page;
    page.reserve(600000);
    // Each paragraph brings an element and a text, so 51000 of them give 102000 nodes, past the
    // limit named below.
    for (int i = 0; i < 51000; ++i)
        page += u"<p>x</p>";
    page += u"<p id=last style='color:#ff0000'>last</p>";
    TEditorFixture f;
    f.Show(page);
    // Past 100000 elements the page no longer marks itself for restyling
    // on every style change of one element.
    EXPECT_FALSE(f.Doc().Active());
    TTextElement* t = f.Text(u"last");
    TElement* p = t->Parent();
    // The mask drops the top byte and leaves the colour as red, green, blue.
    EXPECT_EQ(p->BaseStyle()->TextColor() & 0xFFFFFF, 0xFF0000u);
    f.Ed->DocChanged(p, eopOther);
    p->SetSelfStyle(u"color:#0000ff");
    // The page does not mark itself at this size, so the test asks for the restyling itself. After
    // the undo it makes no such call: Undo has to see to that.
    p->RefreshStyle();
    f.Doc().Recalc();
    EXPECT_EQ(p->BaseStyle()->TextColor() & 0xFFFFFF, 0x0000FFu);
    f.Ed->Undo();
    EXPECT_EQ(p->BaseStyle()->TextColor() & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(f.Text(u"last")->BaseStyle()->TextColor() & 0xFFFFFF, 0xFF0000u);
}

} // namespace qz::test

namespace qz::test {

TEST(EditorSelection, SelectionRectCoversTheSelection)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta gamma</p><p>second</p>");
    // With nothing selected the rectangle is one pixel wide.
    EXPECT_EQ(f.Ed->GetSelectionRect().Width(), 1);
    TTextElement* a = f.Text(u"alpha");
    TTextElement* s = f.Text(u"second");
    TDocSelection& sel = *f.Ed->Selection();
    sel.SetStartElement(a);
    // Position 7 lies before "beta", and position 4 in the other paragraph lies after "sec", so
    // the selection spans two lines.
    sel.StartPos = 7;
    sel.SetEndElement(s);
    sel.EndPos = 4;
    const plat::TRectF r = f.Ed->GetSelectionRect();
    EXPECT_NEAR(r.Left, std::round(a->CharPoint(7, false).X), 1);
    EXPECT_GE(r.Bottom, s->Rects(0).Bottom - 1);
    EXPECT_GT(r.Bottom, r.Top);
}

} // namespace qz::test

namespace qz::test {

TEST(EditorHistory, UndoOfTypingPutsBackTheTextOnly)
{
    TEditorFixture f;
    f.Show(u"<p>alpha <b>bold</b> tail</p><p>other</p>");
    const plat::String before = f.Html();
    TTextElement* t = f.Text(u"alpha");
    f.Ed->CarettoElement(t, 3, true, false);
    f.Ed->DocChanged(t->Parent(), eopTyping);
    t->SetAndPrepareContent(u"alXpha ");
    // The typed text is laid out before the counter is read, so the difference below holds only
    // the undo's own layout.
    f.Doc().Recalc();
    const plat::String typed = f.Html();
    const uint64_t partial = f.Doc().PartialLayouts;
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
    // The same text object, laid out again on its own: nothing of the
    // paragraph was parsed again.
    EXPECT_EQ(f.Text(u"alpha"), t);
    EXPECT_EQ(f.Doc().PartialLayouts, partial + 1);
    EXPECT_EQ(f.Ed->Current(), t);
    f.Ed->Redo();
    EXPECT_EQ(f.Html(), typed);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test

namespace qz::test {

// A step that saves the whole page (a join under the body) comes back
// without nesting a body in the page, so the older steps still find their
// elements.
TEST(EditorHistory, UndoingAJoinThenOlderStepsGivesTheFirstPage)
{
    // In these strings 0x7F00 means the Delete key, and the other characters go in as key presses,
    // 0x08 being backspace. A hex escape takes in every hex digit that follows it, so the next
    // character must not be a digit or a letter from a to f.
    for (const char16_t* keys : { u"x\x7F00", u"\x7F00x", u"xy\x7F00z\x08" }) {
        TEditorFixture f;
        f.Show(u"<p>abcdef</p><p>gh</p>");
        // Position 7 is the end of "abcdef", so Delete there joins "gh" to it: with the first
        // string the paragraph becomes "abcdefxgh".
        f.Ed->CarettoElement(f.Text(u"abc"), 7, true, false);
        const plat::String first = f.Html();
        for (char16_t k : plat::String(keys)) {
            if (k == 0x7F00)
                f.Key(plat::vk::Delete);
            else
                f.Win().KeyPress(k);
        }
        while (f.Ed->CanUndo())
            f.Ed->Undo();
        EXPECT_EQ(f.Html(), first) << plat::StringToUTF8(keys);
    }
}

} // namespace qz::test

namespace qz::test {

// A whole-document step parses the page anew: the caret finds its text by
// its place in the tree, not by character offsets of the new nodes.
TEST(EditorHistory, UndoOfAWholeDocumentStepPutsTheCaretBack)
{
    TEditorFixture f;
    f.Show(u"<p>first line here</p><p>second</p>");
    const plat::String before = f.Html();
    f.Ed->CarettoElement(f.Text(u"second"), 3, true, false);
    f.Ed->History->PushState(nullptr, eopOther);
    f.Doc().Body()->SetInnerHTML(u"<p>gone</p>");
    f.Ed->Refresh(false);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.CurrentContent(), u"second");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 3);

    // The text is looked up again because the undo has parsed the page anew.
    f.Ed->CarettoElement(f.Text(u"first"), 2, true, false);
    f.Ed->SetHeaderLevel(2);
    // Stops the test if the command changed nothing, since the undo would then prove nothing.
    ASSERT_NE(f.Html(), before);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.CurrentContent(), u"first line here");
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 2);
}

} // namespace qz::test
