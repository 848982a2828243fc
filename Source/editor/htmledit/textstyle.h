#pragma once
// The formatting state at the caret: what the toolbars show and what typing
// compares with the document. This unit reads it from the document; the
// setters that apply a change come with the formatting commands.

#include <cstdint>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/value/measure.h"
#include "platform/text/ustring.h"

namespace qz {

class THtmlEditor;
class TElement;

struct TQzFontSize {
    THtmlEditor* fEditor = nullptr;
};

class TQzEditorTextStyle {
public:
    plat::String fFontName;
    TMeasure fFontSize;
    bool fBold = false, fItalic = false, fUnderline = false, fStrikeout = false;
    bool fSubscript = false, fSuperscript = false;
    uint32_t fColor = 0, fBgColor = 0, fBorderColor = 0;
    THtmlEditor* fEditor = nullptr;
    bool selempty = false;
    bool fStyleChanged = false;
    TCSSTextTransform fTextTransform = cttNone;
    THAlign fParaAlign = thInherit;
    plat::String fLeftMargin;
    bool fOrderedList = false, fUnorderedList = false;
    TVAlign fVAlign = vaTop;
    TQzFontSize FontSizeValue;

    void Init(THtmlEditor* Editor);
    // Reads the format at E (E's document supplies the selection).
    void Assign(TElement* E);
    // Copies the format; the editor binding and the change mark stay.
    void Assign(const TQzEditorTextStyle& TS);
    float FontSizePixels();
};

} // namespace qz
