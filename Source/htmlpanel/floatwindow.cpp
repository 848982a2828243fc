/*
 * Places, shows, fades in and hides a popup window that holds an HTML panel. Show builds a new
 * popup and panel, and UpdateBounds measures the document, lets PlaceFloatWindow work out the
 * rectangle and applies it to both. fState tells what the ST timer is waiting for: in fwsShowing
 * its tick shows the popup and starts the fade, in fwsHiding it hides it. A slower timer watches
 * the pointer and asks for hiding once it stays away. A forced Hide clears P but keeps the popup
 * and panel objects until the next Show or the destructor.
 */
#include "htmlpanel/floatwindow.h"

#include <cmath>

#include "htmlpars/text/colors.h"

namespace qz {

namespace {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * b;
    // Adds half the divisor away from zero, as the division truncates: 7 * 120 / 96 is 8.75 and
    // gives 9.
    return int((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

constexpr const char16_t* kFloatStyle
    = u"body {font-family: 'Segoe UI'; font-size: 10pt; padding: 10px 10px; }  table {border-collapse: collapse}";

} // namespace

// Rounds up before scaling, so a fraction of a pixel is not lost: 10.2 at 120 DPI becomes 11, then
// 14.
int FloatScaled(float v, int DPI) { return MulDiv(int(std::ceil(v)), DPI, 96); }

TQzFloatPlacement PlaceFloatWindow(const TQzFloatPlacementInput& In)
{
    TQzFloatPlacement r;
    r.Animation = In.Animation;
    int x = In.UserX, y = In.UserY;
    const int mh = In.Monitor.Height();
    const int sdh = FloatScaled(In.DH, In.DPI);
    int w, h;
    if (In.AutoSize) {
        w = FloatScaled(float(In.CW), In.DPI) + 2;
        h = sdh + 2;
    } else {
        w = FloatScaled(float(std::min(In.CW, In.UserWidth)), In.DPI) + 2;
        h = (In.UserHeight > 0 ? In.UserHeight : sdh) + 2;
    }
    // Low on the monitor and reaching its bottom: open above the point.
    if (y - In.Monitor.Top > mh / 2 && y + h >= In.Monitor.Bottom) {
        // On a monitor 0..1000 at 96 DPI, y 900 with h 200 moves up by min(500, 226) to 674. A
        // downward slide turns upward to match.
        y -= std::min(mh / 2, h + FloatScaled(26, In.DPI));
        if (r.Animation == fwaSlideDown)
            r.Animation = fwaSlideUp;
    }
    // The final height follows the content, up to half the monitor less the scaled 26. With 1000
    // pixels at 96 DPI, content of 300 gives 302 and no bar; content of 600 gives 474 and a bar.
    const int fh = int(std::lround(std::min(mh * 0.5 - FloatScaled(26, In.DPI), double(sdh + 2))));
    r.VerticalBar = fh < sdh;
    if (r.VerticalBar)
        w += 20; // room for the vertical scroll bar
    if (In.FollowCursor) {
        const int cx = In.Cursor.X, cy = In.Cursor.Y;
        if (cx < x + 10)
            x = cx - 10;
        if (cx > x + w - 1)
            x = cx - w;
        if (cy < y + 10)
            y = cy - 10;
        if (cy > y + fh - 10)
            y = cy - fh + 10;
    }
    // After the cursor step, so the monitor's right edge has the last word.
    if (x + w > In.Monitor.Right)
        x = In.Monitor.Right - w;
    r.X = x, r.Y = y, r.Width = w, r.Height = fh;
    return r;
}

// Corners are tested before edges, since a corner point lies in two edge bands: in a 100 by 100
// box at the origin, (3, 5) gives 13, not 12 or 10. Points away from the border return Inherited.
int FloatHitTest(const plat::TRect& B, plat::TPoint P, int Inherited)
{
    constexpr int edge = 7;
    const bool top = P.Y >= B.Top && P.Y <= B.Top + edge, bottom = P.Y <= B.Bottom && P.Y >= B.Bottom - edge;
    const bool left = P.X >= B.Left && P.X <= B.Left + edge, right = P.X <= B.Right && P.X >= B.Right - edge;
    if (top && left)
        return 13;
    if (top && right)
        return 14;
    if (bottom && left)
        return 16;
    if (bottom && right)
        return 17;
    if (top)
        return 12;
    if (left)
        return 10;
    if (bottom)
        return 15;
    if (right)
        return 11;
    return Inherited;
}

TQzFloatWindow::TQzFloatWindow(plat::IWindowHost* AHost)
    : FHost(AHost ? *AHost : plat::WindowHost())
{
    DPI = FHost.ScreenDPI();
}

TQzFloatWindow::~TQzFloatWindow()
{
    FDestroying = true;
    *FAlive = false;
    // With FDestroying set this stops the pointer timer without touching the popup's visibility.
    // The panel then goes before F, because its window is a child of the popup.
    Hide(true);
    StopST();
    StopAni();
    FPanel.reset();
    F.reset();
}

// Restarts the wait if one is running. OnST stops the timer at once, so each start gives one tick.
void TQzFloatWindow::StartST()
{
    StopST();
    ST = FHost.SetTimer(50, [this] { OnST(); });
}

void TQzFloatWindow::StopST()
{
    if (ST)
        FHost.KillTimer(ST), ST = 0;
}

void TQzFloatWindow::StartAni()
{
    if (!Ani)
        Ani = FHost.SetTimer(10, [this] { OnAni(); });
}

void TQzFloatWindow::StopAni()
{
    if (Ani)
        FHost.KillTimer(Ani), Ani = 0;
}

void TQzFloatWindow::SetAlphaBlend(int Value)
{
    // Clamped before the narrowing cast, which would turn 300 into 44.
    if (F)
        F->SetAlpha(uint8_t(std::clamp(Value, 0, 255)));
}

plat::String TQzFloatWindow::HTML() const { return P ? P->HTML().Text() : plat::String(); }

// Does nothing after a forced Hide, which clears P.
void TQzFloatWindow::SetHTML(const plat::String& Value)
{
    if (!P)
        return;
    P->SetHTML(Value);
    UpdateBounds(fwaNone, true);
}

plat::TPoint TQzFloatWindow::ClienttoScreen(plat::TPoint Pt) const { return F ? F->ClientToScreen(Pt) : Pt; }

// Counts a 30-pixel margin around the popup as near, so a pointer just outside does not let it
// hide.
bool TQzFloatWindow::PointerNear() const
{
    if (!F)
        return false;
    const plat::TPoint c = F->ScreenToClient(FHost.CursorPos());
    const plat::TRect r = F->ClientRect();
    return c.X >= r.Left - 30 && c.X < r.Right + 30 && c.Y >= r.Top - 30 && c.Y < r.Bottom + 30;
}

void TQzFloatWindow::Show(int X, int Y, int Width, int Height, const plat::String& HTML, TQzDocument* MainDoc,
    TQzFloatWindowAnimation Animation)
{
    // A popup still waiting to appear is left as it is; one that shows or is about to hide is
    // closed and replaced.
    if (fState == fwsShowing)
        return;
    StopST();
    if (fState != fwsHidden)
        Hide(true);
    // A new popup each time: the previous one goes with its panel.
    P = nullptr;
    FPanel.reset();
    // Made at the requested size: the placement below sizes it to the
    // content before anything paints (a 2000-px start only costs a large
    // back buffer here).
    F = FHost.CreatePopup(plat::TRect(X, Y, X + std::max(Width, 1), Y + std::max(Height, 1)));
    F->SetVisible(false);
    fState = fwsShowing;
    F->SetAlpha(80);
    fAlpha = 80;
    UserX = X, UserY = Y, UserWidth = Width, UserHeight = Height;

    FPanel = std::make_unique<TQzPanel>(&FHost);
    P = FPanel.get();
    P->SetTransparent(false);
    P->AllowFocus = AllowFocus;
    P->ShowHint = true;
    P->OnUrlClick = [this](TElement* e) {
        if (OnUrlClick)
            OnUrlClick(e);
    };
    P->SetVerticalScrollBar(qsbAuto);
    P->SetHorizontalScrollBar(qsbAuto);
    if (MainDoc) {
        P->OnGetImage = MainDoc->OnGetImage;
        P->OnGetImageObject = MainDoc->OnGetImageObject;
        P->TagObject = MainDoc->TagObject;
    }
    P->WebLoading = WebLoading;
    P->BackgroundImageLoading = BackgroundImageLoading;
    if (ScriptAdapter)
        P->SetScriptAdapter(ScriptAdapter);
    P->SetStyles(kFloatStyle);
    P->SetBounds(std::max(Width, 1), std::max(Height, 1));
    P->SetParent(F.get());
    P->SetHTML(HTML);
    P->SetDPI(DPI);
    // The panel's own pointer handling stays; enter and leave are ours too.
    if (plat::IHostWindow* pw = P->Window()) {
        // The panel's handlers are wrapped, not replaced. The first move after a leave stands for
        // the enter, and FPanelMouseIn keeps later moves from repeating it.
        auto move = pw->Events.OnMouseMove;
        pw->Events.OnMouseMove = [this, move](plat::IHostWindow& W, plat::TShiftState S, int X, int Y) {
            if (!FPanelMouseIn) {
                FPanelMouseIn = true;
                PanelMouseEnter();
            }
            if (move)
                move(W, S, X, Y);
        };
        auto leave = pw->Events.OnMouseLeave;
        pw->Events.OnMouseLeave = [this, leave](plat::IHostWindow& W) {
            if (leave)
                leave(W);
            FPanelMouseIn = false;
            PanelMouseLeave();
        };
    }
    // Saved before UpdateBounds, which puts this handler back while it resizes the panel.
    if (TQzDocument* d = P->Doc())
        FPanelSizeChanged = d->OnSizeChanged;
    // The placement may turn a downward slide into an upward one, so the returned animation counts
    // from here on.
    Animation = UpdateBounds(Animation, false);
    // No compositor backdrop: the window colour, opaque.
    fAcrylic = false;
    if (TQzDocument* d = P->Doc())
        d->DefaultBackgroundColor = SystemColorToARGB(u"window");
    // Blending stays in fwsShowing until OnST shows the popup 50 ms later; the other animations
    // show it now.
    if (Animation == fwaBlend)
        StartST();
    else {
        fState = fwsVisible;
        if (Animation != fwaNone) {
            F->SetAlpha(255);
            fAlpha = 255;
        }
        ShowForm();
    }
    if (TQzDocument* d = P->Doc())
        d->OnSizeChanged = [this](plat::TObject*) { SizeChanged(); };
    if (!MouseMon)
        MouseMon = FHost.SetTimer(300, [this] { OnMouseMon(); });
}

void TQzFloatWindow::ShowForm()
{
    if (!F)
        return;
    F->SetVisible(true);
    F->Invalidate();
}

TQzFloatWindowAnimation TQzFloatWindow::UpdateBounds(TQzFloatWindowAnimation Animation, bool FollowCursor)
{
    if (!P || !P->Doc() || !F)
        return Animation;
    TQzDocument& d = *P->Doc();
    // Measuring must not report a size change: SizeChanged would call UpdateBounds again from
    // within itself.
    d.OnSizeChanged = nullptr;
    d.CalcSize(plat::TRect(0, 0, UserWidth, 1));
    d.OnSizeChanged = FPanelSizeChanged;
    TQzFloatPlacementInput in;
    in.Monitor = FHost.WorkArea(plat::TPoint(UserX, UserY));
    in.UserX = UserX, in.UserY = UserY, in.UserWidth = UserWidth, in.UserHeight = UserHeight;
    in.AutoSize = Autosize;
    in.CW = int(std::lround(d.ContentWidth + d.OuterDeltaX() + d.InnerDeltaX()));
    in.DH = d.CalcHeight();
    in.DPI = DPI;
    in.FollowCursor = FollowCursor;
    in.Cursor = FHost.CursorPos();
    in.Animation = Animation;
    const TQzFloatPlacement r = PlaceFloatWindow(in);
    // The placed position becomes the starting point of the next update.
    UserX = r.X, UserY = r.Y;
    F->SetPosition(r.X, r.Y);
    F->SetSize(r.Width, r.Height);
    P->SetBounds(r.Width, r.Height);
    // The window is made one pixel high, so the panel's first layout gave
    // it a bar; kept, the bar would take from the width measured without
    // it, and the last item of a line would wrap.
    if (!r.VerticalBar)
        P->DropVerticalBar();
    // Only after the panel has its new bounds, so the layout made by that resize does not come
    // back here.
    d.OnSizeChanged = [this](plat::TObject*) { SizeChanged(); };
    return r.Animation;
}

void TQzFloatWindow::SizeChanged()
{
    if (Autosize) {
        // An automatic size is refitted only while the pointer is near; otherwise the popup keeps
        // its bounds.
        if (PointerNear())
            UpdateBounds(fwaNone, true);
    } else if (FPanelSizeChanged)
        FPanelSizeChanged(P ? P->Doc() : nullptr);
}

void TQzFloatWindow::Hide(bool Force)
{
    if (Force) {
        if (MouseMon)
            FHost.KillTimer(MouseMon), MouseMon = 0;
        if (F && !FDestroying)
            F->SetVisible(false);
        P = nullptr;
        fState = fwsHidden;
        return;
    }
    if (PointerNear() || !AutoHide) {
        // The request is put off: with AutoHide on, PanelMouseLeave carries it out later.
        HideOnLeave = AutoHide;
        return;
    }
    if (fState == fwsVisible || fState == fwsShowing) {
        // Hiding waits for one ST tick, during which PanelMouseEnter can still call it off.
        fState = fwsHiding;
        StartST();
    }
}

void TQzFloatWindow::OnST()
{
    StopST();
    if (fState == fwsShowing && F) {
        fState = fwsVisible;
        F->SetAlpha(80);
        fAlpha = 80;
        ShowForm();
        StartAni();
    } else if (fState == fwsHiding)
        Hide(true);
}

void TQzFloatWindow::OnAni()
{
    // From 80 in steps of 15, the twelfth tick reaches 255 and ends the fade.
    fAlpha = std::min(fAlpha + 15, 255);
    if (F)
        F->SetAlpha(uint8_t(fAlpha));
    if (fAlpha >= 255)
        StopAni();
}

void TQzFloatWindow::OnMouseMon()
{
    if (!F) {
        if (MouseMon)
            FHost.KillTimer(MouseMon), MouseMon = 0;
        return;
    }
    const bool near = PointerNear();
    // Needs two ticks in a row with the pointer away, and leaves a running ST wait alone, as
    // starting it anew would delay it.
    if (!near && !fLastInWindow && !ST)
        Hide(false);
    fLastInWindow = near;
}

void TQzFloatWindow::PanelMouseEnter()
{
    // While the fade runs, OnAni owns the alpha; otherwise entering makes the popup opaque at
    // once.
    if (!Ani && F && F->Alpha() != 255)
        F->SetAlpha(255);
    if (fState == fwsHiding) {
        StopST();
        fState = fwsVisible;
    }
}

void TQzFloatWindow::PanelMouseLeave()
{
    if (HideOnLeave && ((fState == fwsVisible && !PointerNear()) || fState == fwsShowing)) {
        fState = fwsHiding;
        StartST();
    }
}

} // namespace qz
