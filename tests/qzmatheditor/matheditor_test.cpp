// The equation editor as a user drives it: keys, undo and redo, paste,
// clicks and the formula it hands back.

#include <string>

#include "matheditortest.h"
#include "qzplatform/clipboard.h"
#include "qzxml/xmlnode.h"

using namespace qz;
using namespace qz::test;
using plat::TShiftState;

namespace {

TShiftState Ctrl() { return TShiftState { plat::ssCtrl }; }

TEST(MathEditor, HomeAndEndPutTheHostCaretAroundTheToken)
{
    // Without an argument the fixture's formula is a single mi holding x, which the expected texts
    // in the tests below build on.
    TMathEditorFixture f;
    ASSERT_TRUE(f.Ed->Doc());
    EXPECT_TRUE(f.Ed->Doc()->EditorMode);
    f.Win().KeyDown(plat::vk::Home);
    ASSERT_TRUE(f.Ed->Current());
    EXPECT_EQ(f.Ed->Current()->Tag(), u"mi");
    // Caret places in a token count from 1: 1 is before the x and 2 is after it.
    EXPECT_EQ(f.Ed->CurrentChar(), 1);
    // The caret's pixel position is compared too, to show that the host's caret moves along with
    // the logical one.
    const int start = f.Win().CaretRect().Left;
    EXPECT_TRUE(f.Win().CaretShown());
    f.Win().KeyDown(plat::vk::End);
    EXPECT_GT(f.Win().CaretRect().Left, start);
    EXPECT_GT(f.Win().CaretRect().Height(), 5);
}

TEST(MathEditor, TypingUndoAndRedoMoveWholeFormulas)
{
    TMathEditorFixture f;
    f.Win().KeyDown(plat::vk::End);
    const plat::String before = f.XML();
    f.Win().KeyPress(u'a');
    const plat::String oneChar = f.XML();
    f.Win().KeyPress(u'b');
    const plat::String two = f.XML();
    EXPECT_NE(two.find(u"xab"), plat::String::npos) << plat::StringToUTF8(two);

    // Two letters made two undo states: xab goes back to xa, then to x. The third Ctrl+Z finds the
    // stack empty and must leave the formula as it is.
    f.Win().KeyDown(u'Z', Ctrl());
    EXPECT_EQ(f.XML(), oneChar);
    f.Win().KeyDown(u'Z', Ctrl());
    EXPECT_EQ(f.XML(), before);
    f.Win().KeyDown(u'Z', Ctrl());
    EXPECT_EQ(f.XML(), before);

    f.Ed->Redo();
    f.Ed->Redo();
    EXPECT_EQ(f.XML(), two);
    // The caret came back with the formula: typing goes on after "ab".
    f.Win().KeyPress(u'c');
    EXPECT_NE(f.XML().find(u"xabc"), plat::String::npos);

    // Undoing the c moves one state to the redo stack. Typing d then starts a new branch, so the
    // redo stack must be emptied, or a later redo would bring back a formula that no longer
    // follows from this one.
    f.Win().KeyDown(u'Z', Ctrl());
    EXPECT_EQ(f.Ed->RedoStack().size(), 1u);
    f.Win().KeyPress(u'd');
    EXPECT_TRUE(f.Ed->RedoStack().empty());
}

TEST(MathEditor, UndoStacksKeepTheNewestSnapshots)
{
    TMathEditorFixture f;
    f.Win().KeyDown(plat::vk::End);
    // Five more letters than the stack can hold, so the five oldest states have to be dropped.
    const size_t n = TQzMathEditor::MaxStates + 5;
    std::vector<plat::String> after;
    for (size_t i = 0; i < n; ++i) {
        f.Win().KeyPress(u'a');
        after.push_back(f.XML());
    }
    EXPECT_EQ(f.Ed->StateStack().size(), TQzMathEditor::MaxStates);
    // Calls undo n times though only MaxStates states remain. The five surplus calls must do
    // nothing, which leaves x and five letters, the entry at index 4.
    for (size_t i = 0; i < n; ++i)
        f.Ed->Undo();
    // The oldest five steps are gone: undo stops after the fifth letter.
    EXPECT_EQ(f.XML(), after[4]);
    // Each undo that took effect left a redo state, so MaxStates redos lead back to the last
    // letter and the five surplus calls again change nothing.
    for (size_t i = 0; i < n; ++i)
        f.Ed->Redo();
    EXPECT_EQ(f.XML(), after.back());
}

TEST(MathEditor, MarkupThatDoesNotParseKeepsTheFormula)
{
    TMathEditorFixture f;
    f.Win().KeyDown(plat::vk::End);
    f.Win().KeyPress(u'a');
    const plat::String xml = f.XML();
    // The mi is closed by mo, so parsing fails. The old document must still be in place
    // afterwards, which means that it may be given up only once the new markup has parsed.
    EXPECT_THROW(f.Ed->SetMathML(u"<math><mi>x</mo></math>"), EQzXML);
    ASSERT_TRUE(f.Ed->Doc());
    EXPECT_EQ(f.XML(), xml);
    EXPECT_EQ(f.Ed->InnerCode(), u"<mi>xa</mi>");
    // Still editable, and undo still reaches the first formula.
    f.Win().KeyDown(u'Z', Ctrl());
    // One undo goes from xa to x, so the failed call has left no undo state of its own on top of
    // the letter's.
    EXPECT_EQ(f.Ed->InnerCode(), u"<mi>x</mi>");
}

TEST(MathEditor, WithoutAFormulaNothingIsWrittenOrEdited)
{
    // Sets up host, form and editor by hand, because the shared fixture comes with a formula
    // loaded and this test needs an editor whose Doc() is null.
    plat::THeadlessHost host;
    auto form = host.CreateWindow(nullptr, 300, 200);
    TQzMathEditor ed(&host);
    ed.SetParent(form.get());
    ed.Window()->SetFocus();
    EXPECT_EQ(ed.InnerCode(), u"");
    auto& w = static_cast<plat::THeadlessWindow&>(*ed.Window());
    // Goes through typing, caret movement, undo and a mouse click in turn, since each of them must
    // cope with the null document.
    w.KeyPress(u'a');
    w.KeyDown(plat::vk::Home);
    w.KeyDown(u'Z', Ctrl());
    w.Click(20, 20);
    host.ProcessMessages();
    EXPECT_FALSE(ed.Doc());
    EXPECT_TRUE(ed.StateStack().empty());
}

TEST(MathEditor, PasteReplacesTheFormulaAsOneUndoStep)
{
    TMathEditorFixture f;
    f.Win().KeyDown(plat::vk::End);
    const plat::String before = f.XML();
    // The caret is kept as a number, not as an element. Paste replaces the formula and undo brings
    // it back, so a pointer taken now could not be relied on afterwards.
    const int caret = f.Ed->Doc()->AbsoluteCaretPosition();
    // The markup uses a namespace prefix. The expected inner code below has none, so the prefix
    // must be gone once the formula is taken in.
    const std::string pasted = "<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mn>42</m:mn></m:math>";
    f.Host.Clipboard().SetFormats({ { clipformat::MathML, plat::TBytes(pasted.begin(), pasted.end()) } });
    f.Win().KeyDown(u'V', Ctrl());
    EXPECT_EQ(f.Ed->InnerCode(), u"<mn>42</mn>");
    // After a paste the caret stands in no token. The undo below has to restore the caret as well
    // as the formula.
    EXPECT_FALSE(f.Ed->Current());
    f.Win().KeyDown(u'Z', Ctrl());
    EXPECT_EQ(f.XML(), before);
    EXPECT_EQ(f.Ed->Doc()->AbsoluteCaretPosition(), caret);

    // Clipboard text that is no XML raises before anything is kept.
    const std::string bad = "<math><mi>x</mo></math>";
    f.Host.Clipboard().SetFormats({ { clipformat::MathML, plat::TBytes(bad.begin(), bad.end()) } });
    // The count is compared after the exception: a state pushed before the parse would leave an
    // undo step that changes nothing.
    const size_t states = f.Ed->StateStack().size();
    EXPECT_THROW(f.Ed->PastefromClipboard(), EQzXML);
    EXPECT_EQ(f.Ed->StateStack().size(), states);
    EXPECT_EQ(f.XML(), before);
}

TEST(MathEditor, KeysThatChangeTheFormulaObeyCanEdit)
{
    struct TCase {
        const char* Name;
        uint16_t Key;
        TShiftState Shift;
        char16_t Expected; // 0: nothing typed
    };
    const TShiftState ctrlAlt { plat::ssCtrl, plat::ssAlt };
    // Both minus keys, main and keypad, must give the same dash: Ctrl the en dash, Ctrl+Alt the em
    // dash. The other two rows type an ellipsis and a no-break space.
    const TCase cases[] = {
        { "ctrl minus", plat::vk::OemMinus, Ctrl(), u'\u2013' },
        { "ctrl keypad minus", plat::vk::Subtract, Ctrl(), u'\u2013' },
        { "ctrl alt minus", plat::vk::OemMinus, ctrlAlt, u'\u2014' },
        { "ctrl alt keypad minus", plat::vk::Subtract, ctrlAlt, u'\u2014' },
        { "ctrl alt period", plat::vk::OemPeriod, ctrlAlt, u'\u2026' },
        { "ctrl shift space", plat::vk::Space, TShiftState { plat::ssCtrl, plat::ssShift }, u'\u00A0' },
    };
    // Every shortcut runs twice on a fresh formula, so a row cannot pass or fail because of what
    // an earlier one typed.
    for (bool canEdit : { true, false })
        for (const TCase& c : cases) {
            TMathEditorFixture f;
            f.Ed->CanEdit = canEdit;
            f.Win().KeyDown(plat::vk::End);
            f.Win().Stroke(c.Key, c.Shift);
            // The caret is at the end, so the character lands after the x. For "ctrl minus" the
            // text is x and an en dash when editable, and just x when read-only.
            const plat::String expected = canEdit ? plat::String(u"x") + c.Expected : u"x";
            EXPECT_EQ(f.Ed->Doc()->ChildAt(0)->Text(), expected) << c.Name << (canEdit ? "" : " (read-only)");
        }

    TMathEditorFixture f;
    f.Ed->CanEdit = false;
    f.Win().KeyDown(plat::vk::End);
    // Passes a character along with the key, so read-only mode is tried against both the key and
    // the typed character.
    f.Win().Stroke(u'A', {}, u'a');
    f.Win().Stroke(plat::vk::Back, {}, 8);
    // Delete removes what follows the caret, so the caret goes before the x first. At the end of
    // the token the key would have nothing to remove, and the check would prove nothing.
    f.Win().KeyDown(plat::vk::Home);
    f.Win().KeyDown(plat::vk::Delete);
    f.Win().KeyDown(u'X', Ctrl());
    f.Win().KeyDown(u'Z', Ctrl());
    EXPECT_EQ(f.Ed->InnerCode(), u"<mi>x</mi>");
    EXPECT_TRUE(f.Ed->StateStack().empty());
    // The caret still moves.
    f.Win().KeyDown(plat::vk::End);
    EXPECT_EQ(f.Ed->CurrentChar(), 2);
}

TEST(MathEditor, UpAndDownMoveBetweenFractionPartsAndScripts)
{
    {
        // Child 0 of mfrac is the numerator and child 1 the denominator. Each token sits inside an
        // mrow, so the move has to reach the token within the row, not stop at the row.
        TMathEditorFixture f(u"<math><mfrac><mrow><mi>a</mi></mrow><mrow><mi>b</mi></mrow></mfrac></math>");
        TMathElement* frac = f.Ed->Doc()->ChildAt(0);
        f.Ed->CarettoStartOf(frac->ChildAt(0));
        f.Win().KeyDown(plat::vk::Down);
        EXPECT_EQ(f.Ed->Current()->Tag(), u"mi");
        EXPECT_EQ(f.Ed->Current()->Text(), u"b");
        f.Win().KeyDown(plat::vk::Up);
        EXPECT_EQ(f.Ed->Current()->Text(), u"a");
    }
    {
        // The children of msubsup are base, subscript and superscript, in that order. Starting in
        // n, Down must go straight to i, not to the base x, and Up must come back.
        TMathEditorFixture f(u"<math><msubsup><mi>x</mi><mi>i</mi><mi>n</mi></msubsup></math>");
        TMathElement* ss = f.Ed->Doc()->ChildAt(0);
        f.Ed->CarettoStartOf(ss->ChildAt(2));
        f.Win().KeyDown(plat::vk::Down);
        EXPECT_EQ(f.Ed->Current()->Text(), u"i");
        f.Win().KeyDown(plat::vk::Up);
        EXPECT_EQ(f.Ed->Current()->Text(), u"n");
    }
    {
        // An msup has no subscript to go down to, so the caret stays in n.
        TMathEditorFixture f(u"<math><msup><mi>x</mi><mi>n</mi></msup></math>");
        f.Ed->CarettoStartOf(f.Ed->Doc()->ChildAt(0)->ChildAt(1));
        f.Win().KeyDown(plat::vk::Down);
        EXPECT_EQ(f.Ed->Current()->Text(), u"n");
    }
}

TEST(MathEditor, AClickPlacesTheCaretInTheTokenUnderIt)
{
    TMathEditorFixture f(u"<math><mi>a</mi><mo>+</mo><mi>b</mi></math>");
    // Lets pending messages run before the token's box is read.
    f.Host.ProcessMessages();
    TMathDocument& d = *f.Ed->Doc();
    TMathElement* b = d.ChildAt(2);
    plat::TRectF r = b->OuterRect;
    // OuterRect is in the document's coordinates. Adding the document's offsets turns its middle
    // into the window coordinates that Click takes.
    const int x = int(r.Left + r.Width() / 2 + d.LeftOffset());
    const int y = int(r.Top + r.Height() / 2 + d.TopOffset());
    f.Win().Click(x, y);
    ASSERT_TRUE(f.Ed->Current());
    EXPECT_EQ(f.Ed->Current()->Text(), u"b");
}

TEST(MathEditor, AClickOnAFractionBarGoesToTheTextAfterIt)
{
    // The row before the fraction ends in a caret place of its own, so the
    // fraction has none.
    TMathEditorFixture f(u"<math><mrow><msqrt><mi>a</mi></msqrt></mrow><mfrac><mi>b</mi><mi>c</mi></mfrac></math>");
    f.Host.ProcessMessages();
    TMathDocument& d = *f.Ed->Doc();
    TMathElement* frac = d.ChildAt(1);
    TMathElement* num = frac->ChildAt(0);
    plat::TRectF bar = frac->OuterRect;
    // Between the numerator's box and the denominator's: the bar.
    const float y = bar.Top + num->OuterRect.Bottom + 1;
    TMathElement* hit = nullptr;
    int pos = 0;
    // Confirms the premise before clicking: the point hits the fraction itself, not one of its
    // parts. HitTest takes document coordinates, so the offsets are added only for the click
    // below.
    d.HitTest(bar.Left + bar.Width() / 2, y, hit, pos);
    ASSERT_EQ(hit, frac) << "the point is not on the bar";
    // With no caret place at either end of the fraction, the click cannot simply stay on the
    // element it hit and has to look for the next text.
    ASSERT_FALSE(frac->HasStartPosition() || frac->HasEndPosition());
    f.Win().Click(int(bar.Left + bar.Width() / 2 + d.LeftOffset()), int(y + d.TopOffset()));
    ASSERT_TRUE(f.Ed->Current());
    EXPECT_TRUE(f.Ed->Current()->IsText());
    EXPECT_EQ(f.Ed->Current(), frac->NextTextElement());
}

} // namespace

// The equation editor keeps drawing an empty row, which a page draws as
// nothing: the caret needs a place to stand in a part an edit emptied.
TEST(MathEditor, AnEmptyRowShowsAsABoxWhileEditing)
{
    // Draws the formula in a fresh editor and counts the pixels in the top 120 rows that are not
    // white. The mask drops the highest byte, so only the colour is compared.
    auto inked = [](const plat::String& MathML) {
        TMathEditorFixture f(MathML);
        EXPECT_TRUE(f.Ed->Doc() && f.Ed->Doc()->EditorMode);
        // Requests a repaint and lets the queue run, so that the buffer read next holds the drawn
        // formula.
        f.Ed->Invalidate();
        f.Host.ProcessMessages();
        const plat::TBitmap32& px = f.Ed->Window()->BackBuffer();
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < px.Width(); ++x)
                n += (px.Pixel(x, y) & 0x00FFFFFF) != 0x00FFFFFF;
        return n;
    };
    // An mspace has nothing to draw, so its count stands for whatever else the window paints. Only
    // the surplus over it can come from the box of the empty row.
    EXPECT_GT(inked(u"<math><mrow/></math>"), inked(u"<math><mspace/></math>"));
}
