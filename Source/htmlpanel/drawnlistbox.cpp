// The list box the panel draws: geometry, painting and input.

#include "htmlpanel/drawnlistbox.h"

#include <algorithm>

#include "platform/host/host.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

// Drawn as a one-pixel ring: Paint fills the whole bounds with it, then covers the client area.
constexpr uint32_t kFrameColor = 0xFF7A7A7A;
constexpr int kBarThickness = 17;

} // namespace

TQzDrawnListBox::TQzDrawnListBox(std::shared_ptr<TQzBoxBarList> AList)
    : FList(AList)
    , FBar(true, kBarThickness, nullptr, nullptr)
{
    // Registers the box with the list it is drawn from; the destructor erases the entry, so no
    // dangling pointer stays there. FList is weak, so the box does not keep the list alive.
    if (AList)
        AList->Lists.push_back(this);
    FBar.SetVisible(false);
    FBar.OnChange = [this](IQzControl&) { Invalidate(); };
}

TQzDrawnListBox::~TQzDrawnListBox()
{
    // Cut first, so the bar cannot call back into a box that is being destroyed.
    FBar.OnChange = nullptr;
    if (auto list = FList.lock()) {
        Invalidate();
        std::erase(list->Lists, this);
    }
}

// Asks the list to repaint the box's current bounds. Does nothing once the list is gone or while
// it has no Invalidate callback.
void TQzDrawnListBox::Invalidate() const
{
    if (auto list = FList.lock(); list && list->Invalidate)
        list->Invalidate(BoundsRect());
}

plat::TPoint TQzDrawnListBox::Origin() const
{
    const int frame = HasBorder() ? 1 : 0;
    return plat::TPoint(Left() + frame, Top() + frame);
}

int TQzDrawnListBox::ItemsHeight() const
{
    // The base class's rectangle is unscrolled, so the last item's bottom is the height of all
    // items. The override here would subtract the scroll offset.
    return Items().empty() ? 0 : THeadlessListBox::ItemRect(int(Items().size()) - 1).Bottom;
}

bool TQzDrawnListBox::Scrolls() const { return ItemsHeight() > ClientRect().Height(); }

plat::TRect TQzDrawnListBox::ItemRect(int Index) const
{
    plat::TRect r = THeadlessListBox::ItemRect(Index);
    // With TopOffset 40 an item at 60..80 comes out at 20..40; items above the view get negative
    // tops.
    r.Top -= TopOffset();
    r.Bottom -= TopOffset();
    return r;
}

// Brings the bar in line with the present items and bounds. Painting and input call it first,
// since a changed item list does not tell the bar.
void TQzDrawnListBox::PlaceBar()
{
    const plat::TRect c = ClientRect();
    const plat::TPoint o = Origin();
    FBar.SetVisible(Scrolls());
    FBar.SetBounds(o.X + c.Right - kBarThickness, o.Y, kBarThickness, c.Height());
    FBar.SetMax(ItemsHeight());
    FBar.SetPageSize(c.Height());
    FBar.SetLargeChange(std::max(1, c.Height()));
    // Comes last, so the old position passes through the setter again with the new range and page
    // in force.
    FBar.SetPosition(FBar.Position());
}

void TQzDrawnListBox::SetVisible(bool Value)
{
    if (Value == Visible())
        return;
    Invalidate();
    THeadlessListBox::SetVisible(Value);
    Invalidate();
}

void TQzDrawnListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (BoundsRect() == plat::TRect(ALeft, ATop, ALeft + AWidth, ATop + AHeight))
        return;
    // Invalidate reads the bounds at the time of the call: this one marks the old place, the one
    // after the move marks the new.
    Invalidate();
    THeadlessListBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    Invalidate();
}

void TQzDrawnListBox::SetItemIndex(int Value)
{
    THeadlessListBox::SetItemIndex(Value);
    ScrollIntoView(Value);
    Invalidate();
}

void TQzDrawnListBox::ScrollIntoView(int Index)
{
    if (Index < 0 || size_t(Index) >= Items().size())
        return;
    PlaceBar();
    // Unscrolled, to compare with TopOffset. In a view 100 high at offset 0, an item at 120..140
    // moves the offset to 40; an item that already shows whole moves nothing.
    const plat::TRect r = THeadlessListBox::ItemRect(Index);
    const int h = ClientRect().Height();
    if (r.Top < TopOffset())
        FBar.SetPosition(r.Top);
    else if (r.Bottom > TopOffset() + h)
        FBar.SetPosition(r.Bottom - h);
}

bool TQzDrawnListBox::Holds(int X, int Y) const
{
    const plat::TRect b = BoundsRect();
    return Visible() && X >= b.Left && Y >= b.Top && X < b.Right && Y < b.Bottom;
}

// Returns -1 on the frame and below the last item. The client area includes the strip under the
// bar, so Press asks the bar before it comes here.
int TQzDrawnListBox::ItemAt(int X, int Y) const
{
    const plat::TPoint o = Origin();
    const plat::TRect c = ClientRect();
    const int x = X - o.X, y = Y - o.Y;
    if (!Holds(X, Y) || x < 0 || y < 0 || x >= c.Right || y >= c.Bottom)
        return -1;
    for (int i = 0; i < int(Items().size()); ++i) {
        const plat::TRect r = ItemRect(i);
        if (y >= r.Top && y < r.Bottom)
            return i;
    }
    return -1;
}

void TQzDrawnListBox::Paint(plat::TBitmap32& Px)
{
    const plat::TRect b = BoundsRect();
    if (!Visible() || b.IsEmpty() || Px.Empty())
        return;
    PlaceBar();
    if (HasBorder())
        Px.FillRect(b.Left, b.Top, b.Right, b.Bottom, kFrameColor);
    const plat::TPoint o = Origin();
    const plat::TRect c = ClientRect();
    Px.FillRect(o.X, o.Y, o.X + c.Right, o.Y + c.Bottom, Color() | 0xFF000000u);
    const int width = c.Right - (FBar.Visible() ? kBarThickness : 0);
    for (int i = 0; i < int(Items().size()) && OnDrawItem && width > 0; ++i) {
        const plat::TRect r = ItemRect(i);
        // Rows wholly above the view are skipped; the first one below it ends the loop, as rows
        // run downwards.
        if (r.Bottom <= 0 || r.Height() <= 0)
            continue;
        if (r.Top >= c.Bottom)
            break;
        // Each item on a picture of its own: a document's paint clears all
        // of its target.
        TQzBitmapDX item(width, r.Height(), false);
        TQzOwnerDrawState state;
        if (Selected(i))
            state.Include(odSelected);
        if (i == ItemIndex() && Focused())
            state.Include(odFocused);
        OnDrawItem(*this, i, item.Canvas(), plat::TRect(0, 0, width, r.Height()), state);
        const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, c.Bottom);
        Px.CopyRect(item.Pixels(), 0, top - r.Top, width, bottom - r.Top, o.X, o.Y + top);
    }
    FBar.Paint(Px);
}

void TQzDrawnListBox::Press(int X, int Y, bool Toggle)
{
    SetFocus();
    PlaceBar();
    if (FBar.PartAt(X, Y) != spNone) {
        // Holds the pointer for the bar until Release, so a thumb drag goes on when the pointer
        // leaves the box.
        FOnBar = true;
        FBar.Pointer(plat::bpDown, X, Y);
        Invalidate();
        return;
    }
    const int i = ItemAt(X, Y);
    Invalidate();
    if (i < 0)
        return;
    ScrollIntoView(i);
    // Last: the page's change handlers may take the box away.
    UserClickItem(i, Toggle);
}

void TQzDrawnListBox::Move(int X, int Y)
{
    if (FOnBar)
        FBar.Pointer(plat::bpMove, X, Y);
}

void TQzDrawnListBox::Hover(int X, int Y)
{
    if (FOnBar || !Visible())
        return;
    PlaceBar();
    if (FBar.Hover(X, Y))
        Invalidate();
}

void TQzDrawnListBox::Release(int X, int Y)
{
    if (!FOnBar)
        return;
    FOnBar = false;
    FBar.Pointer(plat::bpUp, X, Y);
    Invalidate();
}

void TQzDrawnListBox::Wheel(int Delta)
{
    PlaceBar();
    // Three rows a notch.
    const int rowHeight = Items().empty() ? ItemHeight() : THeadlessListBox::ItemRect(0).Height();
    // A positive Delta scrolls up: 120 with rows 20 high moves the position by -60.
    FBar.SetPosition(FBar.Position() - Delta * 3 * std::max(1, rowHeight) / 120);
}

// Returns false for keys it does not handle and for an empty or disabled box, so the caller may
// use them.
bool TQzDrawnListBox::Key(uint16_t Key)
{
    const int n = int(Items().size());
    if (n == 0 || !Enabled())
        return false;
    const int cur = ItemIndex();
    // A page: the whole rows that show, as high as the current one.
    const int rowHeight = THeadlessListBox::ItemRect(std::max(cur, 0)).Height();
    // At least one row, even in a tiny box. A height of 100 with rows of 20 gives 5: Next goes
    // from item 2 to 7, or to item 4 when nothing is selected.
    const int rows = std::max(1, ClientRect().Height() / std::max(1, rowHeight));
    int next = cur;
    switch (Key) {
    case plat::vk::Up: next = cur < 0 ? 0 : cur - 1; break;
    case plat::vk::Down: next = cur + 1; break;
    case plat::vk::Prior: next = cur - rows; break;
    case plat::vk::Next: next = cur < 0 ? rows - 1 : cur + rows; break;
    case plat::vk::Home: next = 0; break;
    case plat::vk::End: next = n - 1; break;
    default: return false;
    }
    // At either end this gives the current item again: no click is reported, but the key still
    // counts as used.
    next = std::clamp(next, 0, n - 1);
    ScrollIntoView(next);
    Invalidate();
    // Last: the page's change handlers may take the box away.
    if (next != cur)
        UserClickItem(next);
    return true;
}

} // namespace qz
