/*
 * Keeps a combo's strings and measured heights in two parallel vectors, draws the closed control,
 * and runs its drop-down as a popup window whose events lead back into the control. DropDown
 * creates the popup and binds its handlers; moves and keys change only FHotIndex, and
 * CloseUp(true) turns that into FItemIndex and raises Change. FList is the open popup; on closing
 * it passes to FClosedList, so handlers still running in it find it is no longer the open one.
 * Painting and hit testing both stack items from item 0 at y = 1, so the two walks must stay in
 * step.
 */
#include "htmlpanel/ownerdrawcombo.h"

#include <algorithm>
#include <cmath>

#include "qzcanvasdx/bitmapdx.h"

namespace qz {

namespace {

constexpr uint32_t kFrame = 0xFF7A7A7A, kFrameHot = 0xFF0078D7, kArrow = 0xFF404040, kButtonHot = 0xFFE5F1FB;
constexpr uint32_t kListFrame = 0xFF646464;

// A downward triangle of height H centred at (CX, CY).
void DrawArrow(plat::TBitmap32& B, int CX, int CY, int H, uint32_t Color)
{
    // Row i is 2 * (H - i) - 1 pixels wide: with H = 4 the rows are 7, 5, 3 and 1 wide, so the tip
    // is a single pixel at CX.
    for (int i = 0; i < H; ++i)
        B.FillRect(CX - (H - 1 - i), CY - H / 2 + i, CX + (H - i), CY - H / 2 + i + 1, Color);
}

} // namespace

TQzOwnerDrawCombo::TQzOwnerDrawCombo(plat::IWindowHost* AHost)
    : TQzControl(AHost)
{
    FColor = QzColorWindow;
    FWidth = 145, FHeight = 22;
}

TQzOwnerDrawCombo::~TQzOwnerDrawCombo()
{
    // The popups' handlers hold this, so both windows go here, while the members those handlers
    // use still exist.
    FDestroying = true;
    FList.reset();
    FClosedList.reset();
}

// ---- Items ----

void TQzOwnerDrawCombo::AddItem(const plat::String& S) { InsertItem(Count(), S); }

void TQzOwnerDrawCombo::InsertItem(int Index, const plat::String& S)
{
    // An index out of range inserts at the nearest end. The text and its height go in at the same
    // place, with -1 for a height not measured yet.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, S);
    FItemHeights.insert(FItemHeights.begin() + Index, -1);
    // The selection follows its item: with item 2 selected, inserting at 2 makes it 3. No
    // selection (-1) stays -1, as Index is at least 0 here.
    if (FItemIndex >= Index)
        ++FItemIndex;
}

void TQzOwnerDrawCombo::DeleteItem(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    FItems.erase(FItems.begin() + Index);
    FItemHeights.erase(FItemHeights.begin() + Index);
    // Deleting the selected item leaves none selected; deleting one before it moves the index down
    // by one. Change does not run for either.
    if (FItemIndex == Index)
        FItemIndex = -1;
    else if (FItemIndex > Index)
        --FItemIndex;
    Invalidate();
}

void TQzOwnerDrawCombo::ClearItems()
{
    FItems.clear();
    FItemHeights.clear();
    FItemIndex = -1;
    Invalidate();
}

void TQzOwnerDrawCombo::SetItemIndex(int Value)
{
    // A value out of range means no selection. Change is left to the caller, so setting the index
    // from code raises no OnChange.
    if (Value < -1 || Value >= Count())
        Value = -1;
    FItemIndex = Value;
    Invalidate();
}

// Leaving Height alone keeps the default that ItemHeightOf passes in.
void TQzOwnerDrawCombo::MeasureItem(int, int&) { }

int TQzOwnerDrawCombo::ItemHeightOf(int Index)
{
    if (Index < 0 || Index >= Count())
        return 0;
    // The reference is held across MeasureItem, so an override must not insert or delete items.
    int& h = FItemHeights[size_t(Index)];
    if (h < 0) {
        int m = 16; // the platform's default item height
        MeasureItem(Index, m);
        // At least 1, because a negative height would read as not measured and be asked for again
        // on each call.
        h = std::max(m, 1);
    }
    return h;
}

void TQzOwnerDrawCombo::RemeasureItems()
{
    // Heights are measured once and kept, so this must run whenever something MeasureItem depends
    // on changes.
    std::fill(FItemHeights.begin(), FItemHeights.end(), -1);
    Invalidate();
}

void TQzOwnerDrawCombo::Change()
{
    if (OnChange)
        OnChange(this);
}

// ---- The edit part ----

int TQzOwnerDrawCombo::ButtonWidth() const { return int(std::lround(17.0 * FCurrentDPI / 96)); }

plat::TRect TQzOwnerDrawCombo::EditRect() const
{
    // At 96 DPI the default 145 by 22 control gives (3, 3, 127, 19). The lower limits of 3 make a
    // tiny control's rectangle empty instead of inverted.
    return plat::TRect(3, 3, std::max(FWidth - 1 - ButtonWidth(), 3), std::max(FHeight - 3, 3));
}

void TQzOwnerDrawCombo::Paint(TQzBitmapDX& Target)
{
    plat::TBitmap32& px = Target.Pixels();
    const int w = px.Width(), h = px.Height();
    const bool hot = FEnabled && (FMouseIn || FDropped || Focused());
    // The alpha byte is forced to full, so the face is opaque whatever alpha the colour carries.
    px.FillRect(0, 0, w, h, (FEnabled ? FColor : QzColorBtnFace) | 0xFF000000u);
    // The arrow button: a plain face that lights up under the pointer.
    const int bw = ButtonWidth();
    if (hot)
        px.FillRect(w - 1 - bw, 1, w - 1, h - 1, kButtonHot);
    DrawArrow(px, w - 1 - bw / 2 - 1, h / 2 + 1, std::max(bw / 4, 3), FEnabled ? kArrow : 0xFFA0A0A0);
    const uint32_t frame = hot ? kFrameHot : kFrame;
    px.FillRect(0, 0, w, 1, frame);
    px.FillRect(0, h - 1, w, h, frame);
    px.FillRect(0, 0, 1, h, frame);
    px.FillRect(w - 1, 0, w, h, frame);
    TQzOwnerDrawStates st { odComboBoxEdit };
    if (Focused())
        st.Include(odSelected);
    if (!FEnabled)
        st.Include(odDisabled);
    DrawItem(-1, EditRect(), st, Target);
}

void TQzOwnerDrawCombo::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y)
{
    TQzControl::MouseDown(Button, Shift, X, Y);
    if (Button != plat::mbLeft || !FEnabled)
        return;
    if (FDropped)
        CloseUp(false);
    else
        DropDown();
}

void TQzOwnerDrawCombo::KeyDown(uint16_t& Key, plat::TShiftState Shift)
{
    TQzControl::KeyDown(Key, Shift);
    if (Key == plat::vk::Escape && FDropped) {
        CloseUp(false);
        Key = 0;
    } else if (Key == plat::vk::Return && FDropped) {
        CloseUp(true);
        Key = 0;
    } else if (Key == plat::vk::F1 + 3 || (Key == plat::vk::Down && Shift.Contains(plat::ssAlt))) {
        // F4 and Alt+Down open and close, as the platform's combo does.
        FDropped ? CloseUp(false) : DropDown();
        Key = 0;
    } else if (FDropped && Count() > 0
        && (Key == plat::vk::Down || Key == plat::vk::Up || Key == plat::vk::Home || Key == plat::vk::End
            || Key == plat::vk::Prior || Key == plat::vk::Next)) {
        // In the open list the keys move the highlight; Return picks it.
        const int from = ListIndex(), page = std::max(DropDownCount, 1);
        // A step may leave the range and is clamped below: in a list of 10 with a page of 8, Next
        // from 5 gives 13, then 9, and Prior gives -3, then 0. With nothing highlighted (-1), Down
        // and Up both go to 0.
        int to = from;
        switch (Key) {
        case plat::vk::Down: to = from + 1; break;
        case plat::vk::Up: to = from < 0 ? 0 : from - 1; break;
        case plat::vk::Home: to = 0; break;
        case plat::vk::End: to = Count() - 1; break;
        case plat::vk::Prior: to = from - page; break;
        default: to = std::max(from, 0) + page; break;
        }
        // FItemIndex is untouched until the pick, so closing with Escape keeps the old selection.
        FHotIndex = std::clamp(to, 0, Count() - 1);
        Key = 0;
        if (FList)
            FList->Invalidate();
    } else if (!FDropped && (Key == plat::vk::Down || Key == plat::vk::Up) && Count() > 0) {
        const int to = std::clamp(FItemIndex + (Key == plat::vk::Down ? 1 : -1), 0, Count() - 1);
        // The key counts as used even at the end of the list, where the index stays and Change
        // does not run.
        Key = 0;
        if (to != FItemIndex) {
            SetItemIndex(to);
            Change();
        }
    }
}

// ---- The list ----

plat::TRect TQzOwnerDrawCombo::ListScreenRect()
{
    const plat::TPoint o = FWindow ? FWindow->ClientToScreen({ 0, 0 }) : plat::TPoint(FLeft, FTop);
    const int w = std::max(FWidth, FDropDownWidth);
    // The 2 is the frame's top and bottom rows: three items of 16 give 50. An empty list gets room
    // for one default row, 18 in all.
    int h = 2;
    for (int i = 0; i < std::min(Count(), std::max(DropDownCount, 1)); ++i)
        h += ItemHeightOf(i);
    if (Count() == 0)
        h += 16;
    plat::TRect r(o.X, o.Y + FHeight, o.X + w, o.Y + FHeight + h);
    // A list passing the screen's right edge ends at the combo's right edge.
    const plat::TRect screen = FHost.ScreenRect();
    if (r.Right > screen.Right) {
        // A combo at 800, 145 wide, with a list 300 wide on a screen ending at 1024: the list
        // would end at 1100, so it moves left by 155 and spans 645 to 945.
        const int dx = r.Right - (o.X + FWidth);
        r.Left -= dx, r.Right -= dx;
    }
    // Not enough room below: the list opens above the combo when there is
    // more room there, and is cut at the screen's edge either way.
    const int below = screen.Bottom - (o.Y + FHeight), above = o.Y - screen.Top;
    // With 130 wanted, 100 below and 400 above, the list opens above at full height; with only 60
    // above it stays below, cut to 100.
    if (h > below && above > below) {
        r.Top = o.Y - std::min(h, above);
        r.Bottom = o.Y;
    } else
        r.Bottom = r.Top + std::max(std::min(h, below), 1);
    return r;
}

void TQzOwnerDrawCombo::DropDown()
{
    if (FDropped || !FWindow)
        return;
    // Runs before the rectangle is computed, so items the handler adds count towards the list's
    // height.
    if (OnDropDown)
        OnDropDown(this);
    const plat::TRect r = ListScreenRect();
    FClosedList.reset();
    FList = FHost.CreatePopup(r);
    FDropped = true;
    FHotIndex = FItemIndex;
    plat::THostWindowEvents& e = FList->Events;
    // A closed list stays until the next drop-down and may still be sent
    // the rest of the click that closed it: only the open one answers.
    e.OnPaint = [this](plat::IHostWindow& W, const std::vector<plat::TRect>&) {
        if (&W == FList.get())
            PaintList();
    };
    e.OnMouseMove = [this](plat::IHostWindow& W, plat::TShiftState S, int X, int Y) {
        if (&W == FList.get() && !ListMouseMove(S, X, Y))
            ListDefaultMouseMove(X, Y);
    };
    auto button = [this](plat::IHostWindow& W, bool Down, plat::TMouseButton B, plat::TShiftState S, int X, int Y) {
        if (&W != FList.get())
            return;
        const plat::TRect c = FList->ClientRect();
        if (X < c.Left || Y < c.Top || X >= c.Right || Y >= c.Bottom) {
            // A press outside the list closes it; the press goes nowhere
            // else (the platform's list eats it too).
            if (Down)
                CloseUp(false);
            return;
        }
        if (B != plat::mbLeft)
            return;
        // The hook may destroy the control. This copy of the flag outlives it and is tested before
        // any member is used again.
        const std::shared_ptr<bool> alive = FAlive;
        if (!ListMouseButton(Down, S.Contains(plat::ssDouble), S, X, Y) && *alive)
            ListDefaultButton(Down, X, Y);
    };
    e.OnMouseDown = [button](plat::IHostWindow& W, plat::TMouseButton B, plat::TShiftState S, int X, int Y) {
        button(W, true, B, S, X, Y);
    };
    e.OnMouseUp = [button](plat::IHostWindow& W, plat::TMouseButton B, plat::TShiftState S, int X, int Y) {
        button(W, false, B, S, X, Y);
    };
    e.OnKeyDown = [this](plat::IHostWindow& W, uint16_t& K, plat::TShiftState S) {
        if (&W == FList.get())
            KeyDown(K, S);
    };
    // Comes after the handlers are set, so an override can wrap or replace them. It may also close
    // the list, hence the test of FList that follows.
    ListCreated(*FList);
    if (FList) {
        FList->SetVisible(true);
        FList->Invalidate();
        // Painted before the first pointer message reaches it, as a list
        // shows before the user can point at it.
        FList->Update();
        FList->SetPointerGrab(true);
    }
    Invalidate();
}

void TQzOwnerDrawCombo::CloseUp(bool Pick)
{
    if (!FDropped)
        return;
    // Cleared before any handler runs, so a nested CloseUp returns at once.
    FDropped = false;
    // Saved first, since the highlight is reset before the pick is applied.
    const int picked = FHotIndex;
    FHotIndex = -1;
    if (FList) {
        FList->SetPointerGrab(false);
        FList->SetVisible(false);
    }
    // The hidden window stays until the next drop-down: the handler that
    // closed it may still be running inside it.
    FClosedList = std::move(FList);
    FListBitmap.reset();
    const std::shared_ptr<bool> alive = FAlive;
    // Picking the item already selected still runs Change, unlike the arrow keys on a closed
    // combo. The index is set directly, so an override of SetItemIndex is not called. OnChange may
    // destroy the control, which is why the flag is tested afterwards.
    if (Pick && picked >= 0 && picked < Count()) {
        FItemIndex = picked;
        Change();
    }
    if (*alive) {
        if (OnCloseUp)
            OnCloseUp(this);
        Invalidate();
    }
}

int TQzOwnerDrawCombo::ItemAtListPoint(int X, int Y)
{
    if (!FList || X < 0 || X >= FList->ClientWidth() || Y < 1)
        return -1;
    // Starts below the frame's top row: with items 16 high, Y = 16 is still item 0 and Y = 17 is
    // item 1. A point below the last item gives -1.
    int y = 1;
    for (int i = 0; i < Count(); ++i) {
        const int h = ItemHeightOf(i);
        if (Y < y + h)
            return i;
        y += h;
    }
    return -1;
}

void TQzOwnerDrawCombo::ListDefaultMouseMove(int X, int Y)
{
    const int i = ItemAtListPoint(X, Y);
    // Off the items the last highlight stays, and the list is repainted only when the highlight
    // changes.
    if (i >= 0 && i != FHotIndex) {
        FHotIndex = i;
        if (FList)
            FList->Invalidate();
    }
}

void TQzOwnerDrawCombo::ListDefaultButton(bool Down, int X, int Y)
{
    const int i = ItemAtListPoint(X, Y);
    if (i >= 0)
        FHotIndex = i;
    // A press only sets the highlight; the release picks. A release over no item leaves the list
    // open.
    if (!Down && i >= 0)
        CloseUp(true);
}

bool TQzOwnerDrawCombo::ListMouseMove(plat::TShiftState, int, int) { return false; }
bool TQzOwnerDrawCombo::ListMouseButton(bool, bool, plat::TShiftState, int, int) { return false; }

void TQzOwnerDrawCombo::PaintList()
{
    if (!FList)
        return;
    plat::TBitmap32& back = FList->BackBuffer();
    if (back.Empty())
        return;
    // The bitmap is kept between paints and made again only when the window's size differs.
    if (!FListBitmap || FListBitmap->Width() != back.Width() || FListBitmap->Height() != back.Height())
        FListBitmap = std::make_unique<TQzBitmapDX>(back.Width(), back.Height(), true);
    plat::TBitmap32& px = FListBitmap->Pixels();
    const int w = px.Width(), h = px.Height();
    px.FillRect(0, 0, w, h, FColor | 0xFF000000u);
    int y = 1;
    // Stops at the bottom frame row. The last item may reach past it, so the frame is drawn after
    // the items to cover the overlap.
    for (int i = 0; i < Count() && y < h - 1; ++i) {
        const int ih = ItemHeightOf(i);
        TQzOwnerDrawStates st;
        if (i == ListIndex())
            st.Include(odSelected);
        DrawItem(i, plat::TRect(1, y, w - 1, y + ih), st, *FListBitmap);
        y += ih;
    }
    px.FillRect(0, 0, w, 1, kListFrame);
    px.FillRect(0, h - 1, w, h, kListFrame);
    px.FillRect(0, 0, 1, h, kListFrame);
    px.FillRect(w - 1, 0, w, h, kListFrame);
    back.CopyRect(px, 0, 0, w, h, 0, 0);
    FList->Present({});
}

} // namespace qz
