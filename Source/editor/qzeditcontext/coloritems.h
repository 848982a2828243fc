#pragma once
// The text and background colour buttons. Each opens the colour palette
// as a list that previews the colour under the pointer on the selection;
// a click on a cell keeps it as one undo step, "Other colors..." asks the
// desktop's colour chooser.

#include "qzeditcontext/liveitem.h"

namespace qz {

// The palette, the single item of both lists; it has no id, so every
// click in it reaches the colour button.
class TQzEditContextColor : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextColor)
    plat::String Render() override { return ColorPaletteHTML(); }
};

class TQzEditContextTextColor : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextTextColor)
    plat::String Render() override;
    // The bar under the button's "A" in the text colour at the caret.
    void UpdateState() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;

protected:
    virtual void ApplyColor(uint32_t ARGB);
    // A colour wraps runs of the selection or styles the caret's element,
    // all inside the snapshot's element; cells are another matter.
    bool ChoicesStayInSnapshot() const override;
    // Over several children of the selection's top element, the snapshot
    // is of those children alone.
    TQzEditorState* SaveState() override;
};

class TQzEditContextBGColor : public TQzEditContextTextColor {
public:
    using TQzEditContextTextColor::TQzEditContextTextColor;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextBGColor)
    plat::String Render() override;

protected:
    void ApplyColor(uint32_t ARGB) override;
};

} // namespace qz
