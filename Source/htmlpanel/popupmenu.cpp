// The popup menu's HTML items and the window that shows them.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/global.h"
#include "htmlpanel/control.h"
#include "htmlpanel/panel.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

inline constexpr uint32_t QzColorMenuHighlight = 0xFF3399FF, QzColorMenuText = 0xFF000000,
                          QzColorGrayText = 0xFF6D6D6D;

// One open menu: the root's items or an item's submenu.
struct TQzMenuLevel {
    // Refers to the menu's own item list, not to a copy, so that list must stay in place and keep
    // its items while the level is open.
    std::vector<TQzPopupItem>* Items = nullptr;
    std::unique_ptr<plat::IHostWindow> Window;
    std::unique_ptr<TQzBitmapDX> Bitmap;
    // One rectangle per item in the window's client coordinates. An item without a size keeps its
    // slot, so that an index means the same here and in Items.
    std::vector<plat::TRect> Rects;
    // The item under the pointer or the keys, -1 for none. It may be a disabled one, which
    // PaintLevel then shows without a highlight.
    int Hot = -1;
    // The item whose submenu is the next level; -1 for none.
    int Open = -1;
};

// The state of one popup: the root is at the front of Levels and each further level is the submenu
// of the one before. With no levels nothing is showing, though the struct may live on with its
// closed windows.
struct TQzMenuWindow {
    plat::IWindowHost* Host = nullptr;
    std::vector<TQzMenuLevel> Levels;
    // The level the keys act on: the one the pointer last moved over, or
    // that the keys walked into. A submenu the pointer opened has them
    // only once Right enters it, so the highlight the keys move is the one
    // the pointer left.
    int KeyLevel = 0;
    // Windows of closed levels, kept until the next popup: the handler that
    // closed one may still run inside it.
    std::vector<std::unique_ptr<plat::IHostWindow>> Closed;
    int DPI = 96;
};

namespace {

constexpr int kFrame = 2;

bool IsSeparator(const TQzPopupItem& I) { return I.Caption == u"-"; }

// Sets up the document in which both MeasureItem and DrawItem lay out a caption, so that the
// measured size suits what is drawn. The image callback holds a reference to Menu and a copy of
// Resolve, which in turn refers to the item, so the document must not outlive either; both callers
// keep it local.
std::unique_ptr<TQzDocument> ItemDocument(TQzPopupMenu& Menu, int ScreenDPI,
    const std::function<TQzBytes(const plat::String&)>& Resolve)
{
    auto d = std::make_unique<TQzDocument>(ControlCanvasClass(), false);
    // 11 at 96 DPI; at 144 it is 16.5, rounded to 17.
    d->DefaultFontSize = float(std::lround(ScreenDPI * 11.0 / 96));
    d->DefaultFontName = u"Tahoma";
    d->OnGetImage = [&Menu, Resolve](TQzDocument* s, const plat::String& u, TElement* e) {
        return Menu.OnGetImage ? Menu.OnGetImage(s, u, e) : Resolve(u);
    };
    d->ParseStyles(u"body {white-space: nowrap; margin: 2px 2px}");
    return d;
}

} // namespace

// Both are defined below TQzMenuWindow, because destroying FMenu needs the complete type.
TQzPopupMenu::TQzPopupMenu() = default;
TQzPopupMenu::~TQzPopupMenu() = default;

TQzBytes TQzPopupMenu::ResolveImage(TQzPopupItem& Item, const plat::String& Url)
{
    TQzImageResolverContext c;
    c.Glyph = [&Item] { return Item.Bitmap; };
    // Images may be unset, and calling an empty std::function would throw.
    c.ImageList = [this](int I) { return Images ? Images(I) : TQzBytes(); };
    c.ProgramFolder = ProgramFolder();
    c.ReadFile = [](const plat::String& F) { return TQzDocument::ImageFiletoBytes(F); };
    return ResolveControlImage(irPopupMenu, Url, c);
}

plat::TPoint TQzPopupMenu::MeasureItem(TQzPopupItem& Item, int ScreenDPI)
{
    // An empty caption hides the item: its row gets no height, so LevelAt cannot hit it.
    if (Item.Caption.empty())
        return {};
    // A separator asks for height only and takes its width from the other items: 7 at 96 DPI, 10.5
    // rounded to 11 at 144.
    if (IsSeparator(Item))
        return plat::TPoint(0, int(std::lround(7.0 * ScreenDPI / 96)));
    try {
        auto d = ItemDocument(*this, ScreenDPI, [this, &Item](const plat::String& u) { return ResolveImage(Item, u); });
        d->Parse(Item.Caption);
        d->CalcSize(plat::TRect(0, 0, DefaultWidth, 0));
        // A caption that does not wrap may be wider than the layout width.
        const float w = std::max(d->CalcWidth(), float(d->ContentWidth));
        return plat::TPoint(int(std::lround(w)), int(std::lround(d->CalcHeight())));
    } catch (...) {
        // An item that cannot be laid out takes no room, and the rest of the menu still opens.
        return {};
    }
}

void TQzPopupMenu::DrawItem(TQzPopupItem& Item, TQzBitmapDX& Target, const plat::TRect& R, bool Selected, int ScreenDPI)
{
    if (Item.Caption.empty())
        return;
    plat::TBitmap32& px = Target.Pixels();
    if (IsSeparator(Item)) {
        px.FillRect(R.Left, R.Top, R.Right, R.Bottom, QzColorWindow);
        const int y = (R.Top + R.Bottom) / 2;
        px.FillRect(R.Left + 2, y, R.Right - 2, y + 1, 0xFFD7D7D7);
        return;
    }
    // A failure here ends this item only; PaintLevel goes on with the next.
    try {
        auto d = ItemDocument(*this, ScreenDPI, [this, &Item](const plat::String& u) { return ResolveImage(Item, u); });
        // Disabled is tested first, so such an item gets the same colors whatever Themed and
        // Selected say.
        if (!Item.Enabled) {
            d->DefaultBackgroundColor = QzColorWindow;
            d->DefaultTextColor = QzColorGrayText;
            d->DefaultColorOnly = true;
        } else if (Themed) {
            d->DefaultTextColor = QzColorMenuText;
            d->DefaultColorOnly = Selected;
            d->DefaultBackgroundColor = Selected ? 0xFFCCE8FF : QzColorWindow;
        } else if (Selected) {
            d->DefaultBackgroundColor = QzColorMenuHighlight;
            d->DefaultTextColor = QzColorHighlightText;
            d->DefaultColorOnly = true;
        } else {
            d->DefaultBackgroundColor = QzColorWindow;
            d->DefaultTextColor = QzColorMenuText;
        }
        d->Parse(Item.Caption);
        // Laid out at the width of the row, which OpenLevel made equal for the whole menu, not at
        // the item's own measured width.
        d->CalcSize(plat::TRect(0, 0, R.Width(), 0));
        DrawControlDocument(*d, Target, R, R);
    } catch (...) {
    }
}

bool TQzPopupMenu::Showing() const { return FMenu && !FMenu->Levels.empty(); }
int TQzPopupMenu::Levels() const { return FMenu ? int(FMenu->Levels.size()) : 0; }

// Level 0 is the root. A level that is not open gives null here, -1 from HotIndex and an empty
// rectangle from ItemRect.
plat::IHostWindow* TQzPopupMenu::MenuWindow(int Level) const
{
    return Level >= 0 && Level < Levels() ? FMenu->Levels[size_t(Level)].Window.get() : nullptr;
}

int TQzPopupMenu::HotIndex(int Level) const
{
    return Level >= 0 && Level < Levels() ? FMenu->Levels[size_t(Level)].Hot : -1;
}

plat::TRect TQzPopupMenu::ItemRect(int Index, int Level) const
{
    if (Level < 0 || Level >= Levels())
        return {};
    const std::vector<plat::TRect>& r = FMenu->Levels[size_t(Level)].Rects;
    return Index >= 0 && Index < int(r.size()) ? r[size_t(Index)] : plat::TRect();
}

namespace {

bool Selectable(const TQzPopupItem& I) { return !I.Caption.empty() && !IsSeparator(I); }
bool Runnable(const TQzPopupItem& I) { return Selectable(I) && I.Enabled; }
bool HasSubmenu(const TQzPopupItem& I) { return Runnable(I) && !I.Items.empty(); }

// The room of the arrow that marks an item with a submenu.
int ArrowRoom(int DPI) { return int(std::lround(14.0 * DPI / 96)); }

// Builds a right-pointing triangle from one-pixel columns, centered in the row's height. At 96 DPI
// h is 4 and the columns are 8, 6, 4 and 2 pixels high.
void DrawArrow(plat::TBitmap32& Px, const plat::TRect& R, int DPI, uint32_t Color)
{
    const int h = std::max(2, int(std::lround(4.0 * DPI / 96)));
    const int x = R.Right - ArrowRoom(DPI) / 2 - h / 2, y = (R.Top + R.Bottom) / 2;
    for (int i = 0; i < h; ++i)
        Px.FillRect(x + i, y - (h - i), x + i + 1, y + (h - i), Color);
}

} // namespace

// Closes from the innermost level outwards until Level is the last one: with three levels open, 0
// closes levels 2 and 1. Each window is hidden and moved to Closed before pop_back, which would
// otherwise destroy it. Even when nothing needs closing, Level ends up with no open item and with
// the pointer grab.
void TQzPopupMenu::CloseLevelsAbove(int Level)
{
    if (!FMenu)
        return;
    TQzMenuWindow& m = *FMenu;
    while (int(m.Levels.size()) > Level + 1) {
        TQzMenuLevel& l = m.Levels.back();
        l.Window->SetPointerGrab(false);
        l.Window->SetVisible(false);
        m.Closed.push_back(std::move(l.Window));
        m.Levels.pop_back();
    }
    if (Level >= 0 && Level < int(m.Levels.size())) {
        TQzMenuLevel& l = m.Levels[size_t(Level)];
        if (l.Open >= 0) {
            l.Open = -1;
            l.Window->Invalidate();
        }
        // The grab comes back to the innermost menu.
        if (!l.Window->PointerGrabbed())
            l.Window->SetPointerGrab(true);
    }
}

void TQzPopupMenu::CloseMenu()
{
    if (!FMenu || FMenu->Levels.empty())
        return;
    // This hands the grab to the root, so the root must release it afterwards.
    CloseLevelsAbove(0);
    TQzMenuLevel& root = FMenu->Levels.front();
    root.Window->SetPointerGrab(false);
    root.Window->SetVisible(false);
    FMenu->Closed.push_back(std::move(root.Window));
    FMenu->Levels.clear();
}

// Measures the items, stacks their rows, places the window and shows it as the new innermost
// level. Beside is the popup point for the root, or for a submenu the span of its parent menu at
// the item's height.
void TQzPopupMenu::OpenLevel(std::vector<TQzPopupItem>& LevelItems, const plat::TRect& Beside)
{
    TQzMenuWindow& m = *FMenu;
    TQzMenuLevel l;
    l.Items = &LevelItems;
    int w = 0, y = kFrame;
    bool arrows = false;
    for (TQzPopupItem& it : LevelItems) {
        const plat::TPoint s = MeasureItem(it, m.DPI);
        // The right edge waits until the widest item is known. Rows start below the frame: heights
        // 20 and 7 give tops 2 and 22, y ends at 29 and the window is 31 high.
        l.Rects.emplace_back(kFrame, y, kFrame, y + s.Y);
        w = std::max(w, s.X);
        y += s.Y;
        arrows = arrows || HasSubmenu(it);
    }
    if (arrows)
        w += ArrowRoom(m.DPI);
    for (plat::TRect& r : l.Rects)
        r.Right = kFrame + w;
    const int W = w + 2 * kFrame, H = y + kFrame;
    // Kept on the monitor: the root opens at its point, moved left and up
    // when it would pass an edge; a submenu opens right of its item, or
    // left of its menu when there is no room on the right.
    const plat::TRect wa = m.Host->WorkArea(plat::TPoint(Beside.Left, Beside.Top));
    int x = Beside.Left, top = Beside.Top;
    // With a work area ending at 1920, a root 100 wide asked for at 1850 would reach 1950, so it
    // opens at 1750. At the bottom the root flips above its point, while a submenu only slides up
    // until it fits.
    if (m.Levels.empty()) {
        if (x + W > wa.Right)
            x = std::max(wa.Left, x - W);
        if (top + H > wa.Bottom)
            top = std::max(wa.Top, top - H);
    } else {
        x = Beside.Right;
        if (x + W > wa.Right)
            x = std::max(wa.Left, Beside.Left - W);
        if (top + H > wa.Bottom)
            top = std::max(wa.Top, wa.Bottom - H);
    }
    l.Window = m.Host->CreatePopup(plat::TRect(x, top, x + W, top + H));
    plat::THostWindowEvents& e = l.Window->Events;
    e.OnPaint = [this](plat::IHostWindow& Win, const std::vector<plat::TRect>&) { PaintLevel(Win); };
    e.OnMouseMove = [this](plat::IHostWindow& Win, plat::TShiftState, int PX, int PY) { PointerMove(Win, PX, PY); };
    e.OnMouseDown = [this](plat::IHostWindow& Win, plat::TMouseButton, plat::TShiftState, int PX, int PY) {
        PointerDown(Win, PX, PY);
    };
    e.OnMouseUp = [this](plat::IHostWindow& Win, plat::TMouseButton, plat::TShiftState, int PX, int PY) {
        PointerUp(Win, PX, PY);
    };
    e.OnKeyDown = [this](plat::IHostWindow& Win, uint16_t& K, plat::TShiftState) { Key(Win, K); };
    // Taken before the move below empties l; the window itself stays where it is on the heap.
    plat::IHostWindow* win = l.Window.get();
    if (!m.Levels.empty())
        m.Levels.back().Window->SetPointerGrab(false);
    // The level must be in Levels before its window is shown and updated, since PaintLevel answers
    // only for windows it finds there.
    m.Levels.push_back(std::move(l));
    win->SetVisible(true);
    win->Invalidate();
    win->Update();
    win->SetPointerGrab(true);
}

// Level must be open and Index valid. CloseLevelsAbove removes later elements only, so l survives
// it, but OpenLevel may reallocate Levels, so l must not be used after that call.
void TQzPopupMenu::OpenSubmenu(int Level, int Index)
{
    TQzMenuLevel& l = FMenu->Levels[size_t(Level)];
    if (l.Open == Index)
        return;
    CloseLevelsAbove(Level);
    TQzPopupItem& it = (*l.Items)[size_t(Index)];
    if (!HasSubmenu(it))
        return;
    FMenu->Levels[size_t(Level)].Open = Index;
    // Beside the item, on screen: its top, and the menu's outer edges.
    plat::IHostWindow& w = *l.Window;
    const plat::TRect r = l.Rects[size_t(Index)];
    const plat::TRect b = w.BoundsRect();
    // Raised by the frame, so that the submenu's first row lines up with the item it belongs to.
    const plat::TPoint top = w.ClientToScreen(plat::TPoint(0, r.Top - kFrame));
    w.Invalidate();
    OpenLevel(it.Items, plat::TRect(b.Left, top.Y, b.Right, top.Y + r.Height()));
}

void TQzPopupMenu::Popup(int X, int Y, plat::IWindowHost* AHost)
{
    // Set before OnPopup, so that the handler can read the point. The handler runs before any item
    // is measured, so the items it fills in or changes are the ones shown.
    PopupPoint = plat::TPoint(X, Y);
    if (OnPopup)
        OnPopup(*this);
    CloseMenu();
    if (!FMenu)
        FMenu = std::make_unique<TQzMenuWindow>();
    TQzMenuWindow& m = *FMenu;
    // Follows CloseMenu, so the windows of the menu just closed are released too.
    m.Closed.clear();
    m.KeyLevel = 0;
    m.Host = AHost ? AHost : &plat::WindowHost();
    m.DPI = m.Host->ScreenDPI();
    OpenLevel(Items, plat::TRect(X, Y, X, Y));
}

void TQzPopupMenu::PaintLevel(plat::IHostWindow& Win)
{
    // A closed menu's window may still be asked to paint: only open ones
    // answer.
    auto it = std::find_if(FMenu->Levels.begin(), FMenu->Levels.end(),
        [&Win](const TQzMenuLevel& L) { return L.Window.get() == &Win; });
    if (it == FMenu->Levels.end())
        return;
    TQzMenuLevel& l = *it;
    plat::TBitmap32& back = Win.BackBuffer();
    if (back.Empty())
        return;
    if (!l.Bitmap || l.Bitmap->Width() != back.Width() || l.Bitmap->Height() != back.Height())
        l.Bitmap = std::make_unique<TQzBitmapDX>(back.Width(), back.Height(), true);
    plat::TBitmap32& px = l.Bitmap->Pixels();
    px.Fill(QzColorWindow);
    const int dpi = FMenu->DPI;
    for (size_t i = 0; i < l.Items->size() && i < l.Rects.size(); ++i) {
        TQzPopupItem& item = (*l.Items)[i];
        // The item whose submenu is open stays highlighted while the pointer is inside that
        // submenu.
        const bool selected = (int(i) == l.Hot || int(i) == l.Open) && Runnable(item);
        DrawItem(item, *l.Bitmap, l.Rects[i], selected, dpi);
        if (HasSubmenu(item))
            DrawArrow(px, l.Rects[i], dpi, selected && !Themed ? QzColorHighlightText : QzColorMenuText);
    }
    // The border is drawn over the items' background, one pixel wide within the frame that the
    // rows leave free.
    const int pw = px.Width(), ph = px.Height();
    px.FillRect(0, 0, pw, 1, 0xFFCCCCCC);
    px.FillRect(0, ph - 1, pw, ph, 0xFFCCCCCC);
    px.FillRect(0, 0, 1, ph, 0xFFCCCCCC);
    px.FillRect(pw - 1, 0, pw, ph, 0xFFCCCCCC);
    back.CopyRect(px, 0, 0, pw, ph, 0, 0);
    Win.Present({});
}

// Searches from the innermost level, so that a submenu wins where it overlaps its parent. A level
// with Index -1 means the point is on a menu but on no item; -1 as the result means it is outside
// them all.
int TQzPopupMenu::LevelAt(plat::TPoint Screen, int& Index) const
{
    Index = -1;
    for (int l = Levels() - 1; l >= 0; --l) {
        const TQzMenuLevel& lv = FMenu->Levels[size_t(l)];
        const plat::TPoint p = lv.Window->ScreenToClient(Screen);
        const plat::TRect c = lv.Window->ClientRect();
        if (p.X < c.Left || p.Y < c.Top || p.X >= c.Right || p.Y >= c.Bottom)
            continue;
        for (size_t i = 0; i < lv.Rects.size(); ++i) {
            const plat::TRect& r = lv.Rects[i];
            if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom && !r.IsEmpty())
                Index = int(i);
        }
        return l;
    }
    return -1;
}

namespace {

// Guards the input handlers against events from a window whose level has closed. It also accepts a
// null M, from before the first popup.
bool OpenWindow(const TQzMenuWindow* M, const plat::IHostWindow& Win)
{
    return M
        && std::any_of(M->Levels.begin(), M->Levels.end(),
            [&Win](const TQzMenuLevel& L) { return L.Window.get() == &Win; });
}

} // namespace

void TQzPopupMenu::PointerMove(plat::IHostWindow& Win, int X, int Y)
{
    if (!OpenWindow(FMenu.get(), Win))
        return;
    // Submenus closed while the pointer wandered go now; none of them is
    // inside a handler.
    std::erase_if(FMenu->Closed, [&Win](const std::unique_ptr<plat::IHostWindow>& W) { return W.get() != &Win; });
    int i = -1;
    // The event may come from the window holding the grab while the pointer is over another level,
    // so the point goes through screen coordinates.
    const int level = LevelAt(Win.ClientToScreen(plat::TPoint(X, Y)), i);
    if (level < 0)
        return;
    TQzMenuLevel& l = FMenu->Levels[size_t(level)];
    // Set before the test for an unchanged item, so that moving back onto the highlighted item of
    // a parent menu returns the keys to it.
    if (i >= 0)
        FMenu->KeyLevel = level;
    if (i == l.Hot)
        return;
    l.Hot = i;
    l.Window->Invalidate();
    // On the frame the highlight goes but an open submenu stays, so the pointer can cross the edge
    // into it.
    if (i < 0)
        return;
    // Resting on an item opens its submenu and closes any other.
    if (HasSubmenu((*l.Items)[size_t(i)]))
        OpenSubmenu(level, i);
    else
        CloseLevelsAbove(level);
}

void TQzPopupMenu::PointerDown(plat::IHostWindow& Win, int X, int Y)
{
    if (!OpenWindow(FMenu.get(), Win))
        return;
    int i = -1;
    // A press outside every level dismisses the menu. A press on an item does nothing yet, as
    // items are chosen on release.
    if (LevelAt(Win.ClientToScreen(plat::TPoint(X, Y)), i) < 0)
        CloseMenu();
}

void TQzPopupMenu::PointerUp(plat::IHostWindow& Win, int X, int Y)
{
    if (!OpenWindow(FMenu.get(), Win))
        return;
    int i = -1;
    const int level = LevelAt(Win.ClientToScreen(plat::TPoint(X, Y)), i);
    if (level >= 0 && i >= 0)
        Choose(level, i);
}

// Shared by the pointer and Return. Separators, disabled items and those without a caption are
// ignored, and an item with a submenu opens it instead of firing OnClick.
void TQzPopupMenu::Choose(int Level, int Index)
{
    TQzMenuLevel& l = FMenu->Levels[size_t(Level)];
    TQzPopupItem& it = (*l.Items)[size_t(Index)];
    if (!Runnable(it))
        return;
    if (!it.Items.empty()) {
        OpenSubmenu(Level, Index);
        return;
    }
    // Closed before the handler runs, so that Showing is already false inside it. The item belongs
    // to the menu's list, not to the level, so the reference outlives the levels.
    CloseMenu();
    if (it.OnClick)
        it.OnClick(it);
}

void TQzPopupMenu::Key(plat::IHostWindow& Win, uint16_t& K)
{
    if (!OpenWindow(FMenu.get(), Win))
        return;
    // Keys go to the menu that has them, whichever window has the keyboard.
    const int level = std::clamp(FMenu->KeyLevel, 0, Levels() - 1);
    FMenu->KeyLevel = level;
    TQzMenuLevel& l = FMenu->Levels[size_t(level)];
    const int n = int(l.Items->size());
    switch (K) {
    case plat::vk::Escape:
    case plat::vk::Left:
        // Both keys step back one level from a submenu. On the root only Escape closes; Left does
        // nothing there but is still consumed.
        if (level > 0) {
            CloseLevelsAbove(level - 1);
            FMenu->KeyLevel = level - 1;
        } else if (K == plat::vk::Escape)
            CloseMenu();
        break;
    case plat::vk::Up:
    case plat::vk::Down: {
        // Up adds n - 1 instead of subtracting 1, so the remainder never goes negative: with 5
        // items, from 0 it gives 4.
        const int step = K == plat::vk::Down ? 1 : n - 1;
        // With no highlight the start lies one step before the wanted end, so Down lands on the
        // first item and Up on the last.
        int i = l.Hot < 0 ? (K == plat::vk::Down ? n - 1 : 0) : l.Hot;
        for (int tries = 0; tries < n; ++tries) {
            i = (i + step) % n;
            if (Selectable((*l.Items)[size_t(i)]))
                break;
        }
        // Tested again because the loop may have gone full circle without a hit, and an empty menu
        // has no item to index. Disabled items count as stops, though Return does nothing on them.
        if (n > 0 && Selectable((*l.Items)[size_t(i)])) {
            // The submenu the pointer opened on the item left goes with it.
            CloseLevelsAbove(level);
            l.Hot = i;
            l.Window->Invalidate();
        }
        break;
    }
    case plat::vk::Right:
        // HasSubmenu ensures that level + 1 exists after OpenSubmenu, whether it was opened now or
        // was already open. From there l may dangle, so the submenu is fetched afresh from Levels.
        if (l.Hot >= 0 && HasSubmenu((*l.Items)[size_t(l.Hot)])) {
            OpenSubmenu(level, l.Hot);
            FMenu->KeyLevel = level + 1;
            // The submenu opens on its first item.
            TQzMenuLevel& sub = FMenu->Levels[size_t(level + 1)];
            for (size_t i = 0; i < sub.Items->size(); ++i)
                if (Selectable((*sub.Items)[i])) {
                    sub.Hot = int(i);
                    sub.Window->Invalidate();
                    break;
                }
        }
        break;
    case plat::vk::Return:
        if (l.Hot >= 0)
            Choose(level, l.Hot);
        break;
    default:
        return;
    }
    // Zero marks the key as consumed. Keys the menu does not know return above with K unchanged.
    K = 0;
}

} // namespace qz
