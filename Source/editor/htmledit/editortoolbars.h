#pragma once
// The editor's floating toolbars (one for a selection or an image, one with
// the spelling suggestions for the word at the caret). They are built of
// context items, whose unit builds on this one: that unit installs their
// maker here when it starts (SetEditorToolbarsFactory). Without it the
// editor shows no toolbar.

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/text/ustring.h"

namespace qz {

class THtmlEditor;
class TQzEditContextPanel;

class IQzEditorToolbars {
public:
    virtual ~IQzEditorToolbars() = default;
    // The selection toolbar of the layout (Image: the image's) at the
    // screen point, in AScale; a handler of OnCreateSelectionToolbar may
    // have filled one already (SelectionToolbar), which is shown instead.
    virtual void ShowSelectionToolbar(bool Image, plat::TPoint Screen, float AScale, bool Build) = 0;
    // One button per suggestion, in order, then one that adds Word to the
    // dictionary; at the screen point, fully opaque.
    virtual void ShowSpellToolbar(const std::vector<plat::String>& Suggestions, const plat::String& Word,
        plat::TPoint Screen, float AScale)
        = 0;
    // Frees the selection and the spelling toolbar.
    virtual void FreeFloating() = 0;
    // Hides them (they stay built).
    virtual void HideFloating() = 0;
    // The selection toolbar fades with the pointer's screen distance.
    virtual void PointerMoved(plat::TPoint Screen, float EditorScale) = 0;
    // A showing spelling toolbar moves by DY screen pixels with the
    // content; hidden when its top then lies above MinTop.
    virtual void MoveSpellToolbar(int DY, int MinTop) = 0;
    virtual TQzEditContextPanel* SelectionToolbar() const = 0;
    virtual TQzEditContextPanel* SpellToolbar() const = 0;
    // For a handler of OnCreateSelectionToolbar.
    virtual void SetSelectionToolbar(std::unique_ptr<TQzEditContextPanel> Toolbar) = 0;
};

using TQzEditorToolbarsFactory = std::function<std::unique_ptr<IQzEditorToolbars>(THtmlEditor& Editor)>;
void SetEditorToolbarsFactory(TQzEditorToolbarsFactory Factory);

} // namespace qz
