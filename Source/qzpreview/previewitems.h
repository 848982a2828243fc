#pragma once
// The buttons of the print preview's toolbar. The toolbar's editor object
// is the preview controller: every item forwards its click to one of the
// controller's operations; zoom, merging and saving open a list of choices.

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzPreviewController;

class TQzPreviewItem : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TQzPreviewItem)
    // The owning toolbar's editor; plat::EInvalidCast when it is something
    // else.
    TQzPreviewController& Controller() const;

protected:
    // A button with a hint: Open, the translated hint (escaped), Mark,
    // then Rest (the style closing, the icon and the end of the button).
    plat::String Button(const plat::String& Open, const plat::String& Key, const plat::String& Default,
        const plat::String& Mark, const plat::String& Rest) const;
};

#define QZ_PREVIEW_ITEM(T, Body)                                                                                       \
    class T : public TQzPreviewItem {                                                                                  \
    public:                                                                                                            \
        using TQzPreviewItem::TQzPreviewItem;                                                                          \
        QZ_EDIT_CONTEXT_CLASS(T)                                                                                       \
        plat::String Render() override;                                                                                \
        Body                                                                                                           \
    };

#define QZ_PREVIEW_CLICK void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
#define QZ_PREVIEW_SUBMENU                                                                                             \
    QZ_PREVIEW_CLICK                                                                                                   \
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;

QZ_PREVIEW_ITEM(TQzPreviewThumb, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewFind, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewPrint, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewPageSize, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewMerge, QZ_PREVIEW_SUBMENU)
QZ_PREVIEW_ITEM(TQzPreviewPageFirst, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewItemPrevious, QZ_PREVIEW_CLICK)
// Shows the page number and count; a click does nothing.
QZ_PREVIEW_ITEM(TQzPreviewPageNum, )
QZ_PREVIEW_ITEM(TQzPreviewItemNext, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewPageLast, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewBrowser, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewSave, QZ_PREVIEW_SUBMENU)
QZ_PREVIEW_ITEM(TQzPreviewColumnMode, QZ_PREVIEW_CLICK)
QZ_PREVIEW_ITEM(TQzPreviewZoom, QZ_PREVIEW_SUBMENU)
// The lists the three submenus show.
QZ_PREVIEW_ITEM(TQzPreviewSaveList, )
QZ_PREVIEW_ITEM(TQzPreviewZoomList, )
QZ_PREVIEW_ITEM(TQzPreviewMergeList, )

#undef QZ_PREVIEW_ITEM
#undef QZ_PREVIEW_CLICK
#undef QZ_PREVIEW_SUBMENU

} // namespace qz
