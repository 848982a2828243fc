#pragma once
// The list button: a gallery of bullet and numbering styles. Resting on a
// sample turns the list around the caret into that kind at once; a click
// keeps it as one undo step.

#include "qzeditcontext/liveitem.h"

namespace qz {

class TQzEditContextListStyle : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextListStyle)
    // Not while whole cells are selected.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;

protected:
    // The list around the caret, else what any live item keeps.
    TQzEditorState* SaveState() override;
    // A sample: an element with a "listtype".
    bool IsPreviewElement(TQzNode* Node) const override;
};

// The gallery, the single item of the button's list.
class TQzEditContextList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextList)
    plat::String Render() override;
};

} // namespace qz
