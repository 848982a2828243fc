#pragma once
// The character-format buttons: each toggles its format on the selection
// (or the word at the caret) through the editor's text style, and shows as
// active where the format holds at the caret.

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzEditorTextStyle;

// What the four buttons differ in: their id, their look, the flag they
// read and the setter they write it with.
struct TQzFormatButton {
    const char16_t* Id;
    const char16_t* Html;
    bool TQzEditorTextStyle::*Flag;
    void (TQzEditorTextStyle::*Set)(bool);
};

class TQzEditContextFormatButton : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    plat::String Render() override;
    void UpdateState() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;

protected:
    virtual const TQzFormatButton& Button() const = 0;
};

#define QZ_FORMAT_BUTTON(T)                                                                                            \
    class T : public TQzEditContextFormatButton {                                                                      \
    public:                                                                                                            \
        using TQzEditContextFormatButton::TQzEditContextFormatButton;                                                  \
        QZ_EDIT_CONTEXT_CLASS(T)                                                                                       \
                                                                                                                       \
    protected:                                                                                                         \
        const TQzFormatButton& Button() const override;                                                                \
    };

QZ_FORMAT_BUTTON(TQzEditContexBold)
QZ_FORMAT_BUTTON(TQzEditContextItalic)
QZ_FORMAT_BUTTON(TQzEditContextUnderline)
QZ_FORMAT_BUTTON(TQzEditContexStrike)

#undef QZ_FORMAT_BUTTON

} // namespace qz
