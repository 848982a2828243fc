#pragma once
// The style book and the text-style button. The book is the process's list
// of named styles; the button opens a gallery of them, each drawn with the
// edited document's own sheets. Resting on an entry tries it on the
// document (a block entry retags the caret's block, an inline one wraps the
// selection); a click keeps it as one undo step; leaving the gallery
// without one takes the document back as it was. The last entry makes a
// new style from the format at the caret (or the selection's start),
// named in the host's input dialog.

#include <memory>
#include <vector>

#include "platform/core/unitstart.h"
#include "qzeditcontext/liveitem.h"

namespace qz {

class TQzStyleBookItem {
public:
    plat::String Name;
    // The element the style stands for; empty for CSS alone.
    plat::String Tag;
    // Attribute text a block takes with the style (type="cite").
    plat::String Attr;
    // CSS declarations.
    plat::String Style;
    // Kept for the application; the gallery tells block from inline by
    // the sample's computed display.
    bool IsBlock = false;
};

class TQzStyleBook {
public:
    // EHtmlEditorException "Invalid style tag %s" for a tag that is not a
    // plain element name: the tag is written into markup as it stands.
    TQzStyleBookItem& Add(const plat::String& AName, const plat::String& ATag, const plat::String& AAttr,
        const plat::String& AStyle, bool AIsBlock);
    TQzStyleBookItem& GetItem(int Index) const;
    TQzStyleBookItem& operator[](int Index) const { return GetItem(Index); }
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TQzStyleBookItem>> FItems;
};

// The process's book: the ten default styles from the unit's start on.
TQzStyleBook& QzStyleBook();

void QzEditContextStartup();
void QzEditContextShutdown();
void QzEditContextEnsureStarted();

class TQzEditContextTextStyle : public TQzEditContextLiveItem {
public:
    using TQzEditContextLiveItem::TQzEditContextLiveItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextTextStyle)
    // Not while whole cells are selected.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuElementEnter(TElement* Sender) override;
    void HideSubmenu() override;

    // An inline style, or a block style, is on the document as a preview.
    bool NeedRestore = false;
    bool Changed = false;

protected:
    TQzEditorState* SaveState() override;
    // The CSS of the format at the caret (or the selection's start) that
    // differs from the document's.
    plat::String CaretCSS();

private:
    // The entry whose preview is on the document.
    plat::String FPreviewed;
    // Where the caret and the selection were when the gallery opened, as
    // paths that stay valid in the tree a take-back gives back.
    struct TPlace {
        std::vector<int> Path;
        int32_t Pos = 0;
    };
    TPlace FCaret, FSelStart, FSelEnd;
    bool FHadSelection = false;
    void TakeBack();
    void Preview(TElement* Entry);
    void CreateStyle(TElement* Sender);
};

// The gallery, the single item of the button's list.
class TQzEditContextStyleList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextStyleList)
    plat::String Render() override;
    // The entry of a new style in front of Sender (the create entry).
    void AddItem(const TQzStyleBookItem& AItem, TElement* Sender);
};

} // namespace qz
