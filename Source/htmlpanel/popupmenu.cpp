// The popup menu's HTML items and the window that shows them.

#include <cmath>

#include "htmldraw/document/global.h"
#include "htmlpanel/control.h"
#include "htmlpanel/panel.h"
#include "qzcanvasdx/bitmapdx.h"

namespace qz {

inline constexpr uint32_t QzColorMenuHighlight = 0xFF3399FF, QzColorMenuText = 0xFF000000;

struct TQzMenuWindow {
    plat::IWindowHost* Host = nullptr;
    std::unique_ptr<plat::IHostWindow> Window, Closed;
    std::unique_ptr<TQzBitmapDX> Bitmap;
    std::vector<plat::TRect> Rects;
    int Hot = -1;
    int DPI = 96;
};

namespace {

constexpr int kFrame = 2;

bool IsSeparator(const TQzPopupItem& I) { return I.Caption == u"-"; }

std::unique_ptr<TQzDocument> ItemDocument(TQzPopupMenu& Menu, int ScreenDPI,
    const std::function<TQzBytes(const plat::String&)>& Resolve)
{
    auto d = std::make_unique<TQzDocument>(ControlCanvasClass(), false);
    d->DefaultFontSize = float(std::lround(ScreenDPI * 11.0 / 96));
    d->DefaultFontName = u"Tahoma";
    d->OnGetImage = [&Menu, Resolve](TQzDocument* s, const plat::String& u, TElement* e) {
        return Menu.OnGetImage ? Menu.OnGetImage(s, u, e) : Resolve(u);
    };
    d->ParseStyles(u"body {white-space: nowrap; margin: 2px 2px}");
    return d;
}

} // namespace

TQzPopupMenu::TQzPopupMenu() = default;
TQzPopupMenu::~TQzPopupMenu() = default;

TQzBytes TQzPopupMenu::ResolveImage(TQzPopupItem& Item, const plat::String& Url)
{
    TQzImageResolverContext c;
    c.Glyph = [&Item] { return Item.Bitmap; };
    c.ImageList = [this](int I) { return Images ? Images(I) : TQzBytes(); };
    c.ProgramFolder = ProgramFolder();
    c.ReadFile = [](const plat::String& F) { return TQzDocument::ImageFiletoBytes(F); };
    return ResolveControlImage(irPopupMenu, Url, c);
}

plat::TPoint TQzPopupMenu::MeasureItem(TQzPopupItem& Item, int ScreenDPI)
{
    if (Item.Caption.empty())
        return {};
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
    try {
        auto d = ItemDocument(*this, ScreenDPI, [this, &Item](const plat::String& u) { return ResolveImage(Item, u); });
        if (Themed) {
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
        d->CalcSize(plat::TRect(0, 0, R.Width(), 0));
        DrawControlDocument(*d, Target, R, R);
    } catch (...) {
    }
}

bool TQzPopupMenu::Showing() const { return FMenu && FMenu->Window; }
plat::IHostWindow* TQzPopupMenu::MenuWindow() const { return FMenu ? FMenu->Window.get() : nullptr; }
int TQzPopupMenu::HotIndex() const { return FMenu ? FMenu->Hot : -1; }

plat::TRect TQzPopupMenu::ItemRect(int Index) const
{
    if (!FMenu || Index < 0 || Index >= int(FMenu->Rects.size()))
        return {};
    return FMenu->Rects[size_t(Index)];
}

void TQzPopupMenu::CloseMenu()
{
    if (!FMenu || !FMenu->Window)
        return;
    FMenu->Window->SetPointerGrab(false);
    FMenu->Window->SetVisible(false);
    // Kept hidden until the next popup: the handler that closed it may
    // still run inside it.
    FMenu->Closed = std::move(FMenu->Window);
    FMenu->Hot = -1;
}

void TQzPopupMenu::Popup(int X, int Y, plat::IWindowHost* AHost)
{
    PopupPoint = plat::TPoint(X, Y);
    if (OnPopup)
        OnPopup(*this);
    CloseMenu();
    if (!FMenu)
        FMenu = std::make_unique<TQzMenuWindow>();
    TQzMenuWindow& m = *FMenu;
    m.Closed.reset();
    m.Host = AHost ? AHost : &plat::WindowHost();
    m.DPI = m.Host->ScreenDPI();
    m.Rects.clear();
    int w = 0, y = kFrame;
    for (TQzPopupItem& it : Items) {
        const plat::TPoint s = MeasureItem(it, m.DPI);
        m.Rects.emplace_back(kFrame, y, kFrame, y + s.Y);
        w = std::max(w, s.X);
        y += s.Y;
    }
    for (plat::TRect& r : m.Rects)
        r.Right = kFrame + w;
    const int W = w + 2 * kFrame, H = y + kFrame;
    // Kept on the monitor: moved left and up when it would pass an edge.
    const plat::TRect wa = m.Host->WorkArea(PopupPoint);
    int x = X, top = Y;
    if (x + W > wa.Right)
        x = std::max(wa.Left, x - W);
    if (top + H > wa.Bottom)
        top = std::max(wa.Top, top - H);
    m.Window = m.Host->CreatePopup(plat::TRect(x, top, x + W, top + H));
    plat::THostWindowEvents& e = m.Window->Events;
    // A closed menu window stays until the next popup and may still be sent
    // the rest of the click that closed it: only the open one answers.
    e.OnPaint = [this](plat::IHostWindow& Win, const std::vector<plat::TRect>&) {
        TQzMenuWindow& mm = *FMenu;
        if (&Win != mm.Window.get())
            return;
        plat::TBitmap32& back = Win.BackBuffer();
        if (back.Empty())
            return;
        if (!mm.Bitmap || mm.Bitmap->Width() != back.Width() || mm.Bitmap->Height() != back.Height())
            mm.Bitmap = std::make_unique<TQzBitmapDX>(back.Width(), back.Height(), true);
        plat::TBitmap32& px = mm.Bitmap->Pixels();
        px.Fill(QzColorWindow);
        for (size_t i = 0; i < Items.size() && i < mm.Rects.size(); ++i)
            DrawItem(Items[i], *mm.Bitmap, mm.Rects[i], int(i) == mm.Hot && !IsSeparator(Items[i]), mm.DPI);
        const int pw = px.Width(), ph = px.Height();
        px.FillRect(0, 0, pw, 1, 0xFFCCCCCC);
        px.FillRect(0, ph - 1, pw, ph, 0xFFCCCCCC);
        px.FillRect(0, 0, 1, ph, 0xFFCCCCCC);
        px.FillRect(pw - 1, 0, pw, ph, 0xFFCCCCCC);
        back.CopyRect(px, 0, 0, pw, ph, 0, 0);
        Win.Present({});
    };
    auto itemAt = [this](int PX, int PY) {
        for (size_t i = 0; i < FMenu->Rects.size(); ++i) {
            const plat::TRect& r = FMenu->Rects[i];
            if (PX >= r.Left && PX < r.Right && PY >= r.Top && PY < r.Bottom && !r.IsEmpty())
                return int(i);
        }
        return -1;
    };
    e.OnMouseMove = [this, itemAt](plat::IHostWindow& Win, plat::TShiftState, int PX, int PY) {
        if (&Win != FMenu->Window.get())
            return;
        const int i = itemAt(PX, PY);
        if (i != FMenu->Hot) {
            FMenu->Hot = i;
            Win.Invalidate();
        }
    };
    e.OnMouseDown = [this](plat::IHostWindow& Win, plat::TMouseButton, plat::TShiftState, int PX, int PY) {
        if (&Win != FMenu->Window.get())
            return;
        const plat::TRect c = Win.ClientRect();
        if (PX < c.Left || PY < c.Top || PX >= c.Right || PY >= c.Bottom)
            CloseMenu();
    };
    e.OnMouseUp = [this, itemAt](plat::IHostWindow& Win, plat::TMouseButton, plat::TShiftState, int PX, int PY) {
        if (&Win != FMenu->Window.get())
            return;
        const int i = itemAt(PX, PY);
        if (i < 0 || IsSeparator(Items[size_t(i)]))
            return;
        CloseMenu();
        TQzPopupItem& it = Items[size_t(i)];
        if (it.OnClick)
            it.OnClick(it);
    };
    e.OnKeyDown = [this](plat::IHostWindow& Win, uint16_t& K, plat::TShiftState) {
        if (&Win == FMenu->Window.get() && K == plat::vk::Escape) {
            CloseMenu();
            K = 0;
        }
    };
    m.Window->SetVisible(true);
    m.Window->Invalidate();
    m.Window->Update();
    m.Window->SetPointerGrab(true);
}

} // namespace qz
