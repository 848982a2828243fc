#pragma once
// The insert-image button: the "Insert image" dialog for a new picture at
// the caret (a file, embedded or linked, or an address; inline, floated or
// as a block's background) or for the picture at the caret.

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzEditContextAddImage : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextAddImage)
    static bool IsApplicable(plat::TObject*, bool) { return true; }
    plat::String Render() override;
    // One undo step. A file that cannot be read, or holds no picture a
    // page shows, raises its error before anything changes; so does an
    // address that would run script.
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

} // namespace qz
