#pragma once
// The ready equations: a button whose list offers five formulas (the
// first an empty one); a choice goes in at the caret as one undo step and
// opens the equation editor on it.

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzEditContextEquationList : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextEquationList)
    plat::String Render() override;
};

class TQzEditContextEquation : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextEquation)
    // Not offered on an image, a formula or another replaced element.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

} // namespace qz
