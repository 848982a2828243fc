#pragma once
// The editor's toolbars: the one docked along its bottom edge, which the
// editor paints itself, and the floating ones (one for a selection or an
// image, one with the spelling suggestions for the word at the caret). They are built of
// context items, whose unit builds on this one: that unit installs their
// maker here when it starts (SetEditorToolbarsFactory). Without it the
// editor shows no toolbar.

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/host/host.h"
#include "platform/text/ustring.h"

namespace qz {

class THtmlEditor;
class TQzDocument;
class TQzEditContextPanel;
class TQzPanel;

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
    // The docked toolbar, made empty (collapsing items allowed); with Fill
    // it receives the editor's own buttons.
    virtual TQzEditContextPanel* BuildContextToolbar(bool Fill) = 0;
    // Docks it in Parent: its points map to the screen through ToScreen,
    // and a repaint its document asks for repaints the editor.
    virtual void DockContextToolbar(plat::IHostWindow& Parent, std::function<plat::TPoint(plat::TPoint)> ToScreen,
        std::function<void()> Repaint)
        = 0;
    // Renders it with the extra rules; markup that changed is laid out
    // again at Width. The items' states follow the caret in every case.
    virtual void UpdateContextToolbar(const plat::String& Style, int Width) = 0;
    virtual void FreeContextToolbar() = 0;
    virtual TQzEditContextPanel* ContextToolbar() const = 0;
    // Its rendered document and the panel that holds it (nil until docked).
    virtual TQzDocument* ContextDocument() const = 0;
    virtual TQzPanel* ContextPanel() const = 0;
    // In CSS pixels at 96 dpi.
    virtual int ContextHeight() const = 0;
    virtual void SetContextPanelTop(int Top) = 0;
    // Closes the lists its buttons opened.
    virtual void HideContextSubmenus() = 0;
    // For a handler of OnCreateSelectionToolbar.
    virtual void SetSelectionToolbar(std::unique_ptr<TQzEditContextPanel> Toolbar) = 0;
};

using TQzEditorToolbarsFactory = std::function<std::unique_ptr<IQzEditorToolbars>(THtmlEditor& Editor)>;
void SetEditorToolbarsFactory(TQzEditorToolbarsFactory Factory);

} // namespace qz
