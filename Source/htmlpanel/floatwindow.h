#pragma once
// A floating HTML window: a borderless popup of the window host that takes
// no focus and shows one panel with a fragment of HTML at a screen point.
// It places itself within the monitor's work area (opening upwards in the
// lower half, capped at half the monitor's height with room for a scroll
// bar, kept inside the right edge), fades in by its opacity, and hides
// itself when the pointer stays away.
//
// The desktop compositor's acrylic backdrop and the slide animations have
// no equivalent here: the backdrop is always the opaque window colour and a
// slide shows the window at once.

#include <algorithm>
#include <memory>

#include "htmlpanel/panel.h"

namespace qz {

enum TQzFloatWindowAnimation : uint8_t { fwaNone, fwaBlend, fwaSlideUp, fwaSlideDown };
enum TFloatWindowState : uint8_t { fwsHidden, fwsShowing, fwsVisible, fwsHiding };

// MulDiv(Ceil(v), DPI, 96).
int FloatScaled(float v, int DPI);

// Where the window goes: the requested point and size, the document's
// measures (CW: content width with the deltas; DH: document height) and the
// monitor's work area in, the window's place out.
struct TQzFloatPlacementInput {
    plat::TRect Monitor;
    int UserX = 0, UserY = 0, UserWidth = 0, UserHeight = 0;
    bool AutoSize = true;
    int CW = 0;
    float DH = 0;
    int DPI = 96;
    bool FollowCursor = false;
    plat::TPoint Cursor {};
    TQzFloatWindowAnimation Animation = fwaNone;
};
struct TQzFloatPlacement {
    int X = 0, Y = 0, Width = 0, Height = 0;
    TQzFloatWindowAnimation Animation = fwaNone;
    // The content is taller than the window: the panel shows its bar.
    bool VerticalBar = false;
    bool operator==(const TQzFloatPlacement&) const = default;
};
TQzFloatPlacement PlaceFloatWindow(const TQzFloatPlacementInput& In);

// The hit-test answer for a screen point on a window of Bounds: the
// platform's corner and edge codes within 7 px of a side (13 top-left, 14
// top-right, 16 bottom-left, 17 bottom-right, 12 top, 10 left, 15 bottom,
// 11 right), else Inherited.
int FloatHitTest(const plat::TRect& Bounds, plat::TPoint P, int Inherited = 1);

class TQzFloatWindow {
public:
    explicit TQzFloatWindow(plat::IWindowHost* AHost = nullptr);
    ~TQzFloatWindow();
    TQzFloatWindow(const TQzFloatWindow&) = delete;
    TQzFloatWindow& operator=(const TQzFloatWindow&) = delete;

    void Show(int X, int Y, int Width, int Height, const plat::String& HTML, TQzDocument* MainDoc,
        TQzFloatWindowAnimation Animation);
    void Hide(bool Force);
    plat::TPoint ClienttoScreen(plat::TPoint P) const;

    bool Showing() const { return fState == fwsShowing || fState == fwsVisible; }
    TFloatWindowState State() const { return fState; }
    plat::String HTML() const;
    void SetHTML(const plat::String& Value);
    TQzPanel* Panel() const { return P; }
    // The popup window (nil before the first show).
    plat::IHostWindow* Form() const { return F.get(); }
    int AlphaBlend() const { return F ? F->Alpha() : 255; }
    void SetAlphaBlend(int Value);
    bool Acrylic() const { return fAcrylic; }
    // Whether the pointer lies within 30 px of the window.
    bool PointerNear() const;
    // The running timers, for callers that wait on them.
    bool DelayRunning() const { return ST != 0; }
    bool FadeRunning() const { return Ani != 0; }
    bool MonitorRunning() const { return MouseMon != 0; }

    TElementNotifyEvent OnUrlClick;
    bool WebLoading = false;
    bool Autosize = true;
    bool BackgroundImageLoading = true;
    bool AllowFocus = true;
    bool HideOnLeave = false;
    bool Shadow = false;
    bool AutoHide = true;
    int DPI = 96;
    // Given to the panel of each show before its HTML is read (not owned):
    // a window whose content is the program's own markup can run it
    // without scripts this way. Nil: the documents make their own.
    TQzScriptAdapter* ScriptAdapter = nullptr;

    // What the panel's pointer events do (public for hosts that route
    // pointer events themselves).
    void PanelMouseEnter();
    void PanelMouseLeave();

private:
    plat::IWindowHost& FHost;
    std::unique_ptr<plat::IHostWindow> F;
    std::unique_ptr<TQzPanel> FPanel;
    TQzPanel* P = nullptr;
    uintptr_t ST = 0, Ani = 0, MouseMon = 0;
    TFloatWindowState fState = fwsHidden;
    int UserX = 0, UserY = 0, UserWidth = 0, UserHeight = 0;
    int fAlpha = 0;
    bool fLastInWindow = false, fAcrylic = false, FDestroying = false, FPanelMouseIn = false;
    TNotifyEvent FPanelSizeChanged;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    TQzFloatWindowAnimation UpdateBounds(TQzFloatWindowAnimation Animation, bool FollowCursor);
    void SizeChanged();
    void StartST();
    void StopST();
    void StartAni();
    void StopAni();
    void OnST();
    void OnAni();
    void OnMouseMon();
    void ShowForm();
};

// The panel's float hints shown in a floating window (install it as the
// panel's QzFloatHint).
class TQzFloatHintWindow : public IQzFloatHint {
public:
    explicit TQzFloatHintWindow(plat::IWindowHost* AHost = nullptr) : Window(AHost) { }
    void Show(int X, int Y, int W, int H, const plat::String& Template, TQzDocument* Doc, int Animation) override
    {
        Window.Show(X, Y, W, H, Template, Doc, TQzFloatWindowAnimation(std::clamp(Animation, 0, 3)));
    }
    void Hide(bool Animate) override { Window.Hide(!Animate); }
    bool Showing() const override { return Window.Showing(); }
    TQzFloatWindow Window;
};

} // namespace qz
