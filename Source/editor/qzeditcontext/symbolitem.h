#pragma once
// The symbol button: opens the character map and inserts the chosen
// character at the caret in the map's font.

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzEditContextSymbol : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextSymbol)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

} // namespace qz
