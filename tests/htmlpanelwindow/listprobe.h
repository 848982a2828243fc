#pragma once
// What the window tests read of a panel's drawn list boxes. Apart, because
// the list controls' header and the panel's umbrella header cannot meet in
// one file (both name the owner-draw states).

#include <cstddef>

#include "platform/graphics/geometry.h"

namespace qz {

class TQzPanel;

struct TListProbe {
    bool Visible = false, Scrolls = false;
    plat::TRect Bounds, Thumb;
    int Count = 0, TopOffset = 0, MaxTop = 0, ItemHeight = 0;
};

size_t ListCount(const TQzPanel& Panel);
// Of the panel's first list box.
TListProbe ProbeList(const TQzPanel& Panel);
// An item's rectangle in window pixels.
plat::TRect ListItemRect(const TQzPanel& Panel, int Item);
int ListItemAt(const TQzPanel& Panel, int X, int Y);
void SelectListItem(TQzPanel& Panel, int Item);

} // namespace qz
