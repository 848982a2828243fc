// Spell checking as the editor does it: the word check the document asks
// for and the walk to the next misspelled word.

#include <gtest/gtest.h>

#include "editortest.h"
#include "spelltest.h"
#include "htmldraw/document/docselection.h"

using namespace qz;
using namespace qz::test;

// A single letter passes before anyone is asked: both the event and the checker would reject "q".
// Otherwise the event's answer stands, then the checker's, and with neither the word is correct.
TEST(EditorSpelling, WordCheckFollowsEventThenCheckerThenCorrect)
{
    TEditorFixture f;
    f.Show(u"<p>x</p>");
    struct TCase {
        const char* Name;
        bool Checker, Event;
        const char16_t* Word;
        bool Correct;
    };
    const TCase cases[] = {
        { "nothing installed: correct", false, false, u"teh", true },
        { "the checker's answer", true, false, u"teh", false },
        { "the checker's answer for a good word", true, false, u"the", true },
        { "one letter never wrong", true, true, u"q", true },
        { "the event before the checker", true, true, u"teh", true },
        { "the event alone", false, true, u"good", false },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Lives for one row: its destructor empties the process's slot, so a later row without a
        // checker finds none.
        std::unique_ptr<TSpellSlot> slot;
        if (c.Checker)
            slot = std::make_unique<TSpellSlot>(std::initializer_list<plat::String> { u"teh", u"q" });
        // The editor is shared by the rows, so the event of the row before must be cleared.
        f.Ed->OnSpellCheck = nullptr;
        // Accepts only "teh", the word the checker rejects, so the result shows which of the two
        // answered.
        if (c.Event)
            f.Ed->OnSpellCheck = [](TElement*, const plat::String& W) { return W == u"teh"; };
        EXPECT_EQ(f.Ed->DoSpellCheck(nullptr, c.Word), c.Correct);
    }
}

TEST(EditorSpelling, NextMisspelledWordIsSelectedInTurn)
{
    TSpellSlot slot { u"teh", u"wrods" };
    TEditorFixture f;
    f.Ed->SetSpellChecking(true);
    f.Show(u"<p>good teh words</p><p>more</p><p>bad wrods here</p>");
    const plat::String before = f.Html();
    f.Ed->ShowNextMisspelledWord();
    ASSERT_TRUE(f.Ed->Selected());
    EXPECT_EQ(f.Ed->Selection()->Text(), u"teh");
    // Alt+F7 goes on from there.
    uint16_t key = plat::vk::F1 + 6;
    // The key is F7, six codes after F1. The search starts from the selected "teh" and crosses the
    // paragraph between to reach "wrods".
    f.Ed->KeyDown(key, { plat::ssAlt });
    ASSERT_TRUE(f.Ed->Selected());
    EXPECT_EQ(f.Ed->Selection()->Text(), u"wrods");
    // None after the last: the selection stays.
    f.Ed->ShowNextMisspelledWord();
    EXPECT_EQ(f.Ed->Selection()->Text(), u"wrods");
    // The walk only moves the selection and leaves the markup alone.
    EXPECT_EQ(f.Html(), before);
}

// Spell checking is switched on, but with an empty slot "teh" counts as correct and the walk finds
// nothing to select.
TEST(EditorSpelling, WithoutCheckerNoWordIsMisspelled)
{
    TEditorFixture f;
    f.Ed->SetSpellChecking(true);
    f.Show(u"<p>good teh words</p>");
    f.Ed->ShowNextMisspelledWord();
    EXPECT_FALSE(f.Ed->Selected());
}

TEST(EditorSpelling, TypedSpaceTakesTheCheckersCorrection)
{
    TSpellSlot slot { u"teh" };
    // The fake keeps corrections apart from the wrong words; without this entry it would offer
    // none for "teh".
    slot.Checker->Corrections[u"teh"] = u"the";
    TEditorFixture f;
    f.Show(u"<p>Go x</p>");
    f.Ed->WordCorrection = true;
    // Position 4 is just before the "x", so the typed word stands between two blanks.
    f.Ed->CarettoElement(f.Text(u"Go"), 4, true, false);
    for (char16_t c : plat::String(u"teh "))
        f.Ed->AddChar(c);
    EXPECT_EQ(f.BodyHtml(), u"<p>Go the x</p>");
    // Undo gives back what was typed.
    f.Ed->Undo();
    // The correction is an undo step apart from the typing, so one undo restores "teh" and keeps
    // the typed space.
    EXPECT_EQ(f.BodyHtml(), u"<p>Go teh x</p>");
    // The event, when set, answers instead.
    f.Ed->OnWordCorrection = [](TElement*, const plat::String&, plat::String&) { return false; };
    plat::String better;
    // The checker still maps "teh" to "the", so false can only come from the event.
    EXPECT_FALSE(f.Ed->DoWordCorrection(nullptr, u"teh", better));
}
