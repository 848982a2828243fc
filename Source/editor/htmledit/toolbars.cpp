// The floating toolbars as the editor shows them, and spell checking: the
// word check the document asks for, the suggestions for the word at the
// caret and the walk to the next misspelled word.

#include <algorithm>
#include <cmath>

#include "htmledit/htmleditor.h"
#include "htmldraw/element/lineblocks.h"
#include "qzeditcore/editservices.h"

namespace qz {

namespace {

// Feeds the floating toolbars and drives spell checking from the caret. Whatever needs a toolbar
// goes through EnsureToolbars, which builds the set on first use, while hiding touches only a set
// that exists. The walk to the next misspelled word selects it, scrolls to it and leaves
// FShowSpellCheckerAfterScroll set, so that the suggestions open once the scroll has ended. Word
// checks and corrections prefer the editor's own handlers to the shared QzSpellChecker.
TQzEditorToolbarsFactory& Factory()
{
    static TQzEditorToolbarsFactory f;
    return f;
}

bool IsImageTag(const plat::String& Tag)
{
    return Tag == u"img" || Tag == u"svg";
}

// The words of the block's container, unless checked already.
void SpellCheckBlockOf(TQzLineBlock* B)
{
    if (!B || !B->Has(TQzTextRunFlag::trfText) || !B->E)
        return;
    TElement* box = static_cast<TElement*>(B->E->NearestBlockParent());
    // efSpellChecked keeps a container from being processed again for each of its runs.
    if (box && !box->Flags.Contains(efSpellChecked))
        box->ProcessSpellcheck();
}

} // namespace

void SetEditorToolbarsFactory(TQzEditorToolbarsFactory AFactory)
{
    Factory() = std::move(AFactory);
}

IQzEditorToolbars* THtmlEditor::EnsureToolbars()
{
    // Without a factory this stays null and is tried again on the next call, so callers must test
    // the result.
    if (!fToolbars && Factory())
        fToolbars = Factory()(*this);
    return fToolbars.get();
}

bool THtmlEditor::DoSpellCheck(TElement* Element, const plat::String& Word)
{
    // Words under two code units count as correct, and so does every word when there is neither a
    // handler nor a checker.
    if (Word.size() < 2)
        return true;
    if (OnSpellCheck)
        return OnSpellCheck(Element, Word);
    if (std::shared_ptr<IQzSpellChecker> checker = QzSpellChecker)
        return checker->Check(Word, 0);
    return true;
}

bool THtmlEditor::DoWordCorrection(TElement* Element, const plat::String& Word, plat::String& NewWord)
{
    if (OnWordCorrection)
        return OnWordCorrection(Element, Word, NewWord);
    if (std::shared_ptr<IQzSpellChecker> checker = QzSpellChecker)
        return checker->Correction(Word, NewWord, 0);
    return false;
}

void THtmlEditor::ShowSelectionToolbar(int X, int Y, float AScale)
{
    if (!FWindow || !FDoc)
        return;
    const bool image = !Selected() && fCurrent && fCurrent->IsReplacedElement() && IsImageTag(fCurrent->Tag());
    IQzEditorToolbars* bars = EnsureToolbars();
    if (!bars)
        return;
    bool build = true;
    if (OnCreateSelectionToolbar) {
        OnCreateSelectionToolbar(this);
        // The handler takes over filling the toolbar, so the toolbars are told not to build their
        // own content.
        build = false;
    }
    const plat::TPoint s = FWindow->ClientToScreen({ X, Y });
    if (image) {
        bars->ShowSelectionToolbar(true, s, AScale, build);
        return;
    }
    const double dpi = CurrentDPI;
    // Offsets follow the screen's DPI, but only the upward one follows AScale: at 144 DPI and
    // scale 1 the toolbar goes 15 pixels right of the point and 120 above it.
    bars->ShowSelectionToolbar(false,
        { s.X + int(std::lround(10 * dpi / 96)), s.Y - int(std::lround(double(AScale) * 80 * dpi / 96)) }, AScale,
        build);
}

void THtmlEditor::ShowSpellToolbar(int X, int Y, float AScale)
{
    std::shared_ptr<IQzSpellChecker> checker = QzSpellChecker;
    IQzEditorToolbars* bars = checker && FWindow ? EnsureToolbars() : nullptr;
    if (!bars)
        return;
    const plat::String word = WordAtCursor();
    if (word.empty())
        return;
    bars->ShowSpellToolbar(checker->Suggestions(word, 0), word, FWindow->ClientToScreen({ X, Y }), AScale);
}

void THtmlEditor::ShowSpellcheckerSuggestions()
{
    if (!fSpellChecking || !QzSpellChecker)
        return;
    TQzLineBlock* b = CurrentRun(false);
    // Painting checks the words it shows; a block not painted yet is
    // checked here.
    SpellCheckBlockOf(b);
    if (!b || !b->Has(TQzTextRunFlag::trfSpellIncorrect) || !fCurrent) {
        HideAllToolbars();
        return;
    }
    // The bottom-left corner of the flagged word's block, in client pixels.
    const plat::TRect r = CaretRectAt(fCurrent, b->Start);
    if (r.Bottom <= r.Top) {
        HideAllToolbars();
        return;
    }
    // The taller of the run and the caret rectangle counts, so the toolbar clears both: top 100,
    // run height 20 on screen and caret height 16 give 120, and the toolbar opens at 123.
    const int bottom = r.Top + std::max(ScaleToScreen(b->LogicalHeight()), r.Bottom - r.Top);
    ShowSpellToolbar(r.Left, std::max(bottom + 3, 0), 1.0f);
}

void THtmlEditor::ShowNextMisspelledWord()
{
    HideAllToolbars();
    if (!FDoc)
        return;
    if (!fCurrent)
        CaretStart();
    TQzLineBlock* b = CurrentRun(false);
    if (!b)
        return;
    TQzLineBlock* found = nullptr;
    // The search starts after the caret's run, so repeated calls move forward, and it ends at the
    // last run without wrapping. Each run's container is checked first, since the flag read next
    // may not have been set yet.
    for (b = b->NextVisible(); b; b = b->NextVisible()) {
        SpellCheckBlockOf(b);
        if (b->Has(TQzTextRunFlag::trfSpellIncorrect)) {
            found = b;
            break;
        }
    }
    if (!found)
        return;
    CarettoElement(found->E, found->Start, true, false);
    SelectWordAtCursor();
    Repaint();
    // Set before the scroll starts, because EndSmoothScroll consumes it.
    FShowSpellCheckerAfterScroll = true;
    ScrollSelectionIntoCenter();
    // Already in the middle: no scroll runs, so none ends either.
    if (!InSmoothScroll() && FShowSpellCheckerAfterScroll) {
        FShowSpellCheckerAfterScroll = false;
        ShowSpellcheckerSuggestions();
    }
}

void THtmlEditor::EndSmoothScroll()
{
    TQzPanel::EndSmoothScroll();
    if (FShowSpellCheckerAfterScroll) {
        // Cleared before showing, so later scrolls that end don't reopen the suggestions.
        FShowSpellCheckerAfterScroll = false;
        ShowSpellcheckerSuggestions();
    }
}

void THtmlEditor::HideAllToolbars()
{
    if (fToolbars)
        fToolbars->HideFloating();
}

} // namespace qz
