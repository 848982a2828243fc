/*
 * Keeps a text caret's state and its blink timer. The setters note whether and where the caret was
 * drawn, change their fields and hand the old look to Restart, which begins a new on phase, sets
 * the timer again and reports the rectangles that changed.
 */
#include "platform/host/caret.h"

namespace plat {

THostCaret::THostCaret(IWindowHost& Host, std::function<void(const TRect&)> Changed)
    : FHost(Host)
    , FChanged(std::move(Changed))
{
}

THostCaret::~THostCaret()
{
    if (FTimer)
        FHost.KillTimer(FTimer);
}

// The callers must take WasVisible before they change a field, as Visible already answers for the
// new state here.
void THostCaret::Restart(bool WasVisible, const TRect& OldRect)
{
    FPhaseOn = true;
    FBlinked = 0;
    if (FTimer) {
        FHost.KillTimer(FTimer);
        FTimer = 0;
    }
    const bool blinks = FExists && FShown && FFocused && FBlinkTime > 0;
    if (blinks) {
        // Half the cycle on, half off.
        const int half = std::max(FBlinkTime / 2, 1);
        FTimer = FHost.SetTimer(half, [this, half] {
            FPhaseOn = !FPhaseOn;
            // With the defaults a tick comes every 600 ms and the blinking ends at 10800 ms, the
            // first full cycle past 10000.
            FBlinked += half;
            if (FChanged)
                FChanged(Rect());
            // The timeout ends a cycle with the caret drawn.
            if (FPhaseOn && FBlinkTimeout > 0 && FBlinked >= FBlinkTimeout * 1000) {
                // FTimer is cleared first, so NoteInput sees a stopped caret and can start it
                // again.
                const uintptr_t t = FTimer;
                FTimer = 0;
                FHost.KillTimer(t);
            }
        });
    }
    const bool now = Visible();
    if (!FChanged)
        return;
    if (WasVisible && (!now || OldRect != Rect()))
        FChanged(OldRect);
    if (now && (!WasVisible || OldRect != Rect()))
        FChanged(Rect());
}

void THostCaret::Create(int Width, int Height)
{
    const bool was = Visible();
    const TRect old = Rect();
    FExists = true;
    // A new caret starts hidden, so Show has to follow.
    FShown = false;
    FW = std::max(Width, 1);
    FH = std::max(Height, 1);
    Restart(was, old);
}

void THostCaret::Destroy()
{
    const bool was = Visible();
    FExists = false;
    FShown = false;
    Restart(was, Rect());
}

void THostCaret::SetPos(int X, int Y)
{
    const bool was = Visible();
    const TRect old = Rect();
    FX = X;
    FY = Y;
    Restart(was, old);
}

void THostCaret::Show()
{
    if (FShown)
        return;
    const bool was = Visible();
    FShown = true;
    Restart(was, Rect());
}

void THostCaret::Hide()
{
    if (!FShown)
        return;
    const bool was = Visible();
    FShown = false;
    Restart(was, Rect());
}

void THostCaret::SetFocused(bool Value)
{
    if (FFocused == Value)
        return;
    const bool was = Visible();
    FFocused = Value;
    Restart(was, Rect());
}

void THostCaret::SetBlinkTime(int Ms)
{
    const int v = std::max(Ms, 0);
    if (v == FBlinkTime)
        return;
    const bool was = Visible();
    FBlinkTime = v;
    Restart(was, Rect());
}

void THostCaret::SetBlinkTimeout(int Seconds)
{
    const int v = std::max(Seconds, 0);
    if (v == FBlinkTimeout)
        return;
    FBlinkTimeout = v;
    Restart(Visible(), Rect());
}

void THostCaret::NoteInput()
{
    // Without a timer a visible caret has timed out and is restarted; otherwise it is enough to
    // set the count back.
    if (!FTimer && FBlinkTime > 0 && Visible())
        Restart(true, Rect());
    else
        FBlinked = 0;
}

} // namespace plat
