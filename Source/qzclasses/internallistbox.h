#pragma once
// The list box of a select that has a "size": each item is its option's
// caption (HTML, markup included) measured and painted by a document of its
// own that lives for that one call, with no host and no scripts, so that an
// option's markup reaches nothing beyond its own picture. Nothing is cached:
// every measure and every paint parses the caption again.

#include <memory>

#include "htmldraw/forms/listwidgets.h"

namespace qz {

class TQzDocument;

class TInternalListBox {
public:
    // Takes the host's list box and answers its item events from now on:
    // items of their own heights.
    explicit TInternalListBox(std::unique_ptr<IQzListBox> ABox);
    ~TInternalListBox();
    TInternalListBox(const TInternalListBox&) = delete;
    TInternalListBox& operator=(const TInternalListBox&) = delete;

    IQzListBox& Box() const { return *FBox; }

    // The scale factor of the document's canvas when the box was made.
    float SurfaceScale = 1;

    // Height := the caption's laid-out height in the item's width less room
    // for the scroll bar, + 6 x SurfaceScale. Height stays as it was when
    // the caption fails to parse or lay out.
    void MeasureItem(int Index, int& Height);
    // Paints the caption into Rect of Canvas: in the highlight colours (and
    // those alone) when selected, else in the box's colours. A caption that
    // fails stays blank.
    void DrawItem(int Index, plat::TObject* Canvas, const plat::TRect& Rect, TQzOwnerDrawState State);
    // What the host fills with the box's colour after the items: the client
    // area below the last item (all of it without items).
    plat::TRect AreaBelowItems() const;

private:
    std::unique_ptr<IQzListBox> FBox;
    // A document for the caption of Index in the box's font; nil when there
    // is no such item or no canvas class to make it with.
    std::unique_ptr<TQzDocument> ItemDocument(int Index) const;
};

// The pixel height of a control's font (its size is in points).
int ControlFontPixels(const IQzControl& C);

} // namespace qz
