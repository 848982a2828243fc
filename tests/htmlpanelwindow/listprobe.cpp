/*
 * Reads a panel's first drawn list box into plain values and selects items in it, looking the list
 * up anew on each call.
 */
#include "listprobe.h"

#include "htmlpanel/drawnlistbox.h"
#include "htmlpanel/panel.h"

namespace qz {

namespace {

// With no list box, at(0) throws std::out_of_range, so a test can check ListCount first.
TQzDrawnListBox& First(const TQzPanel& Panel) { return *Panel.BoxBars().Lists.at(0); }

} // namespace

size_t ListCount(const TQzPanel& Panel) { return Panel.BoxBars().Lists.size(); }

TListProbe ProbeList(const TQzPanel& Panel)
{
    const TQzDrawnListBox& l = First(Panel);
    TListProbe p;
    p.Visible = l.Visible();
    p.Scrolls = l.Scrolls();
    p.Bounds = l.BoundsRect();
    p.Thumb = l.Bar().ThumbRect();
    p.Count = int(l.Items().size());
    p.TopOffset = l.TopOffset();
    // The last offset that still fills a page: Max 12 with a page of 5 gives 7.
    p.MaxTop = l.Bar().Max() - l.Bar().PageSize();
    p.ItemHeight = l.ItemHeight();
    return p;
}

plat::TRect ListItemRect(const TQzPanel& Panel, int Item)
{
    const TQzDrawnListBox& l = First(Panel);
    const plat::TRect r = l.ItemRect(Item), b = l.BoundsRect();
    // Item rectangles start inside the border, so a bordered box at Left 20 puts an item's Left 0
    // at 21.
    const int f = l.HasBorder() ? 1 : 0;
    return plat::TRect(b.Left + f + r.Left, b.Top + f + r.Top, b.Left + f + r.Right, b.Top + f + r.Bottom);
}

int ListItemAt(const TQzPanel& Panel, int X, int Y) { return First(Panel).ItemAt(X, Y); }

void SelectListItem(TQzPanel& Panel, int Item) { First(Panel).SetItemIndex(Item); }

} // namespace qz
