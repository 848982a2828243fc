#pragma once
// The two items that only shape a toolbar: a thin vertical spacer and a
// line break that starts a new row. The panel's Add knows them: neither
// starts a toolbar, and a spacer never follows a line break.

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzEditContextSpace : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextSpace)
    static bool IsApplicable(plat::TObject*, bool) { return true; }
    plat::String Render() override;
};

class TQzEditContextLineBreak : public TQzEditContextSpace {
public:
    using TQzEditContextSpace::TQzEditContextSpace;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextLineBreak)
    plat::String Render() override;
};

} // namespace qz
