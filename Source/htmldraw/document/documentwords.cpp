// Words of the whole document: walking them run by run across the nested
// flows, and replacing one through the selection (the spell checker's
// correction).

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/lineblocks.h"

namespace qz {

namespace {

bool IsWordRun(const TQzLineBlock* B, bool LettersOnly)
{
    return B->IsWordText() && B->E && B->E->Visible() && (!LettersOnly || B->IsLetters());
}

} // namespace

bool TQzDocument::GetFirstWord(TQzWord& W)
{
    W.StartBlock = nullptr;
    W.ForgetPosition();
    return GetNextWord(W, false);
}

// The first word's position is counted from the document's start, each
// next one's on from the word before: the whole walk passes over the
// document about once, whether or not the positions are asked for.
bool TQzDocument::GetNextWord(TQzWord& W, bool LettersOnly)
{
    TQzLineBlock* b = W.StartBlock ? (W.EndBlock ? W.EndBlock->Next() : nullptr) : FirstRun();
    while (b && !IsWordRun(b, LettersOnly))
        b = b->NextVisible();
    if (!b)
        return false;
    const TQzWord before = W;
    SpanWord(W, b, [LettersOnly](const TQzLineBlock* B) { return IsWordRun(B, LettersOnly); });
    // A word that did not come from this walk has nothing counted to go on
    // from: its next one is counted when asked.
    if (!before.StartBlock || before.PositionCounted)
        W.CountPositionAfter(before);
    return true;
}

bool TQzDocument::ReplaceWord(TQzWord& W, const plat::String& NewText)
{
    if (!W.StartBlock || !W.EndBlock)
        return false;
    const int32_t p = W.StartPosition();
    W.Select();
    Selection->SetText(NewText);
    // The runs are cut from the new text only by a layout: the walk below
    // must not meet runs of the old one.
    if (NeedRecalc())
        Recalc();
    TQzWord w;
    bool any = false;
    for (bool found = GetFirstWord(w); found; found = GetNextWord(w, false)) {
        any = true;
        if (w.StartPosition() >= p) {
            W = w;
            return true;
        }
    }
    if (!any)
        W = TQzWord {};
    return false;
}

} // namespace qz
