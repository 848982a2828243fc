#pragma once
// The state of a window's text caret, shared by the hosts: where it is,
// whether the program shows it, whether the window has the focus and the
// blink phase, kept on the host's timers. The host draws what Visible and
// Rect say and repaints what Changed reports.

#include <algorithm>
#include <functional>

#include "platform/host/host.h"

namespace plat {

class THostCaret {
public:
    // Changed gets the client rectangle whose look changed (the caret's old
    // or new place).
    THostCaret(IWindowHost& Host, std::function<void(const TRect&)> Changed);
    ~THostCaret();
    THostCaret(const THostCaret&) = delete;
    THostCaret& operator=(const THostCaret&) = delete;

    void Create(int Width, int Height);
    void Destroy();
    void SetPos(int X, int Y);
    void Show();
    void Hide();
    void SetFocused(bool Value);
    // The whole on-and-off cycle in ms (the desktop's cursor blink time);
    // 0 or less: a steady caret.
    void SetBlinkTime(int Ms);
    // After this many seconds without input the caret stops blinking and
    // stays drawn, as the desktop's text entries do; 0 or less: it blinks
    // for as long as it shows.
    void SetBlinkTimeout(int Seconds);
    // A key or button of the user: a caret that stopped blinking blinks
    // again, its time counted anew.
    void NoteInput();

    bool Exists() const { return FExists; }
    // The program asked for it to show.
    bool Shown() const { return FShown; }
    // It is drawn now: made, shown, the window focused, in its on phase.
    bool Visible() const { return FExists && FShown && FFocused && FPhaseOn; }
    // Where it is (client pixels), also while hidden.
    TRect Rect() const { return TRect(FX, FY, FX + FW, FY + FH); }
    int BlinkTime() const { return FBlinkTime; }
    int BlinkTimeout() const { return FBlinkTimeout; }

private:
    IWindowHost& FHost;
    std::function<void(const TRect&)> FChanged;
    bool FExists = false, FShown = false, FFocused = false, FPhaseOn = true;
    int FX = 0, FY = 0, FW = 0, FH = 0;
    int FBlinkTime = 1200;
    int FBlinkTimeout = 10;
    // The time blinked since the last input or change (ms).
    int FBlinked = 0;
    uintptr_t FTimer = 0;
    // Starts the on phase and the blink timer again (or stops the timer
    // while nothing blinks), reporting a change of look.
    void Restart(bool WasVisible, const TRect& OldRect);
};

} // namespace plat
