#pragma once
// The equation editor's toolbar: one button per family of formula parts,
// each opening a submenu of the family's choices; a click on a choice
// inserts that part at the formula's caret as one undo step.

#include "qzeditcontext/contextitem.h"
#include "qzmatheditor/mathtemplates.h"

namespace qz {

class TQzMathEditor;

class TQzMathContextItem : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TQzMathContextItem)
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    // The panel's equation editor; plat::EInvalidCast for any other.
    TQzMathEditor& Editor() const;

protected:
    CQzEditContextItem FSubmenuClass = nullptr;
};

// A family's button face and the list that fills its submenu.
#define QZ_MATH_FAMILY(Name)                                                                                           \
    class TQzMathContext##Name##List : public TQzEditContextItem {                                                     \
    public:                                                                                                            \
        using TQzEditContextItem::TQzEditContextItem;                                                                  \
        QZ_EDIT_CONTEXT_CLASS(TQzMathContext##Name##List)                                                              \
        plat::String Render() override;                                                                                \
    };                                                                                                                 \
    class TQzMathContext##Name : public TQzMathContextItem {                                                           \
    public:                                                                                                            \
        using TQzMathContextItem::TQzMathContextItem;                                                                  \
        QZ_EDIT_CONTEXT_CLASS(TQzMathContext##Name)                                                                    \
        plat::String Render() override;                                                                                \
    };

QZ_MATH_FAMILY(Frac)
QZ_MATH_FAMILY(Index)
QZ_MATH_FAMILY(Root)
QZ_MATH_FAMILY(Integral)
QZ_MATH_FAMILY(Sum)
QZ_MATH_FAMILY(Fenced)
QZ_MATH_FAMILY(Func)
QZ_MATH_FAMILY(Diacritic)
QZ_MATH_FAMILY(Lim)
QZ_MATH_FAMILY(Matrix)
#undef QZ_MATH_FAMILY

class TQzMathContextCharList : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TQzMathContextCharList)
    plat::String Render() override;
};

// The symbols: a click types the symbol and leaves the submenu open for
// the next one.
class TQzMathContextChar : public TQzMathContextItem {
public:
    using TQzMathContextItem::TQzMathContextItem;
    QZ_EDIT_CONTEXT_CLASS(TQzMathContextChar)
    plat::String Render() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

// The eleven buttons in toolbar order.
void AddMathToolbarItems(TQzEditContextPanel& Panel);

} // namespace qz
