/*
 * Sends keys, typed characters, key releases and input-method events to an editor and checks the
 * caret, the text, the selection and the history afterwards. Key presses go in through the
 * fixture's Key with their shift state, characters through the window's KeyPress, which carries
 * none. For those, and for telling left from right modifiers, the tests enter the held keys in
 * Host.Keys before the event and take them out after it. The loops build a new fixture for each
 * row, so a step count speaks for one key only.
 */
#include "editortest.h"

namespace qz::test {

namespace {

using plat::ssAlt;
using plat::ssCtrl;
using plat::ssShift;
namespace vk = plat::vk;

// Gives each movement somewhere to go: two paragraphs for up and down, a row of three cells for
// the jumps within a row, and a last paragraph as the end of the page.
const char16_t* KeyPage = u"<p>first line here</p><p>second line</p><table><tr><td>a1</td><td>a2</td><td>a3</td></tr>"
                          u"</table><p>last</p>";

} // namespace

// Positions count from 1. "first line here" has 15 characters, so its end is 16, and "line" begins
// at 7, which is where Ctrl+Right from 1 and Ctrl+Left from 9 both stop. A typed sign moves the
// caret on by one, from 3 to 4, while Delete leaves it at 3.
TEST(EditorKeys, TheKeyTable)
{
    struct TRow {
        const char* Name;
        uint16_t Key;
        plat::TShiftState Shift;
        // Where the caret starts: the text and position.
        const char16_t* At;
        int Pos;
        // What the caret then shows: its text and position (nil: the key
        // is not bound and nothing at all changes).
        const char16_t* To;
        // Not read in a row whose To is null.
        int ToPos;
    } rows[] = {
        { "Home", vk::Home, {}, u"first", 7, u"first", 1 },
        { "End", vk::End, {}, u"first", 3, u"first", 16 },
        { "Ctrl+Home", vk::Home, { ssCtrl }, u"last", 3, u"first", 1 },
        { "Ctrl+End", vk::End, { ssCtrl }, u"first", 3, u"last", 5 },
        { "Alt+Home", vk::Home, { ssAlt }, u"a2", 2, u"a1", 1 },
        { "Alt+End", vk::End, { ssAlt }, u"a1", 2, u"a3", 1 },
        { "Right", vk::Right, {}, u"first", 1, u"first", 2 },
        { "Left", vk::Left, {}, u"first", 3, u"first", 2 },
        { "Ctrl+Right", vk::Right, { ssCtrl }, u"first", 1, u"first", 7 },
        { "Ctrl+Left", vk::Left, { ssCtrl }, u"first", 9, u"first", 7 },
        { "Down", vk::Down, {}, u"first", 1, u"second", 1 },
        { "Up", vk::Up, {}, u"second", 1, u"first", 1 },
        { "Ctrl+Down", vk::Down, { ssCtrl }, u"first", 3, u"first", 16 },
        { "Ctrl+Up", vk::Up, { ssCtrl }, u"first", 7, u"first", 1 },
        { "Delete", vk::Delete, {}, u"first", 3, u"fist", 3 },
        // The signs and dashes typed by shortcut.
        { "Ctrl+Alt+C", u'C', { ssCtrl, ssAlt }, u"first", 3, u"fi\u00A9rst", 4 },
        { "Ctrl+Alt+R", u'R', { ssCtrl, ssAlt }, u"first", 3, u"fi\u00AErst", 4 },
        { "Ctrl+Alt+T", u'T', { ssCtrl, ssAlt }, u"first", 3, u"fi\u2122rst", 4 },
        { "Ctrl+-", 189, { ssCtrl }, u"first", 3, u"fi\u2013rst", 4 },
        { "Ctrl+Alt+-", 189, { ssCtrl, ssAlt }, u"first", 3, u"fi\u2014rst", 4 },
        { "Ctrl+Alt+keypad -", vk::Subtract, { ssCtrl, ssAlt }, u"first", 3, u"fi\u2014rst", 4 },
        { "Shift+keypad -", vk::Subtract, { ssShift }, u"first", 3, u"fi\u2013rst", 4 },
        { "Ctrl+Alt+.", vk::OemPeriod, { ssCtrl, ssAlt }, u"first", 3, u"fi\u2026rst", 4 },
        { "Ctrl+.", vk::OemPeriod, { ssCtrl }, u"first", 3, nullptr, 0 },
        { "Ctrl+Shift+Space", vk::Space, { ssCtrl, ssShift }, u"first", 3, u"fi\u00A0rst", 4 },
        { "Ctrl+Shift+Space at the end", vk::Space, { ssCtrl, ssShift }, u"first", 16, u"first line here\u00A0", 17 },
        // Spelling: not bound yet.
        { "Alt+F7", 118, { ssAlt }, u"first", 3, nullptr, 0 },
    };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(KeyPage);
        f.Ed->CarettoElement(f.Text(r.At), r.Pos, true, false);
        const plat::String before = f.Html();
        // Kept as a pointer, so that an unbound key is held to leaving the caret in the very same
        // element and not just in one with equal text.
        TElement* cur = f.Ed->Current();
        f.Key(r.Key, r.Shift);
        if (r.To) {
            // Compares only as many characters as To has, so "first" is enough to name the text
            // "first line here", and a typing row needs to spell out the text only a little past
            // the change.
            EXPECT_EQ(f.CurrentContent().substr(0, plat::String(r.To).size()), r.To) << r.Name;
            EXPECT_EQ(f.Ed->Caret.CurrentChar, r.ToPos) << r.Name;
        } else {
            EXPECT_EQ(f.Ed->Current(), cur) << r.Name;
            EXPECT_EQ(f.Ed->Caret.CurrentChar, r.Pos) << r.Name;
            EXPECT_EQ(f.Html(), before) << r.Name;
            // A key that does nothing must not record an empty step either, or the next undo would
            // appear to have no effect.
            EXPECT_EQ(f.Ed->History->Count(), 0) << r.Name;
            EXPECT_FALSE(f.Ed->Modified()) << r.Name;
        }
    }
}

TEST(EditorKeys, TypedSignsAreOneStepEachAndNeedAnEditableEditor)
{
    struct TRow {
        uint16_t Key;
        plat::TShiftState Shift;
    } rows[] = { { u'C', { ssCtrl, ssAlt } }, { vk::Space, { ssCtrl, ssShift } }, { 189, { ssCtrl } },
        { vk::Subtract, { ssCtrl, ssAlt } }, { vk::OemPeriod, { ssCtrl, ssAlt } } };
    for (const TRow& r : rows) {
        TEditorFixture f;
        f.Show(KeyPage);
        f.Ed->CarettoElement(f.Text(u"first"), 3, true, false);
        const plat::String before = f.Html();
        // A variable of its own, because KeyDown takes the key by reference and sets it to 0 once
        // it has used it.
        uint16_t k = r.Key;
        f.Ed->KeyDown(k, r.Shift);
        // Spent, so that the host types nothing more for it.
        EXPECT_EQ(k, 0) << r.Key;
        EXPECT_FALSE(f.Ed->Selected()) << r.Key;
        EXPECT_EQ(f.Ed->History->Count(), 1) << r.Key;
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << r.Key;

        // The undo has just brought the old page back, so the same text can serve as the answer
        // for the key pressed in a read-only editor.
        f.Ed->SetReadOnly(true);
        f.Key(r.Key, r.Shift);
        EXPECT_EQ(f.Html(), before) << r.Key;
    }
}

TEST(EditorKeys, TypedKeysThatAreNotBoundChangeNothing)
{
    // A tab and another control character. The caret is in a plain paragraph, so the tab has no
    // cell to move to and must not be typed as a character.
    for (char16_t c : { char16_t(9), char16_t(1) }) {
        TEditorFixture f;
        f.Show(KeyPage);
        f.Ed->CarettoElement(f.Text(u"first"), 3, true, false);
        const plat::String before = f.Html();
        f.Win().KeyPress(c);
        EXPECT_EQ(f.Html(), before) << int(c);
        EXPECT_EQ(f.Ed->Caret.CurrentChar, 3) << int(c);
        EXPECT_EQ(f.Ed->History->Count(), 0) << int(c);
    }
}

TEST(EditorKeys, TabMovesBetweenCells)
{
    TEditorFixture f;
    f.Show(KeyPage);
    f.Ed->CarettoElement(f.Text(u"a1"), 1, true, false);
    f.Win().KeyPress(9);
    EXPECT_EQ(f.CurrentContent(), u"a2");
    // KeyPress has no shift state to pass, so the editor learns of the Shift from the host's held
    // keys. With it the tab goes back from a2 to a1.
    f.Host.Keys.insert(vk::Shift);
    f.Win().KeyPress(9);
    f.Host.Keys.erase(vk::Shift);
    EXPECT_EQ(f.CurrentContent(), u"a1");
}

TEST(EditorKeys, ShiftArrowsSelectAndCtrlASelectsAll)
{
    TEditorFixture f;
    f.Show(KeyPage);
    f.Ed->CarettoElement(f.Text(u"first"), 1, true, false);
    // Each press stretches the selection by one character, so two from position 1 cover "fi".
    f.Key(vk::Right, { ssShift });
    f.Key(vk::Right, { ssShift });
    EXPECT_EQ(f.Ed->Selection()->Text(), u"fi");
    // The same arrow without Shift gives the selection up.
    f.Key(vk::Right);
    EXPECT_FALSE(f.Ed->Selected());
    f.Key(u'A', { ssCtrl });
    EXPECT_TRUE(f.Ed->Selection()->AllSelected());
    // Selecting all leaves the caret in the last text of the page.
    EXPECT_EQ(f.CurrentContent(), u"last");
}

TEST(EditorKeys, Zoom)
{
    TEditorFixture f;
    f.Show(KeyPage);
    // One press changes the scale by ten, from 100 to 110.
    f.Key(vk::Add, { ssCtrl });
    EXPECT_EQ(f.Ed->Scale(), 110);
    f.Key(u'0', { ssCtrl });
    EXPECT_EQ(f.Ed->Scale(), 100);
    // A full step down from 15 would give 5. The scale stops at its lower limit of 10 instead, and
    // a further press keeps it there.
    f.Ed->SetScale(15);
    f.Key(vk::Subtract, { ssCtrl });
    EXPECT_EQ(f.Ed->Scale(), 10);
    f.Key(vk::Subtract, { ssCtrl });
    EXPECT_EQ(f.Ed->Scale(), 10);
    // Well above the limit, so that a step wrongly taken would show as 40.
    f.Ed->SetScale(50);
    // Shift makes it a different shortcut, which does not zoom.
    f.Key(vk::Subtract, { ssCtrl, ssShift });
    EXPECT_EQ(f.Ed->Scale(), 50);
}

TEST(EditorKeys, CtrlZUndoesExceptReadOnly)
{
    TEditorFixture f;
    f.Show(KeyPage);
    const plat::String before = f.Html();
    TElement* p = f.Text(u"last")->Parent();
    // Recorded before the text is replaced: the step has to hold the page as it was, or there
    // would be nothing to go back to.
    f.Ed->DocChanged(p, eopOther);
    p->SetInnerHTML(u"changed");
    f.Ed->Refresh(false);
    // The read-only editor must ignore the key and also keep the step, because the same key has to
    // undo it once editing is allowed again.
    f.Ed->SetReadOnly(true);
    f.Key(u'Z', { ssCtrl });
    EXPECT_NE(f.Html(), before);
    f.Ed->SetReadOnly(false);
    f.Key(u'Z', { ssCtrl });
    EXPECT_EQ(f.Html(), before);
}

// The host reports a modifier key's side (160-165) where it knows it and
// the plain key (16-18) where it does not: the rows take both, a Shift of
// no known side counting as the left one.
TEST(EditorKeys, CtrlShiftReleasedAloneSetsTheDirection)
{
    struct TCase {
        const char* Name;
        bool ReadOnly;
        // Presses Q while both modifiers are down. That makes it a shortcut, and the release must
        // then leave the direction alone.
        bool OtherKey;
        // The modifier pressed last (and released) and the one held before.
        uint16_t Pressed, Held;
        // Null where the page has to stay as it is.
        const char16_t* Expect;
    } cases[] = {
        { "left shift", false, false, 160, 162, u"direction:ltr" },
        { "right shift", false, false, 161, 162, u"direction:rtl" },
        { "plain shift", false, false, 16, 17, u"direction:ltr" },
        { "ctrl last, left shift held", false, false, 162, 160, u"direction:ltr" },
        { "ctrl last, right shift held", false, false, 163, 161, u"direction:rtl" },
        { "plain ctrl last, plain shift held", false, false, 17, 16, u"direction:ltr" },
        { "a shortcut on the way", false, true, 160, 162, nullptr },
        { "read-only", true, false, 160, 162, nullptr },
    };
    for (const TCase& c : cases) {
        TEditorFixture f;
        f.Show(u"<p style='color:red'>text</p><ul><li>item</li></ul>");
        f.Ed->CarettoElement(f.Text(u"text"), 2, true, false);
        f.Ed->SetReadOnly(c.ReadOnly);
        const plat::String before = f.Html();
        f.Host.Keys.insert(c.Held);
        // The held key is entered under its plain number as well, so 162 also counts as 17, and a
        // question about either finds it.
        f.Host.Keys.insert(vk::PlainKey(c.Held));
        f.Key(c.Pressed, { ssCtrl, ssShift });
        if (c.OtherKey)
            f.Key(u'Q', { ssCtrl, ssShift });
        // The direction is set on release, not on the press. The state passed is what remains
        // down: with 162 let go and 160 held, that is Shift alone.
        f.Win().KeyUp(c.Pressed, { vk::PlainKey(c.Held) == vk::Shift ? ssShift : ssCtrl });
        f.Host.Keys.clear();
        TElement* p = f.Text(u"text")->Parent();
        if (c.Expect) {
            // Searched for and not compared whole, because the paragraph has a colour in its style
            // already.
            EXPECT_NE(p->GetAttribute(u"style").find(c.Expect), plat::String::npos) << c.Name;
            // An assertion, so that the undo below runs only when there is exactly one step to
            // take back.
            ASSERT_EQ(f.Ed->History->Count(), 1) << c.Name;
            f.Ed->Undo();
        }
        // Serves both kinds of row: after the undo where a direction was set, and directly where
        // nothing should have happened.
        EXPECT_EQ(f.Html(), before) << c.Name;
    }
    // In a list the list takes the direction.
    TEditorFixture f;
    f.Show(u"<ul><li>item</li></ul>");
    f.Ed->CarettoElement(f.Text(u"item"), 1, true, false);
    f.Host.Keys.insert(vk::Control);
    f.Host.Keys.insert(161);
    f.Key(161, { ssCtrl, ssShift });
    f.Win().KeyUp(161, { ssCtrl });
    f.Host.Keys.clear();
    // The parent of the text is the li, and the parent of that is the ul.
    EXPECT_EQ(f.Text(u"item")->Parent()->Parent()->GetAttribute(u"style"), u"direction:rtl");
}

// With the left Alt down (or an Alt of no known side) a character is a
// shortcut's and is not typed; AltGr types it.
TEST(EditorKeys, TheLeftAltKeepsCharactersFromBeingTyped)
{
    struct TCase {
        const char* Name;
        // The AltGr row holds 18 just as the other Alt rows do, so the plain number does not
        // settle the matter: 165 beside it is what lets the character through.
        std::vector<uint16_t> Held;
        bool Typed;
    } cases[] = {
        { "no modifier", {}, true },
        { "left alt", { 164, 18 }, false },
        { "plain alt", { 18 }, false },
        { "altgr", { 165, 18 }, true },
    };
    for (const TCase& c : cases) {
        TEditorFixture f;
        f.Show(u"<p>ab</p>");
        f.Ed->CarettoElement(f.Text(u"ab"), 2, true, false);
        // The only way to tell the editor about a modifier here, as KeyPress passes just the
        // character.
        f.Host.Keys.insert(c.Held.begin(), c.Held.end());
        f.Win().KeyPress(u'x');
        f.Host.Keys.clear();
        EXPECT_EQ(f.CurrentContent(), c.Typed ? u"axb" : u"ab") << c.Name;
    }
}

TEST(EditorKeys, FocusShowsAndHidesTheCaret)
{
    TEditorFixture f;
    f.Show(KeyPage);
    f.Win().InjectFocus(true);
    f.Ed->CarettoElement(f.Text(u"second"), 3, true, false);
    EXPECT_TRUE(f.Win().CaretVisible() || f.Win().CaretShown());
    const plat::TRect r = f.Win().CaretRect();
    // The caret keeps its place in page units, so it has to be scaled before it can match the
    // window's rectangle.
    EXPECT_EQ(r.Left, f.Ed->ScaleToScreen(float(f.Ed->Caret.X)));
    EXPECT_EQ(r.Height(), f.Ed->ScaleToScreen(float(f.Ed->Caret.Height)));
    f.Win().InjectFocus(false);
    EXPECT_FALSE(f.Win().CaretShown());
    // Losing the focus must clear the editor's own flag along with the window's caret.
    EXPECT_FALSE(f.Ed->CaretVisibleFlag());
}

TEST(EditorKeys, ImeResultIsOneTypingStep)
{
    TEditorFixture f;
    f.Show(u"<p>ab</p>");
    const plat::String before = f.Html();
    f.Ed->CarettoElement(f.Text(u"ab"), 2, true, false);
    f.Win().InjectImeStart();
    // A composition still under way is not part of the page; only the result that follows is
    // typed.
    f.Win().InjectImeComposition(u"\u20AC", 1);
    EXPECT_EQ(f.Html(), before);
    f.Win().InjectImeResult(u"\u20AC");
    f.Win().InjectImeEnd();
    EXPECT_EQ(f.CurrentContent(), u"a\u20ACb");
    // One character went in at 2, so the caret stands behind it at 3.
    EXPECT_EQ(f.Ed->Caret.CurrentChar, 3);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
