/*
 * Runs a preview session around a drop-down list: BeginPreview takes the snapshot and sets the
 * editor's flags, and EndPreview resets them and either records the snapshot as an undo step or
 * restores it. FPreviewOpen marks the session, and the two calls must pair, because a second
 * BeginPreview would replace the snapshot with one of an already changed document. Showing the
 * list begins a session, hiding it ends one without keeping, and a click on a choice ends it
 * before the list is hidden.
 */
#include "qzeditcontext/liveitem.h"

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmledit/htmleditor.h"
#include "qzeditcontext/contextpanel.h"
#include "qzeditcontext/itemhelpers_p.h"

namespace qz {

namespace {

using editcontext::NearestBlockParent;

// The walk starts at E's parent, so an element is not its own ancestor, and a null E gives false.
bool IsAncestorOf(const TElement* A, const TElement* E)
{
    for (const TQzNode* n = E ? E->Parent() : nullptr; n; n = n->Parent())
        if (n == A)
            return true;
    return false;
}

} // namespace

// Defined here because the header only forward declares TQzEditorState, and unique_ptr needs the
// complete type to delete it.
TQzEditContextLiveItem::~TQzEditContextLiveItem() = default;

TQzEditorState* TQzEditContextLiveItem::SaveState()
{
    THtmlEditor& ed = Editor();
    TQzDocument* doc = ed.Document();
    TElement* element = doc;
    TDocSelection* sel = ed.Selection();
    if (sel && !sel->Empty()) {
        element = sel->TopElement();
        // The selection's top element is kept only when it lies above the caret's block, as when
        // several paragraphs are selected. For a few words inside one paragraph the block itself
        // is taken.
        if (TElement* block = ed.Current() ? NearestBlockParent(ed.Current()) : nullptr)
            if (!IsAncestorOf(element, block))
                element = block;
    } else if (ed.Current())
        element = NearestBlockParent(ed.Current());
    FLastState = std::make_unique<TQzEditorState>(ed, element ? element : doc);
    return FLastState.get();
}

bool TQzEditContextLiveItem::IsPreviewElement(TQzNode* Node) const
{
    return Node && !Node->GetAttribute(u"id").empty();
}

void TQzEditContextLiveItem::MarkDocumentChanged()
{
    FDocumentChanged = true;
}

void TQzEditContextLiveItem::BeginPreview()
{
    THtmlEditor& ed = Editor();
    SaveState();
    FWholeState.reset();
    if (FLastState && FLastState->TagIndex != -1 && !ChoicesStayInSnapshot())
        FWholeState = std::make_unique<TQzEditorState>(ed, ed.Document());
    FDocumentChanged = false;
    FWasModified = ed.Modified();
    FHeldRedo = std::move(ed.RedoHistory->Stack);
    // A moved-from vector has no promised content, so the clear makes sure that the editor's redo
    // stack is empty.
    ed.RedoHistory->Stack.clear();
    if (TQzDocument* d = ed.Document())
        d->HideSelection = true;
    ed.DisableHistory = true;
    FPreviewOpen = true;
    ed.Repaint();
}

void TQzEditContextLiveItem::EndPreview(bool Keep)
{
    THtmlEditor& ed = Editor();
    FPreviewOpen = false;
    if (TQzDocument* d = ed.Document())
        d->HideSelection = false;
    ed.DisableHistory = false;
    if (Keep) {
        // The snapshot is the step; one that no longer finds its element
        // (the choice rebuilt more than it) gives way to the whole document.
        std::unique_ptr<TQzEditorState> step = std::move(FLastState);
        if (FWholeState && step && ed.Document()) {
            // The path is followed in the changed document: if the snapshot was of a ul and the
            // path now leads to an ol, or nowhere, the whole-document snapshot is recorded
            // instead.
            TElement* at = QzElementAtPath(*ed.Document(), step->Path);
            if (!at || at->Tag() != step->Tag)
                step = std::move(FWholeState);
        }
        ed.History->Append(std::move(step));
        FHeldRedo.clear();
        ed.DocChanged(nullptr, eopOther, true);
    } else if (FLastState) {
        if (FDocumentChanged)
            RestoreSnapshot();
        ed.RedoHistory->Stack = std::move(FHeldRedo);
        FHeldRedo.clear();
    }
    FLastState.reset();
    FWholeState.reset();
    ed.Repaint();
}

void TQzEditContextLiveItem::RestoreSnapshot()
{
    THtmlEditor& ed = Editor();
    ed.History->RestoreState(*FLastState, false);
    // A choice that reached beyond the snapshot's element.
    if (FWholeState && ed.Document() && ed.Document()->InnerHTML() != FWholeState->ElementCode)
        ed.History->RestoreState(*FWholeState, false);
    // Set last, so that whatever the restores did to the flag, a document that was unmodified when
    // the list opened is so again.
    ed.SetModified(FWasModified);
}

void TQzEditContextLiveItem::TakeBackPreview()
{
    if (!FPreviewOpen || !FLastState || !FDocumentChanged)
        return;
    RestoreSnapshot();
    // Closing the list now must not restore a second time; the snapshot itself stays for the next
    // choice.
    FDocumentChanged = false;
    Editor().Repaint();
}

void TQzEditContextLiveItem::KeepPreview()
{
    if (!FPreviewOpen)
        return;
    if (FDocumentChanged)
        EndPreview(true);
    else
        EndPreview(false);
    // The new snapshot includes the kept choice, so a later take-back stops here.
    BeginPreview();
}

void TQzEditContextLiveItem::OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnClick(Sender, Button, Shift);
    TQzEditContextPanel& sub = EnsureSubmenu(FSubmenuClass, FDefaultSubmenuWidth);
    const plat::TPoint p = SubmenuPointBelow(Sender);
    if (sub.Showing()) {
        HideSubmenu();
        return;
    }
    BeginPreview();
    sub.Show(p.X, p.Y);
}

void TQzEditContextLiveItem::ShowSubmenuAt(plat::TPoint P, CQzEditContextItem SubmenuClass, int DefaultWidth)
{
    if (FSubmenu && FSubmenu->Showing()) {
        HideSubmenu();
        return;
    }
    BeginPreview();
    TQzEditContextHTMLItem::ShowSubmenuAt(P, SubmenuClass, DefaultWidth);
}

void TQzEditContextLiveItem::HideSubmenu()
{
    // Only a list this item opened hands the editor's flags back: a hide
    // of a closed list leaves a history switched off by others alone.
    if (FPreviewOpen)
        EndPreview(false);
    TQzEditContextHTMLItem::HideSubmenu();
}

void TQzEditContextLiveItem::OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift)
{
    TQzEditContextHTMLItem::OnSubmenuClick(Sender, Button, Shift);
    if (!IsPreviewElement(Sender))
        return;
    // Nothing previewed, nothing to keep: no empty undo step.
    if (FPreviewOpen)
        EndPreview(FDocumentChanged);
    // EndPreview has cleared FPreviewOpen, so this closes the list without taking the choice back.
    HideSubmenu();
}

} // namespace qz
