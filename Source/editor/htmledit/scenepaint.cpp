#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmleditor.h"

namespace qz {

void THtmlEditor::DoBeforeEndScene(TQzCanvasScene&)
{
    PaintContextToolbar();
    if (FPredictedWord.empty() || !FDoc || !FDoc->Surface || !fCurrent || !fCurrent->IsText())
        return;
    TQzLineBlock* b = CurrentRun(true);
    auto* text = b && b->IsText() ? dynamic_cast<TTextElement*>(b->E) : nullptr;
    TElementStyle* style = text ? text->Style() : nullptr;
    TQzFont* font = style ? style->GetFont() : nullptr;
    if (!font)
        return;
    // What the word at the caret has not typed yet, as the predictor
    // proposes it: the block's own font, faint.
    const plat::String word = WordAtCursor();
    if (FPredictedWord.size() <= word.size())
        return;
    const plat::String rest = FPredictedWord.substr(word.size());
    TQzTextStyle faint = text->TextStyle;
    faint.Opacity = 0.4f;
    const plat::TRectF r = b->RealRect();
    const plat::TRectF at(r.Right + 1, r.Top, r.Right + 201, r.Bottom);
    FDoc->Surface->DrawString(rest, at, font, faint, 1, int32_t(rest.size()));
}

} // namespace qz
