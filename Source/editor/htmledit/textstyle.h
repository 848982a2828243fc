#pragma once
// The formatting state at the caret: what the toolbars show and what typing
// compares with the document. This unit reads it from the document; the
// setters that apply a change come with the formatting commands.

#include <cstdint>
#include <memory>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/value/measure.h"
#include "platform/text/ustring.h"

namespace qz {

class THtmlEditor;
class TElement;
class TDocSelection;
class TQzEditorState;
namespace editdetail {
class TQzBlockPlaces;
}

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
    // The record matches the format of E (what typing compares).
    bool Same(TElement* E);

    // Applying a change: StartUpdate (false: nothing to apply it to), the
    // change, EndUpdate (also when the change raised).
    bool StartUpdate(bool SelectWord);
    void EndUpdate();
    void NotifyEditor();
    // Removes a property from the elements inside Current, as one step.
    void ClearCSS(const plat::String& PropName);

    // Each applies its value to the selection, else to the word at the
    // caret (or the object there), else to Current when it is not in a
    // line, as one undo step; with nothing to apply it to, the value is
    // kept for typing (fStyleChanged).
    void SetBold(bool Value);
    void SetItalic(bool Value);
    void SetUnderline(bool Value);
    void SetStrikeout(bool Value);
    void SetSubscript(bool Value);
    void SetSuperscript(bool Value);
    void SetColor(uint32_t Value);
    void SetBgColor(uint32_t Value);
    void SetFontName(const plat::String& Value);
    void SetTextTransform(TCSSTextTransform Value);
    // Font size of Current in a unit; EHtmlEditorException "Editor
    // selection is empty" without Current.
    float GetFontSizeValue(TMeasureUnit AUnit);
    // Sets the size of the selection (else of the word at the caret).
    void SetFontSizeValue(float Value, TMeasureUnit AUnit);
    // Every selected text has the pixel size of the selection's start.
    bool SameFontSizeInSelection();

private:
    // A change that wraps or unwraps the selected texts alone may record
    // only the children of the selection's block it spans (StartUpdate),
    // whose number it may change (EndUpdate counts them again).
    bool fSpanStep = false;
    TQzEditorState* fSpanState = nullptr;
    TElement* fSpanParent = nullptr;
    int fSpanChildren = 0;
    // The selection around the change, kept from the start of its block
    // when it lies in one.
    std::shared_ptr<editdetail::TQzBlockPlaces> fPlaces;
    // StartUpdate's step of the span's children; false where there is none.
    bool RecordSpan(TDocSelection& Sel);
    // The common pattern of the flag and value setters: Apply runs between
    // StartUpdate and EndUpdate.
    template <class F> void Apply(F&& Change);
    void SetFlag(bool& Field, bool Value, const char16_t* Tag, const char16_t* On, const char16_t* Off);
    void SetScript(bool Value, const char16_t* Tag, const char16_t* Other);
};

} // namespace qz
