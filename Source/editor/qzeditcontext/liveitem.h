#pragma once
// A button whose list previews its choices on the edited document. While
// the list is open, resting the pointer on a choice applies it at once;
// leaving the list without a click brings the document back as it was,
// byte for byte, with no undo step; a click keeps the choice as one undo
// step. The snapshot is taken when the list opens; undo history and the
// selection's display are off while it is open.
//
// The redo steps are put aside while the list is open: a preview that is
// taken back changes nothing, so they come back with the document; a kept
// choice changed the document under them, so they go.

#include <memory>
#include <vector>

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzEditorState;
class TQzNode;

class TQzEditContextLiveItem : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextLiveItem)
    ~TQzEditContextLiveItem() override;

    // Opens the list below the button, or closes it when it shows.
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void ShowSubmenuAt(plat::TPoint P, CQzEditContextItem SubmenuClass, int DefaultWidth) override;
    // Closes the list and takes back a preview that was not kept.
    void HideSubmenu() override;
    // A click on a choice keeps what the preview did.
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;

    bool PreviewOpen() const { return FPreviewOpen; }
    bool DocumentChanged() const { return FDocumentChanged; }
    TQzEditorState* LastState() const { return FLastState.get(); }

protected:
    // The snapshot of what the choices will change: the block around the
    // selection or the caret, else the whole document.
    virtual TQzEditorState* SaveState();
    // True where no choice changes anything outside the snapshot's
    // element: no snapshot of the whole document is taken (on a large
    // page it costs more than the preview).
    virtual bool ChoicesStayInSnapshot() const { return false; }
    // A choice: an element with a non-empty "id".
    virtual bool IsPreviewElement(TQzNode* Node) const;
    // Subclasses call it right before a choice changes the document.
    void MarkDocumentChanged();
    // The document back as the list found it, the list still open.
    void TakeBackPreview();
    // What the choices did becomes one undo step; the list stays open and
    // the next choices preview from here.
    void KeepPreview();

    std::unique_ptr<TQzEditorState> FLastState;
    CQzEditContextItem FSubmenuClass = nullptr;
    bool FDocumentChanged = false;

private:
    // The whole document as it was, for a preview that reached beyond the
    // snapshot's element (nil when the snapshot is the document).
    std::unique_ptr<TQzEditorState> FWholeState;
    std::vector<std::unique_ptr<TQzEditorState>> FHeldRedo;
    bool FPreviewOpen = false;
    bool FWasModified = false;
    void BeginPreview();
    void EndPreview(bool Keep);
    void RestoreSnapshot();
};

} // namespace qz
