#pragma once
// The paragraph buttons: the four alignments of the caret's or the
// selected blocks, and indenting and outdenting them.

#include "qzeditcontext/contextitem.h"

namespace qz {

// Alignment buttons drop out of a toolbar that may collapse when the
// editor is narrower than 1,000 pixels at 96 dpi.
class TQzEditContextAlignButton : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    plat::String Render() override;
    void UpdateState() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    // What centre and justify ask; left and right also stay away from an
    // image (or other replaced element), whose alignment is its own item's.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    static bool SidesApplicable(plat::TObject* E, bool AllowCollapse);

protected:
    // The id (also the CSS value), and the svg path of the lines.
    virtual const char16_t* Align() const = 0;
    virtual const char16_t* Lines() const = 0;
    virtual int AlignValue() const = 0;
};

#define QZ_ALIGN_BUTTON(T, Applicable)                                                                                 \
    class T : public TQzEditContextAlignButton {                                                                       \
    public:                                                                                                            \
        using TQzEditContextAlignButton::TQzEditContextAlignButton;                                                    \
        QZ_EDIT_CONTEXT_CLASS(T)                                                                                       \
        static bool IsApplicable(plat::TObject* E, bool AllowCollapse) { return Applicable(E, AllowCollapse); }        \
                                                                                                                       \
    protected:                                                                                                         \
        const char16_t* Align() const override;                                                                        \
        const char16_t* Lines() const override;                                                                        \
        int AlignValue() const override;                                                                               \
    };

QZ_ALIGN_BUTTON(TQzEditContexAlignLeft, SidesApplicable)
QZ_ALIGN_BUTTON(TQzEditContexAlignCenter, TQzEditContextAlignButton::IsApplicable)
QZ_ALIGN_BUTTON(TQzEditContexAlignRight, SidesApplicable)
QZ_ALIGN_BUTTON(TQzEditContexAlignFull, TQzEditContextAlignButton::IsApplicable)

#undef QZ_ALIGN_BUTTON

class TQzEditContextIndentButton : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    // Not while whole cells are selected.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
};

class TQzEditContextIncreaseIndent : public TQzEditContextIndentButton {
public:
    using TQzEditContextIndentButton::TQzEditContextIndentButton;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextIncreaseIndent)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

class TQzEditContextDecreaseIndent : public TQzEditContextIndentButton {
public:
    using TQzEditContextIndentButton::TQzEditContextIndentButton;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextDecreaseIndent)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

} // namespace qz
